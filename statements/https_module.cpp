// The HTTPS module: libcurl behind the transport interface. Built as a
// shared module of its own and loaded at the first request (see
// https_transport.h); nothing else of the program links libcurl.
//
// No exception leaves the module: the code below throws Failure, the module's
// own type, and the entry points catch it and everything else and report it
// as a TransportResult.

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

#include "statements/https_transport.h"

// The identity of the build the module comes from, the same as the
// program's (build_config::build_identity) in the build that made both; a
// test builds a module of another identity from this file.
#ifndef SORVELLE_MODULE_BUILD_IDENTITY
#error "SORVELLE_MODULE_BUILD_IDENTITY must be defined (statements/CMakeLists.txt)"
#endif

extern "C" __attribute__((visibility("default"))) const char sorvelle_https_build[] =
    SORVELLE_MODULE_BUILD_IDENTITY;

namespace sorvelle {

namespace {

using Clock = std::chrono::steady_clock;

// A request, or the transport, that failed: what TransportStatus::failed reports.
struct Failure {
    std::string message;
    int curl_code = 0;
};

void init_curl_once() {
    static const bool initialised = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw Failure{"libcurl could not be initialised", CURLE_FAILED_INIT};
        }
        return true;
    }();
    (void)initialised;
}

// Runs `work`, which fills `result`; what it throws becomes a failure in
// `result`. Never throws itself.
template <typename Work>
void reporting_failures(TransportResult& result, Work&& work) noexcept {
    try {
        work();
        return;
    } catch (Failure& failure) {
        result.message = std::move(failure.message);
        result.curl_code = failure.curl_code;
    } catch (const std::bad_alloc&) {
        // Short enough to need no allocation.
        result.message = "out of memory";
        result.curl_code = CURLE_OUT_OF_MEMORY;
    } catch (const std::exception& e) {
        result.message = e.what();
    } catch (...) {
        result.message = "the HTTPS module failed";
    }
    result.status = TransportStatus::failed;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

}  // namespace

class CurlTransport final : public HttpsTransport {
public:
    explicit CurlTransport(const TransportSettings& settings);
    TransportResult get(const std::string& url) noexcept override;
    long connections_opened() const noexcept override { return connections; }

private:
    static size_t on_body(char* data, size_t size, size_t count, void* user);
    // The request to `url`; throws Failure.
    void fetch(const std::string& url, TransportResult& result);

    TransportSettings settings;
    // The multi handle holds the connection cache; the easy handle goes
    // before it, as libcurl asks.
    std::unique_ptr<CURLM, MultiDeleter> multi_handle;
    std::unique_ptr<CURL, EasyDeleter> easy_handle;
    char error[CURL_ERROR_SIZE] = {};
    long connections = 0;

    // Of the request under way.
    std::string body;
    bool too_large = false;
    bool out_of_memory = false;
};

// Runs inside libcurl, which is C: nothing may be thrown through it.
size_t CurlTransport::on_body(char* data, size_t size, size_t count, void* user) {
    auto& transport = *static_cast<CurlTransport*>(user);
    const size_t length = size * count;
    if (length > transport.settings.max_body_bytes - transport.body.size()) {
        transport.too_large = true;
        return 0;  // less than given: libcurl ends the transfer
    }
    try {
        transport.body.append(data, length);
    } catch (const std::bad_alloc&) {
        transport.out_of_memory = true;
        return 0;
    }
    return length;
}

template <typename Value>
void set(CURL* easy, CURLoption option, Value value) {
    if (const CURLcode code = curl_easy_setopt(easy, option, value); code != CURLE_OK) {
        throw Failure{"libcurl lacks a feature this program needs", code};
    }
}

