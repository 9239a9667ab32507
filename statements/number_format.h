#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace sorvelle {

// The two number formats of the statement cells. Both take a JSON number;
// true and false count as 1 and 0. The text never depends on the locale.
// Not-a-number and infinities come out as "nan", "inf" and "-inf".
// Any other JSON value throws std::invalid_argument.

// Cut toward zero, every digit of the whole part written, "," between groups
// of three: 1e20 gives "100,000,000,000,000,000,000".
std::string format_number(const nlohmann::ordered_json& value);

// Fixed point with four decimals, correctly rounded (ties to even), "," in the
// whole part, "-" kept when a negative value rounds to zero: -0.00001 gives
// "-0.0000".
std::string format_decimal(const nlohmann::ordered_json& value);

}  // namespace sorvelle
