#include "statements/http_client.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>

namespace sorvelle {

namespace {

using Clock = std::chrono::steady_clock;

void init_curl_once() {
    static const bool initialised = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw HttpFailure("libcurl could not be initialised");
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

struct HttpClient::State {
    HttpClientOptions options;
    // The multi handle holds the connection cache; the easy handle goes
    // before it, as libcurl asks.
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<CURL, EasyDeleter> easy;
    char error[CURL_ERROR_SIZE] = {};
    long connections = 0;

    // Of the request under way.
    std::string body;
    bool too_large = false;

    static size_t on_body(char* data, size_t size, size_t count, void* user);
};

size_t HttpClient::State::on_body(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<State*>(user);
    const size_t length = size * count;
    if (length > state.options.max_body_bytes - state.body.size()) {
        state.too_large = true;
        return 0;  // less than given: libcurl ends the transfer
    }
    state.body.append(data, length);
    return length;
}

namespace {

// Adds the extra authorities to the store that libcurl has already filled
// from the system's bundle, so that both are trusted.
CURLcode add_extra_authorities(CURL*, void* ssl_ctx, void* user) {
    const auto& bundle = *static_cast<const std::filesystem::path*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
    if (store == nullptr || X509_STORE_load_file(store, bundle.c_str()) != 1) {
        ERR_clear_error();
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

template <typename Value>
void set(CURL* easy, CURLoption option, Value value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK) {
        throw HttpFailure("libcurl lacks a feature this program needs");
    }
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options) : state(std::make_unique<State>()) {
    init_curl_once();
    state->options = std::move(options);
    state->multi.reset(curl_multi_init());
    state->easy.reset(curl_easy_init());
    if (!state->multi || !state->easy) {
        throw HttpFailure("libcurl could not make a handle");
    }
    CURL* easy = state->easy.get();
    set(easy, CURLOPT_ERRORBUFFER, state->error);
    set(easy, CURLOPT_NOSIGNAL, 1L);
    set(easy, CURLOPT_PROTOCOLS_STR, "https");
    set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(easy, CURLOPT_FOLLOWLOCATION, 1L);
    set(easy, CURLOPT_MAXREDIRS, 5L);
    set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    set(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(state->options.connect_timeout.count()));
    set(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(state->options.total_timeout.count()));
    set(easy, CURLOPT_WRITEFUNCTION, &State::on_body);
    set(easy, CURLOPT_WRITEDATA, state.get());
    if (!state->options.extra_ca_bundle.empty()) {
        set(easy, CURLOPT_SSL_CTX_FUNCTION, &add_extra_authorities);
        set(easy, CURLOPT_SSL_CTX_DATA, &state->options.extra_ca_bundle);
    }
}

HttpClient::~HttpClient() = default;

long HttpClient::connections_opened() const {
    return state->connections;
}

HttpAnswer HttpClient::get(const std::string& url) {
    State& s = *state;
    CURL* easy = s.easy.get();
    CURLM* multi = s.multi.get();
    s.body.clear();
    s.too_large = false;
    s.error[0] = '\0';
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
        s.options.on_wait
            ? static_cast<int>(std::max<long long>(1, s.options.wait_interval.count()))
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
        if (s.options.on_wait && Clock::now() - last_wait >= s.options.wait_interval) {
            last_wait = Clock::now();
            s.options.on_wait();
        }
    }

    long opened = 0;
    if (curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK) {
        s.connections += opened;
    }
    if (s.too_large) {
        throw HttpFailure("the answer is larger than " + std::to_string(s.options.max_body_bytes) +
                          " bytes");
    }
    if (result != CURLE_OK) {
        throw HttpFailure(s.error[0] != '\0' ? s.error : curl_easy_strerror(result));
    }
    HttpAnswer answer;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(s.body);
    return answer;
}

}  // namespace sorvelle
