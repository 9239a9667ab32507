#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace sorvelle {

// A request that got no HTTP answer: no connection, a failed TLS handshake, a
// time limit, a refused redirect, an answer over the size limit, or an HTTPS
// module that could not be loaded or is of another build. The text is one
// line, in part libcurl's own; it may still hold parts of the address. Only
// the program throws it: the module reports its failures as values.
class HttpFailure : public std::runtime_error {
public:
    explicit HttpFailure(const std::string& what, int curl_code = 0)
        : std::runtime_error(what), code(curl_code) {}

    // libcurl's result (a CURLcode) when libcurl ended the request; 0 when the
    // program did (the size limit, the module).
    int curl_code() const noexcept { return code; }

private:
    int code;
};

struct HttpAnswer {
    long status = 0;
    std::string body;
};

struct HttpClientOptions {
    // The HTTPS module that does the work (see https_transport.h); loaded by
    // the first client, so that the network libraries are mapped only then.
    std::filesystem::path module;
    // A PEM bundle trusted in place of the system's certificate authorities;
    // empty for the system's.
    std::filesystem::path ca_bundle;
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds total_timeout{30'000};
    // The largest real answer is about 100 KB.
    std::size_t max_body_bytes = std::size_t{8} << 20;
    // Runs from get()'s own loop between rounds of waiting for the network, at
    // most once per wait_interval, never from inside libcurl. An exception from
    // it, of any type, ends the request and leaves get() as it was thrown; it
    // never passes through the module (see https_transport.h).
    std::function<void()> on_wait;
    std::chrono::milliseconds wait_interval{15};
};

class HttpsTransport;

// HTTPS GET over one libcurl handle that lives as long as the client, so that
// consecutive requests to the same host share one connection. Certificates
// and host names are always verified; redirects are followed to https only.
// The constructor loads the module and throws HttpFailure if it can't, or if
// the module is of another build than the program; a module that was refused
// is loaded and checked again by the next client.
class HttpClient {
public:
    explicit HttpClient(const HttpClientOptions& options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Any HTTP status is an answer; everything else throws HttpFailure. A
    // call made while another runs (from on_wait) throws HttpFailure at once
    // and leaves the running transfer alone.
    HttpAnswer get(const std::string& url);

    // Connections opened by all requests so far.
    long connections_opened() const;

private:
    // The module's hook: runs on_wait and keeps what it throws for get().
    static bool keep_waiting(void* client) noexcept;

    std::function<void()> on_wait;
    std::exception_ptr stopped_by;
    bool transferring = false;
    std::unique_ptr<HttpsTransport> transport;
};

}  // namespace sorvelle
