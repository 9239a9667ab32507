#pragma once

#include <nlohmann/json.hpp>

#include "statements/number_format.h"
#include "statements/statement_table.h"

namespace sorvelle::testing {

// Two years of an income statement: a real, a negative integer, a text, and a
// member that the later year lacks.
inline StatementTable sample_income_table() {
    return build_statement_table(
        nlohmann::ordered_json::parse(R"([{"date":"2023-12-31","revenue":1500.7,"currency":"USD"},
                                          {"date":"2022-12-31","revenue":-20}])"),
        "IncomeStmt", &format_number);
}

}  // namespace sorvelle::testing