CurlTransport::CurlTransport(const TransportSettings& given) : settings(given) {
    init_curl_once();
    multi_handle.reset(curl_multi_init());
    easy_handle.reset(curl_easy_init());
    if (!multi_handle || !easy_handle) {
        throw Failure{"libcurl could not make a handle", CURLE_OUT_OF_MEMORY};
    }
    CURL* handle = easy_handle.get();
    set(handle, CURLOPT_ERRORBUFFER, error);
    set(handle, CURLOPT_NOSIGNAL, 1L);
    set(handle, CURLOPT_PROTOCOLS_STR, "https");
    set(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(handle, CURLOPT_FOLLOWLOCATION, 1L);
    set(handle, CURLOPT_MAXREDIRS, 5L);
    set(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    set(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // The address goes out as built: libcurl 8 would take an encoded "%2E"
    // for a dot segment and drop it, asking for another resource.
    set(handle, CURLOPT_PATH_AS_IS, 1L);
    set(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    set(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.total_timeout.count()));
    set(handle, CURLOPT_WRITEFUNCTION, &CurlTransport::on_body);
    set(handle, CURLOPT_WRITEDATA, this);
    if (!settings.ca_bundle.empty()) {
        // The bundle alone: no certificate directory of the system's besides it.
        set(handle, CURLOPT_CAINFO, settings.ca_bundle.c_str());
        set(handle, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
}

TransportResult CurlTransport::get(const std::string& url) noexcept {
    TransportResult result;
    reporting_failures(result, [&] { fetch(url, result); });
    return result;
}

void CurlTransport::fetch(const std::string& url, TransportResult& result) {
    CURL* easy = easy_handle.get();
    CURLM* multi = multi_handle.get();
    body.clear();
    too_large = false;
    out_of_memory = false;
    error[0] = '\0';
    set(easy, CURLOPT_HTTPGET, 1L);
    set(easy, CURLOPT_URL, url.c_str());

    if (const CURLMcode code = curl_multi_add_handle(multi, easy); code != CURLM_OK) {
        throw Failure{curl_multi_strerror(code)};
    }
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi, easy};

    // libcurl's own wait is up to a second; the waiting hook wants to run more often.
    const bool hooked = settings.keep_waiting != nullptr;
    const int wait_ms =
        hooked ? static_cast<int>(std::max<long long>(1, settings.wait_interval.count())) : 1000;
    auto last_wait = Clock::now();
    CURLcode code = CURLE_OK;
    for (bool done = false; !done;) {
        int running = 0;
        if (const CURLMcode multi_code = curl_multi_perform(multi, &running);
            multi_code != CURLM_OK) {
            throw Failure{curl_multi_strerror(multi_code)};
        }
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                code = message->data.result;
                done = true;
            }
        }
        if (!done && running == 0) {
            throw Failure{"the request ended without a result"};
        }
        if (done) {
            break;
        }
        if (const CURLMcode multi_code = curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
            multi_code != CURLM_OK) {
            throw Failure{curl_multi_strerror(multi_code)};
        }
        // Between rounds, outside every libcurl call; `detach` takes an
        // ended transfer off the multi handle.
        if (hooked && Clock::now() - last_wait >= settings.wait_interval) {
            last_wait = Clock::now();
            if (!settings.keep_waiting(settings.wait_context)) {
                result.status = TransportStatus::stopped;
                return;
            }
        }
    }

    long opened = 0;
    if (curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK) {
        connections += opened;
    }
    if (too_large) {
        throw Failure{"the answer is larger than " + std::to_string(settings.max_body_bytes) +
                      " bytes"};
    }
    if (out_of_memory) {
        throw std::bad_alloc();
    }
    if (code != CURLE_OK) {
        throw Failure{error[0] != '\0' ? error : curl_easy_strerror(code), code};
    }
    result.status = TransportStatus::answered;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.http_status);
    result.body = std::move(body);
}

}  // namespace sorvelle

extern "C" __attribute__((visibility("default"))) sorvelle::HttpsTransport*
sorvelle_https_transport(const sorvelle::TransportSettings* settings,
                         sorvelle::TransportResult* failure) noexcept {
    sorvelle::HttpsTransport* transport = nullptr;
    sorvelle::TransportResult result;
    sorvelle::reporting_failures(result, [&] {
        if (settings == nullptr) {
            throw sorvelle::Failure{"the HTTPS module was given no settings"};
        }
        transport = new sorvelle::CurlTransport(*settings);
    });
    if (transport == nullptr && failure != nullptr) {
        *failure = std::move(result);
    }
    return transport;
}
