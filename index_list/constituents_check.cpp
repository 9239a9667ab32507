/*
 * Checks CSV text as a constituents list and gathers the faults as messages instead of stopping at
 * the first bad symbol. It runs the parser that also serves the loading functions, testing each
 * symbol as its record arrives, and judges the row count only once the whole text has been read. A
 * parsing fault ends the run, but faults found before it are kept.
 */
#include <cstdio>
#include <string>
#include <unordered_map>

#include "index_list/constituents.h"
#include "util/text.h"

namespace sorvelle {

namespace {

// The symbol in quotation marks, with control characters written out so that
// a message stays on one line.
std::string quoted_symbol(std::string_view symbol) {
    std::string shown = "symbol \"";
    for (const char c : symbol) {
        if (c == '\t') {
            shown += "\\t";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (const auto byte = static_cast<unsigned char>(c); byte < 0x20 || byte == 0x7F) {
            // The cast above keeps bytes from 0x80 up out of this branch where char is signed, so
            // UTF-8 text passes unchanged. Byte 0x1B becomes the four characters \x1B.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown + '"';
}

}  // namespace

std::vector<std::string> check_constituents(std::string_view text) {
    std::vector<std::string> faults;
    // Maps each symbol to the line where it first appeared.
    std::unordered_map<std::string, std::size_t> first_line;
    std::size_t rows = 0;
    auto fault = [&](std::size_t line, const std::string& what) {
        faults.push_back("line " + std::to_string(line) + ": " + what);
    };
    try {
        parse_numbered_constituents(text, [&](std::size_t line, const Constituent& constituent) {
            ++rows;
            const auto& symbol = constituent.symbol;
            const auto quoted = quoted_symbol(symbol);
            // At most one of these three is reported for a row; " - " is tested before white space
            // because it contains spaces itself.
            if (symbol.empty()) {
                fault(line, "no symbol");
            } else if (symbol.find(" - ") != std::string::npos) {
                fault(line, quoted + " holds \" - \"");
            } else if (holds_white_space(symbol)) {
                fault(line, quoted + " holds white space");
            }
            const auto [seen, first] = first_line.try_emplace(symbol, line);
            if (!first && !symbol.empty()) {
                fault(line, quoted + " already on line " + std::to_string(seen->second));
            }
        });
    } catch (const ConstituentsError& e) {
        // Reading stopped here, so the row count would mislead.
        faults.emplace_back(e.what());
        return faults;
    }
    // Both bounds are allowed: 490 and 510 rows pass, 489 and 511 don't.
    if (rows < fewest_constituents || rows > most_constituents) {
        faults.push_back(std::to_string(rows) + (rows == 1 ? " row" : " rows") +
                         "; a constituents list has " + std::to_string(fewest_constituents) +
                         " to " + std::to_string(most_constituents));
    }
    return faults;
}

}  // namespace sorvelle
