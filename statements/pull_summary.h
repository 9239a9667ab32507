#pragma once

#include <array>
#include <optional>
#include <string>

namespace sorvelle {

struct StatementKind;

// How one statement of a pull ended.
enum class PullOutcome { shown, no_data, failed };

// The four outcomes of a pull, in the order of the statement kinds; a kind
// whose request never ended has none.
using PullOutcomes = std::array<std::optional<PullOutcome>, 4>;

// What a screen reader says when a pull has ended, in one sentence a kind:
// "Pull of AAPL ended. Shown: Income statement, Balance sheet. No data: Key
// metrics. Failed: Ratios." Kinds of no outcome are left out; "Shown: none."
// when no table came.
std::string pull_summary(const std::string& ticker, const PullOutcomes& outcomes);

// The line that names the statement an error box is about: "Income statement
// of AAPL."
std::string statement_of(const StatementKind& kind, const std::string& ticker);

}  // namespace sorvelle
