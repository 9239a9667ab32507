#pragma once

#include <string>
#include <string_view>

namespace sorvelle {

// The address of one statement kind's annual records in the service's retired
// "/api/v3/" form: base address, "/api/v3/", the kind's path segment, "/", the symbol, then the
// query "period=annual" and the key. Symbol and key are percent-encoded; a
// symbol "." or ".." has its dots encoded too, so that it stays one segment.
std::string api_v3_request_address(std::string_view base_url, std::string_view path_segment,
                                   std::string_view symbol, std::string_view api_key);

// The same request in the service's current "/stable/" form: base address, "/stable/",
// the path segment, and the symbol in the query. Keys issued after August 2025
// are refused on the "/api/v3/" form.
std::string stable_request_address(std::string_view base_url, std::string_view path_segment,
                                   std::string_view symbol, std::string_view api_key);

}  // namespace sorvelle
