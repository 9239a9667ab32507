#pragma once

#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvelle {

// An answer that can't be laid out as a table; the message is one line.
class StatementTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The number format of a kind's cells: format_number or format_decimal.
using CellFormat = std::string (*)(const nlohmann::ordered_json&);

// One statement answer as line items (rows) by period (columns). Every text
// is valid UTF-8 without NUL characters.
struct StatementTable {
    std::string heading;               // heads the "Field" column
    std::vector<std::string> periods;  // one label per record, in the array's order
    // One row per member of the first record: the field name, then one cell per period.
    std::vector<std::vector<std::string>> rows;
};

// Lays out `data`, which must be an array of objects; anything else throws
// StatementTableError before any row is built.
StatementTable build_statement_table(const nlohmann::ordered_json& data, std::string heading,
                                     CellFormat format);

// How one member value is shown: a text unchanged, null as "None", numbers
// and booleans in `format`, arrays and objects as compact JSON. A value nested
// too deeply to write throws StatementTableError.
std::string cell_text(const nlohmann::ordered_json& value, CellFormat format);

// The label of a record's period: its "date", or "N/A" without one.
std::string period_label(const nlohmann::ordered_json& record);

}  // namespace sorvelle
