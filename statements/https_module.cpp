// The HTTPS module: libcurl behind the transport interface. Built as a
// shared module of its own and loaded at the first request (see
// https_transport.h); nothing else of the program links libcurl.

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "statements/https_transport.h"

namespace sorvelle {

namespace {

using Clock = std::chrono::steady_clock;

void init_curl_once() {
    static const bool initialised = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw HttpFailure("libcurl could not be initialised", CURLE_FAILED_INIT);
        }
        return true;
    }();
    (void)initialised;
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
    explicit CurlTransport(const HttpClientOptions& options);
    HttpAnswer get(const std::string& url) override;
    long connections_opened() const override { return connections; }

private:
    static size_t on_body(char* data, size_t size, size_t count, void* user);

    HttpClientOptions options;
    // The multi handle holds the connection cache; the easy handle goes
    // before it, as libcurl asks.
    std::unique_ptr<CURLM, MultiDeleter> multi_handle;
    std::unique_ptr<CURL, EasyDeleter> easy_handle;
    char error[CURL_ERROR_SIZE] = {};
    long connections = 0;

    // Of the request under way.
    std::string body;
    bool too_large = false;
};

size_t CurlTransport::on_body(char* data, size_t size, size_t count, void* user) {
    auto& transport = *static_cast<CurlTransport*>(user);
    const size_t length = size * count;
    if (length > transport.options.max_body_bytes - transport.body.size()) {
        transport.too_large = true;
        return 0;  // less than given: libcurl ends the transfer
    }
    transport.body.append(data, length);
    return length;
}

template <typename Value>
void set(CURL* easy, CURLoption option, Value value) {
    if (const CURLcode code = curl_easy_setopt(easy, option, value); code != CURLE_OK) {
        throw HttpFailure("libcurl lacks a feature this program needs", code);
    }
}

CurlTransport::CurlTransport(const HttpClientOptions& given) : options(given) {
    init_curl_once();
    multi_handle.reset(curl_multi_init());
    easy_handle.reset(curl_easy_init());
    if (!multi_handle || !easy_handle) {
        throw HttpFailure("libcurl could not make a handle", CURLE_OUT_OF_MEMORY);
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
    set(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    set(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
    set(handle, CURLOPT_WRITEFUNCTION, &CurlTransport::on_body);
    set(handle, CURLOPT_WRITEDATA, this);
    if (!options.ca_bundle.empty()) {
        // The bundle alone: no certificate directory of the system's besides it.
        set(handle, CURLOPT_CAINFO, options.ca_bundle.c_str());
        set(handle, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
}

HttpAnswer CurlTransport::get(const std::string& url) {
    CURL* easy = easy_handle.get();
    CURLM* multi = multi_handle.get();
    body.clear();
    too_large = false;
    error[0] = '\0';
    set(easy, CURLOPT_HTTPGET, 1L);
    set(easy, CURLOPT_URL, url.c_str());

    if (const CURLMcode code = curl_multi_add_handle(multi, easy); code != CURLM_OK) {
        throw HttpFailure(curl_multi_strerror(code));
    }
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi, easy};

    // libcurl's own wait is up to a second; the waiting hook wants to run more often.
    const int wait_ms =
        options.on_wait ? static_cast<int>(std::max<long long>(1, options.wait_interval.count()))
                        : 1000;
    auto last_wait = Clock::now();
    CURLcode result = CURLE_OK;
    for (bool done = false; !done;) {
        int running = 0;
        if (const CURLMcode code = curl_multi_perform(multi, &running); code != CURLM_OK) {
            throw HttpFailure(curl_multi_strerror(code));
        }
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
                done = true;
            }
        }
        if (!done && running == 0) {
            throw HttpFailure("the request ended without a result");
        }
        if (done) {
            break;
        }
        if (const CURLMcode code = curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
            code != CURLM_OK) {
            throw HttpFailure(curl_multi_strerror(code));
        }
        // Between rounds, outside every libcurl call: the hook may throw, and
        // `detach` takes the transfer off the multi handle.
        if (options.on_wait && Clock::now() - last_wait >= options.wait_interval) {
            last_wait = Clock::now();
            options.on_wait();
        }
    }

    long opened = 0;
    if (curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK) {
        connections += opened;
    }
    if (too_large) {
        throw HttpFailure("the answer is larger than " + std::to_string(options.max_body_bytes) +
                          " bytes");
    }
    if (result != CURLE_OK) {
        throw HttpFailure(error[0] != '\0' ? error : curl_easy_strerror(result), result);
    }
    HttpAnswer answer;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(body);
    return answer;
}

}  // namespace sorvelle

extern "C" __attribute__((visibility("default"))) sorvelle::HttpsTransport*
sorvelle_https_transport_v1(const sorvelle::HttpClientOptions* options) {
    return std::make_unique<sorvelle::CurlTransport>(*options).release();
}
