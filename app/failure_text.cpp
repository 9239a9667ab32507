#include "app/failure_text.h"

#include <array>
#include <cctype>
#include <utility>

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

void erase_all(std::string& text, std::string_view needle) {
    if (needle.empty()) {
        return;
    }
    for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos)) {
        text.erase(pos, needle.size());
    }
}

// `forms` are the secret's plain and encoded forms; an empty secret cuts nothing.
std::string without_secret(std::string text, const std::array<std::string, 3>& forms) {
    for (bool changed = !forms.front().empty(); changed;) {
        const auto before = text.size();
        for (const auto& form : forms) {
            erase_all(text, form);
        }
        changed = text.size() != before;
    }
    return text;
}

// Line breaks and other control characters folded into single spaces.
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

}  // namespace

std::string percent_encode(std::string_view text) {
    return percent_encode_with(text, "0123456789ABCDEF");
}

std::string describe_failure(std::string_view what, std::string_view secret) {
    const std::array<std::string, 3> forms = {std::string(secret), percent_encode(secret),
                                              percent_encode_with(secret, "0123456789abcdef")};
    std::string text(what);
    // Cutting one copy can join the text around it into another, and folding a
    // line break into a space can form a key that holds a space, so both go on
    // until the text stays the same.
    for (;;) {
        std::string next = one_line(without_secret(text, forms));
        if (next == text) {
            break;
        }
        text = std::move(next);
    }
    return text.empty() ? std::string("unknown failure") : text;
}

}  // namespace sorvelle
