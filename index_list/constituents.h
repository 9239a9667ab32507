#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Reads the file whole, closes it, then parses it as parse_constituents does.
void read_constituents(const std::filesystem::path& file, const ConstituentSink& sink);

}  // namespace sorvelle
