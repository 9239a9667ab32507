#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "statements/statement_answer.h"
#include "support/recorded_answers.h"

namespace sorvelle::testing {
namespace {

using json = nlohmann::ordered_json;

struct Body {
    const char* name;
    std::string text;
};

void PrintTo(const Body& body, std::ostream* out) {
    *out << body.name;
}

// The program reads an answer as nlohmann's reader does: the same value,
// members in the same order, or the same refusal.
class AnswerParse : public ::testing::TestWithParam<Body> {};

TEST_P(AnswerParse, ReadsWhatTheJsonReaderReads) {
    const std::string& text = GetParam().text;
    std::optional<json> expected;
    int expected_error = 0;
    try {
        expected = json::parse(text);
    } catch (const json::exception& e) {
        expected_error = e.id;
    }
    if (expected) {
        const json read = parse_answer(text);
        EXPECT_EQ(read, *expected);
        // Equal objects can still differ in the order of their members.
        EXPECT_EQ(read.dump(), expected->dump());
    } else {
        try {
            parse_answer(text);
            ADD_FAILURE() << "read what the JSON reader refuses";
        } catch (const json::exception& e) {
            EXPECT_EQ(e.id, expected_error);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, AnswerParse,
    ::testing::Values(
        Body{"RecordedIncomeStatement", recorded_statement("income-statement")},
        Body{"RecordedRatios", recorded_statement("ratios")},
        Body{"RecordedFortyYears", recorded_statement_for_years("balance-sheet-statement", 40)},
        Body{"EveryKindOfValue",
             R"([{"a":null,"b":true,"c":false,"d":-12,"e":18446744073709551615,)"
             R"("f":1.5e300,"g":"t\u00e9xt \ud83d\ude00","h":[1,[2,{}]],"i":{"j":{"k":[]}}}])"},
        Body{"NamesOutOfOrder", R"({"zeta":1,"alpha":2,"mid":{"y":1,"b":2}})"},
        Body{"ANameGivenTwice", R"([{"date":"2024","cash":1,"date":"2023","debt":2,"cash":3}])"},
        Body{"ManyMembers",
             [] {
                 std::string text = "{";
                 for (int i = 0; i < 300; ++i) {
                     text += (i > 0 ? ",\"m" : "\"m") + std::to_string(i % 250) +
                             "\":" + std::to_string(i);
                 }
                 return text + "}";
             }()},
        Body{"NumbersAtTheirLimits",
             "[9223372036854775807,-9223372036854775808,18446744073709551616,"
             "-9223372036854775809,1e308,5e-324,1e-400,-0,-0.0,0.1e1,1E+2]"},
        Body{"ANumberBeyondADouble", R"([{"none":-9223372031348623157e308}])"},
        Body{"AByteOrderMark", "\xEF\xBB\xBF[1]"}, Body{"AScalar", "  42  "},
        Body{"AText", R"("Limit reached")"}, Body{"Empty", ""},
        Body{"CutShort", R"([{"date":"2024-09-28","cash":)"}, Body{"TrailingText", "[] x"},
        Body{"InvalidUtf8", "[\"\xC3\x28\"]"}, Body{"AControlCharacter", "[\"a\x01\"]"},
        Body{"AnHtmlPage", "<html></html>"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvelle::testing
