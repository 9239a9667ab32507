#include "app/failure_text.h"

#include <array>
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

}  // namespace

std::string percent_encode(std::string_view text) {
    return percent_encode_with(text, "0123456789ABCDEF");
}

std::string describe_failure(std::string_view what, std::string_view secret) {
    std::string text(what);
    // Erasing one form can join text into another occurrence, so repeat until stable.
    const std::array<std::string, 3> forms = {std::string(secret), percent_encode(secret),
                                              percent_encode_with(secret, "0123456789abcdef")};
    for (bool changed = true; changed && !secret.empty();) {
        const auto before = text.size();
        for (const auto& form : forms) {
            erase_all(text, form);
        }
        changed = text.size() != before;
    }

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
    if (line.size() > max_failure_bytes) {
        // Cut before a character, never inside one.
        std::size_t cut = max_failure_bytes;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        line.resize(cut);
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        line += "...";
    }
    return line.empty() ? std::string("unknown failure") : line;
}

}  // namespace sorvelle
