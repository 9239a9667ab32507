// Request addresses built from any base, path segment, symbol and key: the
// symbol and the key go out percent-encoded, decode back to their bytes, and
// nothing else of the address moves. A failure text that quotes the address
// never holds the key in any form.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "statements/request_address.h"
#include "tests/fuzz/fuzz_check.h"
#include "util/secret_text.h"
#include "util/text.h"

using namespace sorvelle;

namespace {

bool is_unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || fuzz::is_digit(c) || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hex_value(char c) {
    if (fuzz::is_digit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;  // lower-case digits are never written
}

// The bytes behind an encoded part, or nothing when it holds anything but
// unreserved characters and "%XX" with upper-case hex digits.
std::optional<std::string> decoded(std::string_view encoded) {
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (is_unreserved(c)) {
            out += c;
            continue;
        }
        if (c != '%' || i + 2 >= encoded.size() || hex_value(encoded[i + 1]) < 0 ||
            hex_value(encoded[i + 2]) < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(hex_value(encoded[i + 1]) * 16 + hex_value(encoded[i + 2]));
        i += 2;
    }
    return out;
}

// `address` must be `prefix`, the encoded symbol, `middle`, the encoded key.
void check_address(std::string_view address, const std::string& prefix, std::string_view middle,
                   std::string_view symbol, std::string_view key) {
    FUZZ_CHECK(address.starts_with(prefix));
    address.remove_prefix(prefix.size());
    const auto split = address.find(middle);
    FUZZ_CHECK(split != std::string_view::npos);
    FUZZ_CHECK(decoded(address.substr(0, split)) == symbol);
    FUZZ_CHECK(decoded(address.substr(split + middle.size())) == key);
}

bool has_control_character(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

// The encoded form with the hex digits after each '%' in lower case.
std::string lower_hex(std::string encoded) {
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            continue;
        }
        for (std::size_t k = i + 1; k < i + 3 && k < encoded.size(); ++k) {
            if (encoded[k] >= 'A' && encoded[k] <= 'F') {
                encoded[k] = static_cast<char>(encoded[k] - 'A' + 'a');
            }
        }
        i += 2;
    }
    return encoded;
}

// The input's first three bytes give the lengths of the base, the segment and
// the symbol; the rest of it is the key.
std::string_view take(std::string_view& rest, std::size_t length) {
    const auto part = rest.substr(0, length);
    rest.remove_prefix(part.size());
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    std::string_view rest(reinterpret_cast<const char*>(bytes) + 3, size - 3);
    const auto base = take(rest, bytes[0]);
    const auto segment = take(rest, bytes[1]);
    const auto symbol = take(rest, bytes[2]);
    const auto key = rest;

    const std::string address = api_v3_request_address(base, segment, symbol, key);
    check_address(address, std::string(base) + "/api/v3/" + std::string(segment) + "/",
                  "?period=annual&apikey=", symbol, key);
    const std::string current = stable_request_address(base, segment, symbol, key);
    check_address(current, std::string(base) + "/stable/" + std::string(segment) + "?symbol=",
                  "&period=annual&apikey=", symbol, key);

    // As a transfer failure might quote it, around text of any kind.
    const std::string what = std::string(base) + " " + address + "\n" + std::string(symbol);
    const std::string text = redacted_line(what, key);
    FUZZ_CHECK(!text.empty());
    FUZZ_CHECK(!has_control_character(text));
    if (!key.empty()) {
        FUZZ_CHECK(text.find(key) == std::string::npos);
        FUZZ_CHECK(text.find(percent_encode(key)) == std::string::npos);
        FUZZ_CHECK(text.find(lower_hex(percent_encode(key))) == std::string::npos);
    }
    return 0;
}
