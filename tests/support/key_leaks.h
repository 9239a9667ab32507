#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sorvelle::testing {

struct KeyForm {
    const char* name;
    std::string text;
};

// Every byte but the unreserved ones as %XX, in the given case of hex digits.
inline std::string percent_encoded(const std::string& text, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        }
    }
    return out;
}

// The forms in which a key may turn up anywhere: plain, percent-encoded with
// upper- and lower-case digits, and JSON-escaped with its non-ASCII kept or
// escaped (lower- or upper-case digits, '/' escaped or not). A key that is
// not UTF-8 has no JSON form.
inline std::vector<KeyForm> key_forms(const std::string& key) {
    std::vector<KeyForm> forms = {
        {"plain", key},
        {"percent-encoded", percent_encoded(key, true)},
        {"percent-encoded (lower)", percent_encoded(key, false)},
    };
    const auto unquoted = [](const std::string& quoted) {
        return quoted.substr(1, quoted.size() - 2);
    };
    std::string ascii;
    try {
        const nlohmann::ordered_json value = key;
        forms.push_back({"JSON", unquoted(value.dump())});
        ascii = unquoted(value.dump(-1, ' ', true));
    } catch (const nlohmann::json::exception&) {
        return forms;
    }
    std::string upper = ascii;
    for (std::size_t at = upper.find("\\u"); at != std::string::npos;
         at = upper.find("\\u", at + 2)) {
        for (std::size_t i = at + 2; i < at + 6 && i < upper.size(); ++i) {
            upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
        }
    }
    std::string slashes;
    for (const char c : ascii) {
        slashes += c == '/' ? std::string("\\/") : std::string(1, c);
    }
    forms.push_back({"JSON (ASCII)", ascii});
    forms.push_back({"JSON (ASCII, upper)", upper});
    forms.push_back({"JSON (ASCII, \\/)", slashes});
    return forms;
}

// Fails the test for every form of `key` that `text` holds; `where` names the
// text in the failure.
inline void expect_no_key(const std::string& text, const std::string& key,
                          const std::string& where = {}) {
    if (key.empty()) {
        return;
    }
    for (const auto& form : key_forms(key)) {
        const auto at = text.find(form.text);
        if (at != std::string::npos) {
            const std::size_t from = at > 80 ? at - 80 : 0;
            ADD_FAILURE() << "the key, " << form.name << ", in "
                          << (where.empty() ? "a text" : where) << " at byte " << at << " of "
                          << text.size() << ": ..."
                          << text.substr(from, std::min<std::size_t>(text.size() - from, 240))
                          << "...";
        }
    }
}

inline void expect_no_key(const QString& text, const std::string& key,
                          const std::string& where = {}) {
    expect_no_key(text.toStdString(), key, where);
}

}  // namespace sorvelle::testing
