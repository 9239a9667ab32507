#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sorvelle::testing {

// What the fake service sends back for a path.
struct FakeAnswer {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};                        // before answering, unless stopped
    std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Location", url}
};

// One request as the fake service received it.
struct RecordedRequest {
    std::string path;                               // percent-decoded
    std::string target;                             // path and query as sent
    std::multimap<std::string, std::string> query;  // percent-decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string connection;  // remote address and port: one per TCP connection
    // How long the service waited before answering, as measured: its delays
    // for the answer and for a new connection, or less when it was stopped.
    std::chrono::nanoseconds waited{0};

    // The first value of a query parameter, or empty.
    std::string param(const std::string& name) const;
    bool has_header(const std::string& name) const;  // case-insensitive
};

// A statement service over HTTPS on 127.0.0.1 and a free port, with a CA and
// a server certificate made when it starts. Clients trust it by adding
// ca_file() to their authorities. Paths without an answer of their own or of
// a prefix get status 404 until answer_others() says otherwise.
class FakeService {
public:
    // The certificate names `certificate_host`: an IP address entry for an
    // address, a DNS entry for anything else.
    explicit FakeService(const std::string& certificate_host = "127.0.0.1");
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    std::string base_url() const;  // "https://127.0.0.1:<port>"
    int port() const;
    std::filesystem::path ca_file() const;  // PEM; the CA's private key is never written

    void answer(const std::string& path, FakeAnswer answer);  // path as decoded
    // Every path that begins with `prefix` and has no answer of its own; the
    // longest matching prefix wins.
    void answer_under(const std::string& prefix, FakeAnswer answer);
    void answer_others(FakeAnswer answer);
    // Waits this long before the first answer on each new connection, like a
    // far-away service's handshake would.
    void set_connection_delay(std::chrono::milliseconds delay);

    std::vector<RecordedRequest> requests() const;
    std::size_t connections() const;  // distinct connections that sent a request

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace sorvelle::testing
