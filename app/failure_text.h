#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvelle {

// RFC 3986 percent-encoding: every byte other than an ASCII letter, digit,
// '-', '.', '_' or '~' becomes '%' and two upper-case hex digits.
std::string percent_encode(std::string_view text);

// Turns what a component says about a failure into text that is safe to show:
// the secret is cut out in its plain, percent-encoded and JSON-escaped forms
// (non-ASCII kept or escaped, "/" kept or escaped, either case of hex digits), and line
// breaks and other control characters are folded into single spaces. A text
// longer than max_failure_bytes is cut there and ends in "..." (unless the mark
// would form the secret): a component may quote megabytes of what it read, and
// a box that long takes minutes to lay out. Linear in the length of `what`.
inline constexpr std::size_t max_failure_bytes = 500;
std::string describe_failure(std::string_view what, std::string_view secret);

}  // namespace sorvelle
