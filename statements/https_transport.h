#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// The seam between the program and its HTTPS module (libsorvelle_https.so),
// the one part of the program that links libcurl. The module is loaded at the
// first request, so a start-up maps none of libcurl and its TLS libraries.
//
// Both sides exchange C++ objects, so they must come from one build. Each
// carries the identity of the build it comes from (stamped at configure time
// from the project's version, a digest of this header and the compiler; see
// the top CMakeLists.txt), and the program reads the module's before it calls
// anything of it: a module of another build, as an upgrade made while the
// program ran leaves on disk, is refused and never called.
//
// No exception crosses the seam in either direction. The module catches all
// of its own and reports a failure as a value (TransportResult), which the
// program turns into its own HttpFailure; the program's waiting hook is
// called through KeepWaiting, which answers "stop" as a value, and the
// program raises what the hook threw only once the module has returned.
//
// This file is hashed into the build identity: any change to it, comments
// included, makes a module of an earlier build refused.

namespace sorvelle {

// How a call into the module ended.
enum class TransportStatus {
    answered,  // an HTTP answer, of any status
    failed,    // no answer: `message` says why
    stopped,   // the waiting hook asked to stop; the request was ended
};

struct TransportResult {
    TransportStatus status = TransportStatus::failed;
    // Of an answer.
    long http_status = 0;
    std::string body;
    // Of a failure: libcurl's result (a CURLcode) when libcurl ended the
    // request, 0 when the module did; one line.
    int curl_code = 0;
    std::string message;
};

// The program's waiting hook as the module calls it: true to go on waiting,
// false to end the request (TransportStatus::stopped). Never throws.
using KeepWaiting = bool (*)(void* context) noexcept;

struct TransportSettings {
    // A PEM bundle trusted in place of the system's certificate authorities;
    // empty for the system's.
    std::string ca_bundle;
    std::chrono::milliseconds connect_timeout{0};
    std::chrono::milliseconds total_timeout{0};
    std::size_t max_body_bytes = 0;
    // Called with `wait_context` between rounds of waiting for the network, at
    // most once per wait_interval, never from inside libcurl; none when null.
    KeepWaiting keep_waiting = nullptr;
    void* wait_context = nullptr;
    std::chrono::milliseconds wait_interval{0};
};

// What the module makes; deleted by the program. No member throws.
class HttpsTransport {
public:
    virtual ~HttpsTransport() = default;
    virtual TransportResult get(const std::string& url) noexcept = 0;
    virtual long connections_opened() const noexcept = 0;
};

}  // namespace sorvelle

// The module's build identity: a string, read by the program before it calls
// anything of the module. Its name and type never change, in any version, so
// that a program of any build can read the identity of a module of any other.
#define SORVELLE_HTTPS_BUILD_SYMBOL "sorvelle_https_build"
extern "C" const char sorvelle_https_build[];

// The module's entry point, called only once the identities match: a new
// transport that owns its libcurl handles, or null with the reason in
// `failure`. (Builds before the identity had `sorvelle_https_transport_v1`,
// which a module of this build does not have, so an earlier program refuses
// it too.)
#define SORVELLE_HTTPS_ENTRY "sorvelle_https_transport"
extern "C" sorvelle::HttpsTransport* sorvelle_https_transport(
    const sorvelle::TransportSettings* settings, sorvelle::TransportResult* failure) noexcept;
