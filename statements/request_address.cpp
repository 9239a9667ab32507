#include "statements/request_address.h"

#include "util/text.h"

namespace sorvelle {

namespace {

// The base address, the form's path up to the symbol, the percent-encoded
// symbol, the query up to the key, and the percent-encoded key.
std::string address(std::string_view base_url, std::string_view form, std::string_view path_segment,
                    std::string_view before_symbol, std::string_view symbol,
                    std::string_view before_key, std::string_view api_key) {
    std::string out(base_url);
    out += form;
    out += path_segment;
    out += before_symbol;
    out += percent_encode(symbol);
    out += before_key;
    out += percent_encode(api_key);
    return out;
}

}  // namespace

std::string api_v3_request_address(std::string_view base_url, std::string_view path_segment,
                                   std::string_view symbol, std::string_view api_key) {
    return address(base_url, "/api/v3/", path_segment, "/", symbol,
                   "?period=annual&apikey=", api_key);
}

std::string stable_request_address(std::string_view base_url, std::string_view path_segment,
                                   std::string_view symbol, std::string_view api_key) {
    return address(base_url, "/stable/", path_segment, "?symbol=", symbol,
                   "&period=annual&apikey=", api_key);
}

}  // namespace sorvelle
