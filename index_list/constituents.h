#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvelle {

inline constexpr char constituents_file_name[] = "SP500.csv";
inline constexpr char symbol_column[] = "Symbol";
inline constexpr char name_column[] = "Security";

// One record of the constituents file: its "Symbol" and "Security" fields,
// white space cut from both ends.
struct Constituent {
    std::string symbol;
    std::string name;
    bool operator==(const Constituent&) const = default;
};

// Why a constituents file could not be read; the message is one line.
class ConstituentsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using ConstituentSink = std::function<void(const Constituent&)>;

// Parses CSV text (RFC 4180 quoting, LF or CRLF line ends, empty lines
// skipped) whose first record names the columns, and hands every further
// record to `sink` as soon as it is read. A fault throws ConstituentsError
// after the records before it have been handed on.
void parse_constituents(std::string_view text, const ConstituentSink& sink);

// As parse_constituents, and also hands on the line on which each record begins.
using NumberedConstituentSink = std::function<void(std::size_t line, const Constituent&)>;
void parse_numbered_constituents(std::string_view text, const NumberedConstituentSink& sink);

// Reads the file whole, closes it, then parses it as parse_constituents does.
void read_constituents(const std::filesystem::path& file, const ConstituentSink& sink);

inline constexpr std::size_t fewest_constituents = 490;
inline constexpr std::size_t most_constituents = 510;

// What keeps CSV text from shipping as the S&P 500 constituents file: a
// fault of parse_constituents, a row count outside fewest_constituents to
// most_constituents, or a symbol that is empty, repeated, or holds " - " or
// white space (the list's entries are "symbol - name"). One line per fault,
// naming its line or the count; empty when the text may ship.
std::vector<std::string> check_constituents(std::string_view text);

}  // namespace sorvelle
