// A loadable module that lacks the entry point of the program's HTTPS
// interface: one of an older interface, as a stale installation would hold.
extern "C" __attribute__((visibility("default"))) int sorvelle_https_transport_v0() {
    return 0;
}
