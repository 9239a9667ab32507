#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvelle {

// A text from outside (a component's account of a failure, a service's
// reason) made safe to show: the secret is cut out in its plain,
// percent-encoded and JSON-escaped forms (non-ASCII kept or escaped, "/" kept
// or escaped, either case of hex digits), and line breaks and other control
// characters are folded into single spaces. A text longer than
// max_redacted_line_bytes is cut there and ends in "..." (unless the mark
// would form the secret): a component may quote megabytes of what it read,
// and a box that long takes minutes to lay out. Linear in the length of `text`.
inline constexpr std::size_t max_redacted_line_bytes = 500;
std::string redacted_line(std::string_view text, std::string_view secret);

}  // namespace sorvelle
