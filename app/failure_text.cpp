#include "app/failure_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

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

struct JsonStyle {
    bool ascii;         // non-ASCII characters as \\u escapes
    bool escape_slash;  // "/" as "\\/"
    const char* digits;
};

void append_unicode_escape(std::string& out, std::uint32_t unit, const char* digits) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(digits[(unit >> shift) & 0x0f]);
    }
}

// The text as a JSON writer of the given style puts it between quotes.
std::string json_escape(std::string_view text, JsonStyle style) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c == '/' && style.escape_slash) {
            out += "\\/";
        } else if (c < 0x20) {
            append_unicode_escape(out, c, style.digits);
        } else if (c < 0x80 || !style.ascii) {
            out.push_back(static_cast<char>(c));
        } else {
            // A UTF-8 sequence; a byte that starts none is kept as it is.
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (length == 1 || i + length > text.size()) {
                out.push_back(static_cast<char>(c));
                continue;
            }
            std::uint32_t point = c & (0x7f >> length);
            for (std::size_t k = 1; k < length; ++k) {
                point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
            }
            i += length - 1;
            if (point > 0xFFFF) {
                point -= 0x10000;
                append_unicode_escape(out, 0xD800 + (point >> 10), style.digits);
                append_unicode_escape(out, 0xDC00 + (point & 0x3ff), style.digits);
            } else {
                append_unicode_escape(out, point, style.digits);
            }
        }
    }
    return out;
}

void erase_all(std::string& text, std::string_view needle) {
    if (needle.empty()) {
        return;
    }
    for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos)) {
        text.erase(pos, needle.size());
    }
}

// Cuts every form of the secret; cutting one copy can join the text around it
// into another, so it goes on until nothing is left to cut.
std::string without_secret(std::string text, const std::vector<std::string>& forms) {
    for (bool changed = !forms.empty(); changed;) {
        const auto before = text.size();
        for (const auto& form : forms) {
            erase_all(text, form);
        }
        changed = text.size() != before;
    }
    return text;
}

// Line breaks and other control characters become single spaces.
std::string one_line(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    bool pending_space = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) {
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

// The secret in every form a component may repeat it in: plain, percent-encoded,
// and as a JSON writer puts it between quotes (an answer may quote the key back
// inside a JSON text, and the JSON reader's account of a fault repeats it).
std::vector<std::string> secret_forms(std::string_view secret) {
    if (secret.empty()) {
        return {};
    }
    std::vector<std::string> forms = {std::string(secret),
                                      percent_encode_with(secret, "0123456789ABCDEF"),
                                      percent_encode_with(secret, "0123456789abcdef")};
    for (const bool ascii : {false, true}) {
        for (const bool escape_slash : {false, true}) {
            for (const char* digits : {"0123456789abcdef", "0123456789ABCDEF"}) {
                forms.push_back(json_escape(secret, {ascii, escape_slash, digits}));
            }
        }
    }
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

}  // namespace

std::string percent_encode(std::string_view text) {
    return percent_encode_with(text, "0123456789ABCDEF");
}

std::string describe_failure(std::string_view what, std::string_view secret) {
    const auto forms = secret_forms(secret);
    std::string text(what);
    // Folding a line break into a space can form a key that holds a space, so
    // cutting and folding go on until the text stays the same.
    for (;;) {
        std::string next = one_line(without_secret(text, forms));
        if (next == text) {
            break;
        }
        text = std::move(next);
    }
    if (text.size() > max_failure_bytes) {
        // Cut before a character, never inside one.
        std::size_t cut = max_failure_bytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        text.resize(cut);
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        text += "...";
    }
    return text.empty() ? std::string("unknown failure") : text;
}

}  // namespace sorvelle
