#include "statements/http_client.h"

#include <dlfcn.h>

#include <map>

#include "statements/https_transport.h"

namespace sorvelle {

namespace {

using MakeTransport = decltype(&sorvelle_https_transport_v1);

// The entry point of the module at `path`, loaded on first use. A module
// stays loaded for the rest of the run: libcurl and the TLS libraries are
// not made to be unloaded. A failure is not remembered, so the next request
// tries again.
MakeTransport load_module(const std::filesystem::path& path) {
    static std::map<std::filesystem::path, MakeTransport> loaded;
    if (const auto found = loaded.find(path); found != loaded.end()) {
        return found->second;
    }
    // A bare name would send dlopen() searching the library path.
    if (!path.is_absolute()) {
        throw HttpFailure("the HTTPS module has no absolute path: " + path.string());
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        throw HttpFailure(std::string("the HTTPS module could not be loaded: ") +
                          (reason != nullptr ? reason : path.c_str()));
    }
    void* entry = dlsym(module, SORVELLE_HTTPS_ENTRY);
    if (entry == nullptr) {
        dlclose(module);
        throw HttpFailure("the HTTPS module " + path.string() + " lacks its entry point");
    }
    const auto make = reinterpret_cast<MakeTransport>(entry);
    loaded.emplace(path, make);
    return make;
}

}  // namespace

HttpClient::HttpClient(const HttpClientOptions& options)
    : transport(load_module(options.module)(&options)) {}

HttpClient::~HttpClient() = default;

HttpAnswer HttpClient::get(const std::string& url) {
    return transport->get(url);
}

long HttpClient::connections_opened() const {
    return transport->connections_opened();
}

}  // namespace sorvelle
