#include "statements/request_address.h"

#include "util/text.h"

namespace sorvelle {

std::string request_address(std::string_view base_url, std::string_view path_segment,
                            std::string_view symbol, std::string_view api_key) {
    std::string address(base_url);
    address += "/api/v3/";
    address += path_segment;
    address += '/';
    address += percent_encode(symbol);
    address += "?period=annual&apikey=";
    address += percent_encode(api_key);
    return address;
}

std::string current_request_address(std::string_view base_url, std::string_view path_segment,
                                    std::string_view symbol, std::string_view api_key) {
    std::string address(base_url);
    address += "/stable/";
    address += path_segment;
    address += "?symbol=";
    address += percent_encode(symbol);
    address += "&period=annual&apikey=";
    address += percent_encode(api_key);
    return address;
}

}  // namespace sorvelle
