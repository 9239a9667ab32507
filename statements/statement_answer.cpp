#include "statements/statement_answer.h"

#include <charconv>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "util/secret_text.h"
#include "util/text.h"

namespace sorvelle {

namespace {

using json = nlohmann::ordered_json;

// Reads JSON text into an ordered_json as nlohmann's reader does, several
// times faster: strings are copied a run of plain characters at a time, and
// numbers are read with std::from_chars. It reads the common case only and
// gives up, returning false, on anything else: text that is no JSON, a
// number beyond a double's range, nesting deeper than max_depth. The caller
// then has nlohmann's reader read the text, for its value or its error.
class FastReader {
public:
    explicit FastReader(std::string_view text) : at(text.data()), end(text.data() + text.size()) {}

    bool read(json& value) {
        space();
        if (!read_value(value, 0)) {
            return false;
        }
        space();
        return at == end;
    }

private:
    static constexpr int max_depth = 200;
    // Objects with more members than this look names up in a hash set.
    static constexpr std::size_t linear_lookup = 8;

    void space() {
        while (at != end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) {
            ++at;
        }
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end - at) < word.size() ||
            std::string_view(at, word.size()) != word) {
            return false;
        }
        at += word.size();
        return true;
    }

    bool read_value(json& value, int depth) {
        if (at == end) {
            return false;
        }
        switch (*at) {
            case '{':
                return depth < max_depth && read_object(value, depth + 1);
            case '[':
                return depth < max_depth && read_array(value, depth + 1);
            case '"': {
                std::string text;
                if (!read_string(text)) {
                    return false;
                }
                value = std::move(text);
                return true;
            }
            case 't':
                value = true;
                return literal("true");
            case 'f':
                value = false;
                return literal("false");
            case 'n':
                value = nullptr;
                return literal("null");
            default:
                return read_number(value);
        }
    }

    bool read_array(json& value, int depth) {
        ++at;
        value = json::array();
        auto& elements = value.get_ref<json::array_t&>();
        space();
        if (at != end && *at == ']') {
            ++at;
            return true;
        }
        for (;;) {
            space();
            elements.emplace_back();
            if (!read_value(elements.back(), depth)) {
                return false;
            }
            space();
            if (at == end) {
                return false;
            }
            if (*at == ']') {
                ++at;
                return true;
            }
            if (*at++ != ',') {
                return false;
            }
        }
    }

    bool read_object(json& value, int depth) {
        ++at;
        value = json::object();
        auto& members = value.get_ref<json::object_t&>();
        std::unordered_set<std::string_view> names;  // once past linear_lookup members
        space();
        if (at != end && *at == '}') {
            ++at;
            return true;
        }
        std::string name;
        for (;;) {
            space();
            if (at == end || *at != '"' || !read_string(name)) {
                return false;
            }
            space();
            if (at == end || *at++ != ':') {
                return false;
            }
            space();
            // A name given twice keeps its first place and takes its last
            // value, as ordered_json's operator[] does.
            const auto given_before = [&]() -> json* {
                for (auto& [known, known_value] : members) {
                    if (known == name) {
                        return &known_value;
                    }
                }
                return nullptr;
            };
            json* member = nullptr;
            if (members.size() <= linear_lookup) {
                member = given_before();
            } else {
                if (names.empty()) {
                    for (const auto& [known, known_value] : members) {
                        names.insert(known);
                    }
                }
                if (names.count(name) > 0) {
                    member = given_before();
                }
            }
            if (member == nullptr) {
                const bool had_capacity = members.size() < members.capacity();
                members.emplace_back(std::move(name), nullptr);
                member = &members.back().second;
                // The set views the names where they lie, which moving the
                // members elsewhere changes.
                if (!had_capacity) {
                    names.clear();
                } else if (!names.empty()) {
                    names.insert(members.back().first);
                }
                name = std::string();
            }
            if (!read_value(*member, depth)) {
                return false;
            }
            space();
            if (at == end) {
                return false;
            }
            if (*at == '}') {
                ++at;
                return true;
            }
            if (*at++ != ',') {
                return false;
            }
        }
    }

    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    // The four hex digits after "\u", or -1.
    long hex4() {
        if (end - at < 4) {
            return -1;
        }
        long code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_digit(*at++);
            if (digit < 0) {
                return -1;
            }
            code = code * 16 + digit;
        }
        return code;
    }

    static void append_utf8(std::string& out, long code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // One well-formed UTF-8 sequence of two to four bytes at `at`.
    bool utf8_sequence(std::string& out) {
        const std::size_t length =
            utf8_sequence_length(std::string_view(at, static_cast<std::size_t>(end - at)));
        if (length < 2) {
            return false;
        }
        out.append(at, length);
        at += static_cast<std::ptrdiff_t>(length);
        return true;
    }

    bool read_string(std::string& out) {
        ++at;
        out.clear();
        for (;;) {
            const char* run = at;
            while (at != end && *at != '"' && *at != '\\' &&
                   static_cast<unsigned char>(*at) >= 0x20 &&
                   static_cast<unsigned char>(*at) < 0x80) {
                ++at;
            }
            out.append(run, static_cast<std::size_t>(at - run));
            if (at == end) {
                return false;
            }
            const auto c = static_cast<unsigned char>(*at);
            if (c == '"') {
                ++at;
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c >= 0x80) {
                if (!utf8_sequence(out)) {
                    return false;
                }
                continue;
            }
            // A backslash.
            if (++at == end) {
                return false;
            }
            switch (*at++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    long code = hex4();
                    if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) {
                        return false;
                    }
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (end - at < 2 || at[0] != '\\' || at[1] != 'u') {
                            return false;
                        }
                        at += 2;
                        const long low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) {
                            return false;
                        }
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(out, code);
                    break;
                }
                default:
                    return false;
            }
        }
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: a whole number as a
    // signed or unsigned integer where it fits, else as a double.
    bool read_number(json& value) {
        const char* start = at;
        if (at != end && *at == '-') {
            ++at;
        }
        if (at == end || !is_digit(*at)) {
            return false;
        }
        if (*at == '0') {
            ++at;
        } else {
            while (at != end && is_digit(*at)) {
                ++at;
            }
        }
        bool whole = true;
        if (at != end && *at == '.') {
            whole = false;
            ++at;
            if (at == end || !is_digit(*at)) {
                return false;
            }
            while (at != end && is_digit(*at)) {
                ++at;
            }
        }
        if (at != end && (*at == 'e' || *at == 'E')) {
            whole = false;
            ++at;
            if (at != end && (*at == '+' || *at == '-')) {
                ++at;
            }
            if (at == end || !is_digit(*at)) {
                return false;
            }
            while (at != end && is_digit(*at)) {
                ++at;
            }
        }
        if (whole) {
            if (*start == '-') {
                json::number_integer_t number = 0;
                if (std::from_chars(start, at, number).ec == std::errc()) {
                    value = number;
                    return true;
                }
            } else {
                json::number_unsigned_t number = 0;
                if (std::from_chars(start, at, number).ec == std::errc()) {
                    value = number;
                    return true;
                }
            }
        }
        double number = 0;
        const auto [stop, error] = std::from_chars(start, at, number);
        if (error != std::errc() || stop != at) {
            return false;
        }
        value = number;
        return true;
    }

    const char* at;
    const char* end;
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "<p>", "</div>", "<!DOCTYPE", "<?xml": a page or a fragment of one, not a sentence.
bool has_markup(std::string_view text) {
    for (auto pos = text.find('<'); pos != std::string_view::npos && pos + 1 < text.size();
         pos = text.find('<', pos + 1)) {
        const char next = text[pos + 1];
        if (is_ascii_letter(next) || next == '/' || next == '!' || next == '?') {
            return true;
        }
    }
    return false;
}

