/*
 * Handles UTF-8 text byte by byte: checks, repairs, decodes, cuts, trims, folds to one line and
 * percent-encodes. utf8_sequence_length is the base of the checking side: validation, repair and
 * the forward white-space scans advance by the length it returns, and decode_utf8 relies on a
 * sequence already delimited that way. A result of 0 means malformed, so each loop must choose its
 * own step there or it would never end. The functions share no state.
 */
#include "util/text.h"

#include <algorithm>
#include <cctype>

namespace sorvelle {

namespace {

bool is_unreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string percent_encode_with(std::string_view text, const char* digits) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // The range test comes first because isalnum follows the C locale and could accept bytes
        // from 0x80 up. '/' (0x2F) fails both tests and becomes "%2F" or "%2f", depending on the
        // digit table.
        if (c < 0x80 && is_unreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0x0f]);
        }
    }
    return out;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;  // nothing beyond U+10FFFF
        }
    } else {
        return 0;
    }
    // The size test must stay first, since byte(1) would otherwise read past a truncated sequence.
    // Only the second byte has a lead-dependent range: E0 80 80 fails here because low is 0xA0.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = utf8_sequence_length(text);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

char32_t decode_utf8(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) {
        return lead;
    }
    // The shift leaves just the payload bits of the lead: 0x1F, 0x0F or 0x07 for two, three or
    // four bytes. E2 82 AC gives 0x2, then 0x82, then 0x20AC. An empty sequence is not allowed.
    char32_t c = lead & (0x7F >> sequence.size());
    for (std::size_t k = 1; k < sequence.size(); ++k) {
        c = (c << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    }
    return c;
}

std::string repaired_utf8(std::string_view text) {
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = utf8_sequence_length(text);
        // NUL is a well-formed sequence of length 1, so it needs its own test. Dropping one byte
        // at a time means a truncated E2 82 yields two replacement characters.
        if (length == 0 || text.front() == '\0') {
            out += replacement;
            text.remove_prefix(1);
        } else {
            out += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return out;
}

std::size_t utf8_cut(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) {
        return text.size();
    }
    std::size_t cut = max_bytes;
    // text[cut] is the first byte left out, in range because the text is longer than max_bytes.
    // For 61 E2 82 AC and a limit of 3, cut moves back from 3 to 1. It may reach 0.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

// Takes a code point, not a byte: 0x85 and 0xA0 also occur as continuation bytes inside other
// characters.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const auto length = std::max<std::size_t>(1, utf8_sequence_length(text));
        if (!is_white_space(decode_utf8(text.substr(0, length)))) {
            break;
        }
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        // Steps back over continuation bytes to the lead, so that the last character is decoded
        // whole.
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        if (!is_white_space(decode_utf8(text.substr(start)))) {
            break;
        }
        text.remove_suffix(text.size() - start);
    }
    return std::string(text);
}

bool holds_white_space(std::string_view text) {
    while (!text.empty()) {
        const auto length = std::max<std::size_t>(1, utf8_sequence_length(text));
        if (is_white_space(decode_utf8(text.substr(0, length)))) {
            return true;
        }
        text.remove_prefix(length);
    }
    return false;
}

std::string one_line(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    bool pending_space = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) {
            // A run of control characters only sets this flag, so "a\r\nb" becomes "a b". Leading
            // ones vanish because the line is still empty, trailing ones because nothing follows
            // to write the space.
            pending_space = !line.empty();
            continue;
        }
        if (pending_space && ch != ' ') {
            line.push_back(' ');
        }
        pending_space = false;
        line.push_back(ch);
    }
    return line;
}

std::string percent_encode(std::string_view text, HexCase hex) {
    return percent_encode_with(text,
                               hex == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef");
}

}  // namespace sorvelle
