// A constituents file's bytes. Only a ConstituentsError may leave the parser;
// every record it hands on holds valid UTF-8 with no white space at either end.
// The check of a list to ship throws nothing and reports one line per fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "index_list/constituents.h"
#include "statements/statement_table.h"
#include "tests/fuzz/fuzz_check.h"
#include "util/text.h"

using namespace sorvelle;

namespace {

bool is_ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A NUL is valid UTF-8 and the file may hold one; only ill-formed sequences count.
bool is_valid_utf8(std::string text) {
    for (char& c : text) {
        if (c == '\0') {
            c = ' ';
        }
    }
    return repaired_utf8(text) == text;
}

void check_field(const std::string& field) {
    FUZZ_CHECK(is_valid_utf8(field));
    if (!field.empty()) {
        FUZZ_CHECK(!is_ascii_space(field.front()));
        FUZZ_CHECK(!is_ascii_space(field.back()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    try {
        parse_constituents(text, [](const Constituent& constituent) {
            check_field(constituent.symbol);
            check_field(constituent.name);
        });
    } catch (const ConstituentsError& e) {
        FUZZ_CHECK(std::string_view(e.what()).find('\n') == std::string_view::npos);
    }
    // The maintainer's check reads the same bytes and reports, never throws.
    for (const auto& fault : check_constituents(text)) {
        FUZZ_CHECK(!fault.empty() && fault.find('\n') == std::string::npos);
    }
    return 0;
}