// A short message meant for people. A body that opens like JSON but did not
// parse is a cut-off document, not a message.
bool is_plain_text(std::string_view body) {
    const std::string_view text = trimmed(body);
    if (text.empty() || body.size() > max_plain_reason_bytes || !is_valid_utf8(body)) {
        return false;
    }
    for (const char ch : body) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && !is_space(ch)) || c == 0x7f) {
            return false;
        }
    }
    return text.front() != '{' && text.front() != '[' && !has_markup(text);
}

std::optional<std::string> service_reason(std::string_view body) {
    const auto value = nlohmann::ordered_json::parse(body, nullptr, false);
    if (!value.is_discarded()) {
        if (!value.is_object()) {
            return std::nullopt;
        }
        const auto message = value.find("Error Message");
        if (message == value.end() || !message->is_string()) {
            return std::nullopt;
        }
        return message->get<std::string>();
    }
    if (is_plain_text(body)) {
        return std::string(body);
    }
    return std::nullopt;
}

}  // namespace

bool is_empty_answer(const nlohmann::ordered_json& value) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::null:
            return true;
        case nlohmann::ordered_json::value_t::array:
        case nlohmann::ordered_json::value_t::object:
            return value.empty();
        case nlohmann::ordered_json::value_t::string:
            return value.get_ref<const std::string&>().empty();
        case nlohmann::ordered_json::value_t::boolean:
            return !value.get<bool>();
        case nlohmann::ordered_json::value_t::number_integer:
            return value.get<std::int64_t>() == 0;
        case nlohmann::ordered_json::value_t::number_unsigned:
            return value.get<std::uint64_t>() == 0;
        case nlohmann::ordered_json::value_t::number_float:
            return value.get<double>() == 0.0;
        default:
            return false;
    }
}

bool is_legacy_refusal(long status, std::string_view body) {
    if (status != 403) {
        return false;
    }
    const auto value = nlohmann::ordered_json::parse(body, nullptr, false);
    if (!value.is_object()) {
        return false;
    }
    const auto message = value.find("Error Message");
    return message != value.end() && message->is_string() &&
           message->get_ref<const std::string&>().starts_with("Legacy Endpoint");
}

std::string refusal_reason(long status, std::string_view body, std::string_view key) {
    if (key.empty() && (status == 401 || status == 403)) {
        return "No API key is saved: type your key into the key entry and press Save API Key.";
    }
    const std::string answered = "The service answered " + std::to_string(status);
    const std::string lead = answered + ": ";
    if (const auto reason = service_reason(body)) {
        // The key goes before the cut, so that no piece of it is left at the end.
        const std::string line = redacted_line(lead + std::string(trimmed(*reason)), key);
        if (line.starts_with(lead)) {
            const std::string_view rest = std::string_view(line).substr(lead.size());
            const auto said = trimmed(rest.substr(0, utf8_cut(rest, max_reason_bytes)));
            if (!said.empty()) {
                return lead + std::string(said);
            }
        }
    }
    return answered + ".";
}

nlohmann::ordered_json parse_answer(std::string_view body) {
    json value;
    if (FastReader(body).read(value)) {
        return value;
    }
    return json::parse(body);
}

}  // namespace sorvelle
