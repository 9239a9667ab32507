/*
 * Turns CSV text into constituents and hands them to a callback one at a time. The text goes to
 * libcsv line by line; its callbacks gather fields and finished records in a shared ReadState,
 * which is emptied after each call into libcsv. The first record fixes where the two columns are,
 * and later records are cut down to those two fields. Reading from a file loads it whole and then
 * takes the same path.
 */
#include "index_list/constituents.h"

#include <csv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "util/text.h"

namespace sorvelle {

namespace {

// Characters that libcsv skips where no record has begun yet.
bool is_blank_line(std::string_view line) {
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string fields_text(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " field" : " fields");
}

struct Record {
    std::size_t line = 0;
    std::vector<std::string> fields;
};

// What the libcsv callbacks fill in. They hand finished records back instead
// of calling the sink, so that no exception ever unwinds through libcsv.
struct ReadState {
    // Set when a non-blank line arrives while no record is open, and kept while a quoted field
    // runs over further lines.
    std::size_t record_line = 0;
    bool record_open = false;
    std::vector<std::string> fields;
    std::vector<Record> finished;
    std::exception_ptr failure;
};

void on_field(void* data, std::size_t length, void* user) {
    auto& state = *static_cast<ReadState*>(user);
    if (state.failure) {
        return;
    }
    try {
        // A string can't be built from a null pointer even at length zero, so an empty literal
        // stands in for it.
        state.fields.emplace_back(data == nullptr ? "" : static_cast<const char*>(data), length);
    } catch (...) {
        state.failure = std::current_exception();
    }
}

void on_record_end(int, void* user) {
    auto& state = *static_cast<ReadState*>(user);
    state.record_open = false;
    if (state.failure) {
        return;
    }
    try {
        // The exchange leaves `fields` empty for the next record.
        state.finished.push_back({state.record_line, std::exchange(state.fields, {})});
    } catch (...) {
        state.failure = std::current_exception();
    }
}

// Owns libcsv's parser, so its buffer is freed on the exception paths too. A copy would free the
// same buffer twice.
class CsvParser {
public:
    CsvParser() {
        // Strict: a stray quotation mark, or a quoted field left open at the
        // end, is a fault rather than a guess. Line ends end records and runs
        // of them are skipped, which drops empty lines.
        if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
            throw ConstituentsError("cannot set up the CSV reader");
        }
    }
    ~CsvParser() { csv_free(&parser); }
    CsvParser(const CsvParser&) = delete;
    CsvParser& operator=(const CsvParser&) = delete;

    csv_parser* get() { return &parser; }

private:
    csv_parser parser{};
};

struct Columns {
    std::size_t symbol = 0;
    std::size_t name = 0;
};

// Names must match exactly; if the header repeats a name, the first match wins.
Columns find_columns(const std::vector<std::string>& header) {
    auto find = [&](const char* column) {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == column) {
                return i;
            }
        }
        throw ConstituentsError(std::string("no column \"") + column + "\" in the header");
    };
    // Looked up first, so a header with neither column is reported as lacking this one.
    const auto symbol = find(symbol_column);
    return {symbol, find(name_column)};
}

// A record may be shorter or longer than the header as long as it reaches both columns; other
// fields are ignored.
Constituent take_constituent(const Record& record, const Columns& columns) {
    const auto count = record.fields.size();
    if (count <= columns.symbol || count <= columns.name) {
        // Name the first of the two that the record doesn't reach.
        const bool symbol_missing =
            count <= columns.symbol && (count > columns.name || columns.symbol < columns.name);
        const char* column = symbol_missing ? symbol_column : name_column;
        // Counted from one for the message: with the symbol at index 0, the name at index 1 and a
        // single field, this reports the name column as field 2.
        const auto position = (symbol_missing ? columns.symbol : columns.name) + 1;
        throw ConstituentsError("record on line " + std::to_string(record.line) + " has " +
                                fields_text(count) + "; \"" + column + "\" is field " +
                                std::to_string(position));
    }
    return {trim_white_space(record.fields[columns.symbol]),
            trim_white_space(record.fields[columns.name])};
}

}  // namespace

void parse_numbered_constituents(std::string_view text, const NumberedConstituentSink& sink) {
    // Spreadsheets often start a UTF-8 CSV file with a byte order mark.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first column's name, which would then match
    // nothing.
    if (text.starts_with(byte_order_mark)) {
        text.remove_prefix(byte_order_mark.size());
    }

    CsvParser parser;
    ReadState state;
    // Empty until the first record arrives, so text without any record ends with no fault and no
    // call of the sink.
    std::optional<Columns> columns;

    auto hand_on_finished = [&] {
        // The callbacks only store an exception; it is thrown here, once libcsv has returned.
        if (state.failure) {
            std::rethrow_exception(state.failure);
        }
        for (const auto& record : state.finished) {
            if (!columns) {
                columns = find_columns(record.fields);
            } else {
                sink(record.line, take_constituent(record, *columns));
            }
        }
        // Otherwise the next call would hand the same records on again.
        state.finished.clear();
    };

    // Fed one line at a time, so that a fault can name its line.
    std::size_t line_number = 0;
    while (!text.empty()) {
        ++line_number;
        const auto end = text.find('\n');
        // The line keeps its '\n', which libcsv needs to end the record; the last line may have
        // none.
        const auto line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(line.size());

        // Cutting at '\n' never splits a character, since that byte doesn't occur inside a UTF-8
        // sequence.
        if (!is_valid_utf8(line)) {
            throw ConstituentsError("line " + std::to_string(line_number) + " is not valid UTF-8");
        }
        if (!state.record_open && !is_blank_line(line)) {
            state.record_open = true;
            state.record_line = line_number;
        }
        const auto used =
            csv_parse(parser.get(), line.data(), line.size(), on_field, on_record_end, &state);
        // Comes before the check of `used`, so records finished ahead of a fault in the same call
        // still reach the sink.
        hand_on_finished();
        if (used != line.size()) {
            throw ConstituentsError("line " + std::to_string(line_number) +
                                    " is not valid CSV: " + csv_strerror(csv_error(parser.get())));
        }
    }
    // A last record without a line end is finished only here, hence the second hand-on below.
    const bool closed = csv_fini(parser.get(), on_field, on_record_end, &state) == 0;
    hand_on_finished();
    if (!closed) {
        throw ConstituentsError("the quoted field of the record on line " +
                                std::to_string(state.record_line) + " is never closed");
    }
}

void parse_constituents(std::string_view text, const ConstituentSink& sink) {
    parse_numbered_constituents(
        text, [&](std::size_t, const Constituent& constituent) { sink(constituent); });
}

void read_constituents(const std::filesystem::path& file, const ConstituentSink& sink) {
    std::string text;
    {
        struct Closer {
            void operator()(std::FILE* f) const { std::fclose(f); }
        };
        const std::unique_ptr<std::FILE, Closer> stream(std::fopen(file.c_str(), "rb"));
        if (!stream) {
            // Copied at once, because building the message may change errno.
            const int error = errno;
            throw ConstituentsError("cannot open " + file.string() + ": " + std::strerror(error));
        }
        char buffer[1 << 16];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0) {
            text.append(buffer, count);
        }
        // fread returns zero at the end and on an error alike; unchecked, a failed read would pass
        // for a shorter list.
        if (std::ferror(stream.get()) != 0) {
            const int error = errno;
            throw ConstituentsError("cannot read " + file.string() + ": " + std::strerror(error));
        }
    }
    parse_constituents(text, sink);
}

}  // namespace sorvelle
