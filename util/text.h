#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text work that several parts of the program need, on UTF-8 in std::string:
// checking and repairing it, percent-encoding and folding to one line (taking
// a secret out of a text is in util/secret_text.h). Everything here is linear in the
// length of its input.
namespace sorvelle {

// Length of the well-formed UTF-8 sequence at the start of `text` (no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0 when it starts with none.
std::size_t utf8_sequence_length(std::string_view text);

bool is_valid_utf8(std::string_view text);

// The code point of a well-formed sequence (see utf8_sequence_length).
char32_t decode_utf8(std::string_view sequence);

// Valid UTF-8 without NUL: each byte that starts no well-formed sequence, and
// each NUL, becomes U+FFFD.
std::string repaired_utf8(std::string_view text);

// The largest length of at most `max_bytes` that doesn't cut a character of
// `text` in two.
std::size_t utf8_cut(std::string_view text, std::size_t max_bytes);

// Unicode white space: the ASCII controls tab to carriage return, space,
// U+0085, U+00A0 and the other space separators and line and paragraph separators.
bool is_white_space(char32_t c);

// Valid UTF-8 `text` without white space at either end.
std::string trim_white_space(std::string_view text);

// Whether valid UTF-8 `text` holds white space anywhere.
bool holds_white_space(std::string_view text);

// Line breaks and other control characters become single spaces; none is
// left at either end.
std::string one_line(std::string_view text);

// RFC 3986 percent-encoding: every byte other than an ASCII letter, digit,
// '-', '.', '_' or '~' becomes '%' and two upper-case hex digits.
enum class HexCase { upper, lower };
std::string percent_encode(std::string_view text, HexCase hex = HexCase::upper);

}  // namespace sorvelle
