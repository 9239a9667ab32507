#include "statements/request_address.h"

#include "util/text.h"

namespace sorvelle {

namespace {

// A symbol as one path segment. "." and ".." would be read as the path's own
// dot segments and resolved away on the way out; percent-encoded, they are
// the symbol's own characters.
std::string as_path_segment(std::string_view symbol) {
    if (symbol == "." || symbol == "..") {
        return symbol.size() == 1 ? "%2E" : "%2E%2E";
    }
    return percent_encode(symbol);
}

// The base address, the form's path up to the symbol, the encoded symbol, the
// query up to the key, and the percent-encoded key.
std::string address(std::string_view base_url, std::string_view form, std::string_view path_segment,
                    std::string_view before_symbol, const std::string& encoded_symbol,
                    std::string_view before_key, std::string_view api_key) {
    std::string out(base_url);
    out += form;
    out += path_segment;
    out += before_symbol;
    out += encoded_symbol;
    out += before_key;
    out += percent_encode(api_key);
    return out;
}

}  // namespace

std::string api_v3_request_address(std::string_view base_url, std::string_view path_segment,
                                   std::string_view symbol, std::string_view api_key) {
    return address(base_url, "/api/v3/", path_segment, "/", as_path_segment(symbol),
                   "?period=annual&apikey=", api_key);
}

std::string stable_request_address(std::string_view base_url, std::string_view path_segment,
                                   std::string_view symbol, std::string_view api_key) {
    return address(base_url, "/stable/", path_segment, "?symbol=", percent_encode(symbol),
                   "&period=annual&apikey=", api_key);
}

}  // namespace sorvelle
