#include "statements/http_client.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <utility>

#include "build_config.h"
#include "statements/https_transport.h"

namespace sorvelle {

namespace {

using MakeTransport = decltype(&sorvelle_https_transport);

// What the user reads when the module on disk is of another build: the
// likely cause, an upgrade while the program ran, and its fix.
constexpr char another_build[] =
    "Sorvelle was updated while it ran and must be restarted: close it and start it again "
    "(its HTTPS module is of another build)";

// The entry point of the module at `path`, loaded on first use. The module's
// build identity is read before anything of it is called; a module of another
// build is refused and closed (the loader may still keep it mapped, as glibc
// does a library with unique symbols, so a restart is the user's fix). A
// module that was taken stays loaded for the rest of the run: libcurl and the
// TLS libraries are not made to be unloaded. A failure is not remembered, so
// the next request tries again.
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
    // Its name and type are the same in every build (https_transport.h); a
    // module without it is of a build from before the identity.
    const auto* identity = static_cast<const char*>(dlsym(module, SORVELLE_HTTPS_BUILD_SYMBOL));
    if (identity == nullptr || std::strcmp(identity, build_config::build_identity) != 0) {
        dlclose(module);
        throw HttpFailure(another_build);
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

HttpClient::HttpClient(const HttpClientOptions& options) : on_wait(options.on_wait) {
    const MakeTransport make = load_module(options.module);
    TransportSettings settings;
    settings.ca_bundle = options.ca_bundle.string();
    settings.connect_timeout = options.connect_timeout;
    settings.total_timeout = options.total_timeout;
    settings.max_body_bytes = options.max_body_bytes;
    if (on_wait) {
        settings.keep_waiting = &HttpClient::keep_waiting;
        settings.wait_context = this;  // a client neither copies nor moves
    }
    settings.wait_interval = options.wait_interval;
    TransportResult failure;
    transport.reset(make(&settings, &failure));
    if (!transport) {
        throw HttpFailure(
            failure.message.empty() ? "the HTTPS module made no transport" : failure.message,
            failure.curl_code);
    }
}

HttpClient::~HttpClient() = default;

HttpAnswer HttpClient::get(const std::string& url) {
    // The transport has one handle and one body buffer for the transfer under
    // way; a second one would take both from it.
    if (transferring) {
        throw HttpFailure("the HTTPS client is busy with another request");
    }
    transferring = true;
    TransportResult result = transport->get(url);
    transferring = false;
    switch (result.status) {
        case TransportStatus::answered:
            return HttpAnswer{result.http_status, std::move(result.body)};
        case TransportStatus::stopped:
            // The hook threw, and the module has ended the request: on with
            // what it threw, here in the program.
            if (std::exception_ptr thrown = std::exchange(stopped_by, nullptr)) {
                std::rethrow_exception(thrown);
            }
            throw HttpFailure("the request was stopped");
        case TransportStatus::failed:
            break;
    }
    throw HttpFailure(result.message.empty() ? "the HTTPS module failed" : result.message,
                      result.curl_code);
}

long HttpClient::connections_opened() const {
    return transport->connections_opened();
}

bool HttpClient::keep_waiting(void* client) noexcept {
    auto& self = *static_cast<HttpClient*>(client);
    try {
        self.on_wait();
        return true;
    } catch (...) {
        self.stopped_by = std::current_exception();
        return false;
    }
}

}  // namespace sorvelle
