#pragma once

#include <memory>
#include <string>

#include "statements/http_client.h"

namespace sorvelle {

struct StatementKind;

// The statement service as the program asks it: one HTTPS connection for the
// whole run, and the address form the key is served on. Keys issued since
// August 2025 are refused on the "/api/v3/" form; after the first such
// refusal every request of the run goes to the current form directly.
class StatementService {
public:
    // `options` for the client that the first request makes.
    StatementService(std::string base_url, HttpClientOptions options);
    ~StatementService();
    StatementService(const StatementService&) = delete;
    StatementService& operator=(const StatementService&) = delete;

    // Any HTTP status is an answer; no answer at all throws HttpFailure.
    HttpAnswer get(const StatementKind& kind, const std::string& symbol, const std::string& key);

private:
    HttpClient& client();

    std::string base_url;
    HttpClientOptions options;
    // Made at the first request, not at start-up: that loads the network stack.
    std::unique_ptr<HttpClient> http;
    bool legacy_form_refused = false;
};

}  // namespace sorvelle
