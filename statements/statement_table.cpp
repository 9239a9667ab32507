/*
 * Turns a parsed JSON answer into the text grid of a StatementTable. build_statement_table checks
 * the shape of the array, labels a column per record through period_label, then takes the rows and
 * their order from the first record. Values become text in cell_text, which chooses by JSON type
 * and leaves numbers and booleans to the caller's format. Strings and field names pass through
 * repaired_utf8; nested values go through compact_json, which checks their depth before writing
 * them.
 */
#include "statements/statement_table.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/text.h"

namespace sorvelle {

namespace {

using json = nlohmann::ordered_json;

// Marks an absent member; a member that is present but null reads "None" instead.
const std::string missing = "N/A";

// Goes by the first letter of the JSON type name: "an array", "a string". Null stays bare, as in
// "got null".
std::string with_article(const json& value) {
    const std::string name = value.type_name();
    if (value.is_null()) {
        return name;
    }
    const bool vowel = name.find_first_of("aeiou") == 0;
    return (vowel ? "an " : "a ") + name;
}

// The JSON writer recurses once per level; a deep enough value would run the
// stack out, so it is refused long before that.
constexpr std::size_t max_nesting = 256;

// Walks the value with its own stack, since a recursive check would run into the very limit it
// guards. The outermost value is level 1, so 256 nested arrays pass and a 257th throws; scalars
// are skipped before the test and add no level.
void check_nesting(const json& value) {
    std::vector<std::pair<const json*, std::size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        // A copy, not a reference: pop_back destroys the entry.
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured()) {
            continue;
        }
        if (depth > max_nesting) {
            throw StatementTableError("a value nested more than " + std::to_string(max_nesting) +
                                      " levels deep can't be shown");
        }
        for (const auto& element : *current) {
            pending.emplace_back(&element, depth + 1);
        }
    }
}

std::string compact_json(const json& value) {
    check_nesting(value);
    // Indent -1 keeps the text on one line, and `replace` puts U+FFFD for invalid UTF-8, where the
    // default handler would throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string cell_text(const json& value, CellFormat format) {
    switch (value.type()) {
        case json::value_t::string:
            return repaired_utf8(value.get_ref<const std::string&>());
        case json::value_t::null:
            return "None";
        case json::value_t::boolean:
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return format(value);
        default:
            return compact_json(value);
    }
}

std::string period_label(const json& record) {
    const auto date = record.find("date");
    if (date == record.end()) {
        return missing;
    }
    if (date->is_string()) {
        return repaired_utf8(date->get_ref<const std::string&>());
    }
    if (date->is_null()) {
        return "None";
    }
    // A numeric date is written as plain JSON rather than through a cell format, so 2024 stays
    // "2024".
    return compact_json(*date);
}

StatementTable build_statement_table(const json& data, std::string heading, CellFormat format) {
    if (!data.is_array()) {
        throw StatementTableError("expected an array of records, got " + with_article(data));
    }
    // The whole array is checked before anything is built: [{}, 3] fails with "element 1 is a
    // number".
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (!data[i].is_object()) {
            throw StatementTableError("expected an array of records, element " + std::to_string(i) +
                                      " is " + with_article(data[i]));
        }
    }

    StatementTable table;
    table.heading = std::move(heading);
    table.periods.reserve(data.size());
    for (const auto& record : data) {
        table.periods.push_back(period_label(record));
    }
    // front() below needs an element; an empty array gives a table with its heading but no periods
    // or rows.
    if (data.empty()) {
        return table;
    }

    // Records can be long; an index per record keeps the lookups linear overall.
    std::vector<std::unordered_map<std::string_view, const json*>> members(data.size());
    // Slot 0 stays empty because the first record is walked directly. The keys and pointers refer
    // into `data` and copy nothing, so they hold only while it is unchanged.
    for (std::size_t i = 1; i < data.size(); ++i) {
        for (auto member = data[i].begin(); member != data[i].end(); ++member) {
            members[i].emplace(member.key(), &member.value());
        }
    }

    const auto& first = data.front();
    table.rows.reserve(first.size());
    // Records {"date":"2024","revenue":5} and {"date":"2023","tax":1} give the rows "date" and
    // "revenue", the latter with "N/A" for 2023; "tax" gets no row.
    for (auto member = first.begin(); member != first.end(); ++member) {
        const std::string& name = member.key();
        std::vector<std::string> row;
        row.reserve(data.size() + 1);
        row.push_back(repaired_utf8(name));
        row.push_back(cell_text(member.value(), format));
        for (std::size_t i = 1; i < data.size(); ++i) {
            // Looked up by the raw name, since the repaired one may differ from the key in the
            // other records.
            const auto found = members[i].find(name);
            row.push_back(found == members[i].end() ? missing : cell_text(*found->second, format));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace sorvelle
