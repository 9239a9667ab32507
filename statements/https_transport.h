#pragma once

#include <string>

#include "statements/http_client.h"

// The seam between the program and its HTTPS module (libsorvelle_https.so),
// the one part of the program that links libcurl. The module is loaded at the
// first request, so a start-up maps none of libcurl and its TLS libraries.
// Both sides are built together from these headers and ship together.

namespace sorvelle {

class HttpsTransport {
public:
    virtual ~HttpsTransport() = default;
    virtual HttpAnswer get(const std::string& url) = 0;
    virtual long connections_opened() const = 0;
};

}  // namespace sorvelle

// The module's one entry point: a new transport that owns its libcurl
// handles, or HttpFailure. The version in the name keeps a module of another
// interface from being called.
#define SORVELLE_HTTPS_ENTRY "sorvelle_https_transport_v1"
extern "C" sorvelle::HttpsTransport* sorvelle_https_transport_v1(
    const sorvelle::HttpClientOptions* options);
