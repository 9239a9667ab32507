#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace sorvelle {

// A request that got no HTTP answer: no connection, a failed TLS handshake, a
// time limit, a refused redirect or an answer over the size limit. The text
// is what libcurl says; it may still hold parts of the address.
class HttpFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpAnswer {
    long status = 0;
    std::string body;
};

struct HttpClientOptions {
    // Trusted besides the system's certificate authorities; empty for none.
    std::filesystem::path extra_ca_bundle;
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds total_timeout{30'000};
    // The largest real answer is about 100 KB.
    std::size_t max_body_bytes = std::size_t{8} << 20;
    // Runs from get()'s own loop between rounds of waiting for the network, at
    // most once per wait_interval, never from inside libcurl. An exception from
    // it ends the request and leaves get().
    std::function<void()> on_wait;
    std::chrono::milliseconds wait_interval{15};
};

// HTTPS GET over one libcurl handle that lives as long as the client, so that
// consecutive requests to the same host share one connection. Certificates
// and host names are always verified; redirects are followed to https only.
class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Any HTTP status is an answer; everything else throws HttpFailure.
    HttpAnswer get(const std::string& url);

    // Connections opened by all requests so far.
    long connections_opened() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace sorvelle
