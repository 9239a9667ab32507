#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>

#include "statements/statement_table.h"

namespace sorvelle {

class FinancialAnalysisApp;

// Everything in which the four statement kinds differ; one logic serves them all.
struct StatementKind {
    const char* name;          // what the statement is, in words: "Income statement"
    const char* path_segment;  // of the request address
    const char* empty_text;    // shown in an information box for an empty answer
    const char* heading;       // heads the table's "Field" column
    int row;                   // of the output area
    CellFormat format;
    bool empties_output_area;  // before the answer is looked at
    // The table operation that a non-empty answer goes to.
    void (FinancialAnalysisApp::*display)(const nlohmann::ordered_json& data);
};

enum StatementKindIndex : std::size_t { income_statement, balance_sheet, key_metrics, ratios };

// In the order of a pull.
extern const std::array<StatementKind, 4> statement_kinds;

}  // namespace sorvelle
