/*
 * Checks how refusal_reason turns a status, an answer's body and the user's key into the single
 * line shown to the user. The first suite goes through a table of bodies, from recorded answers to
 * broken JSON and markup, and compares the complete line. The second test hides a key in the body
 * in several spellings and requires that neither the key nor a telling piece of it is left, while
 * the status and some reason remain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statements/statement_answer.h"
#include "support/key_leaks.h"
#include "support/recorded_answers.h"
#include "util/text.h"

namespace sorvelle::testing {
namespace {

// Expected for 401 and 403 when the key is empty, whatever reason the body gives; 402 with an
// empty key still shows the body's reason.
const std::string kHint =
    "No API key is saved: type your key into the key entry and press Save API Key.";

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The body is a std::string because some bodies contain a NUL, at which a C string would end.
struct ReasonCase {
    const char* name;
    long status;
    std::string body;
    std::string key;
    std::string expected;
};

// The character takes two bytes in UTF-8, so e_acute(400) is 800 bytes long. That allows a cut by
// bytes to fall inside a character.
std::string e_acute(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += "\xC3\xA9";
    }
    return out;
}

// A body without a usable reason still gives a line, ending in a full stop after the status. Those
// with invalid UTF-8, control characters, markup or JSON of another shape are such bodies.
std::vector<ReasonCase> reason_cases() {
    const std::string limit = recorded_answer("error-429-limit-reach.json");
    // Two limits are at work. Plain text of max_plain_reason_bytes is accepted and cut to
    // max_reason_bytes, but one byte more drops it altogether. A long JSON member is just cut,
    // before a character that would not fit: with a limit of 10, "a" and four two-byte characters
    // make 9 bytes. A space left at the cut is removed too. Bodies with a NUL are given with their
    // length, as the literal would otherwise end there.
    return {
        {"RecordedPlainText402", 402, recorded_answer("error-402-premium-symbol.txt"), "k",
         "The service answered 402: Premium Query Parameter: 'Special Endpoint : This value set "
         "for 'symbol' is not available under your current subscription please visit our "
         "subscription page to upgrade your plan at https://financialmodelingprep.com/"},
        {"RecordedJson429", 429, limit, "k",
         "The service answered 429: Limit Reach . Please upgrade your plan or visit our "
         "documentation for more details at https://site.financialmodelingprep.com/"},
        {"KeyedStatusWithAKey", 401, R"({"Error Message":"Invalid API KEY."})", "k",
         "The service answered 401: Invalid API KEY."},
        {"NoKeyAnd401", 401, recorded_answer("error-401-invalid-key.json"), "", kHint},
        {"NoKeyAnd403", 403, R"({"Error Message":"Forbidden"})", "", kHint},
        {"NoKeyButAnotherStatus", 402, "Restricted Endpoint", "",
         "The service answered 402: Restricted Endpoint"},
        {"EmptyBody", 503, "", "k", "The service answered 503."},
        {"WhiteSpaceOnly", 503, " \r\n\t", "k", "The service answered 503."},
        {"HtmlPage", 503, "\n  <!DOCTYPE html><html><body>Busy</body></html>", "k",
         "The service answered 503."},
        {"MarkupInsideText", 502, "Bad gateway <b>nginx</b>", "k", "The service answered 502."},
        {"ALessThanSignIsNoMarkup", 400, "limit < 5 per second", "k",
         "The service answered 400: limit < 5 per second"},
        {"JsonWithoutTheMember", 500, R"({"error":"x","message":"y"})", "k",
         "The service answered 500."},
        {"MemberThatIsNotText", 500, R"({"Error Message":42})", "k", "The service answered 500."},
        {"EmptyMember", 500, R"({"Error Message":"  "})", "k", "The service answered 500."},
        {"JsonText", 500, R"("Error")", "k", "The service answered 500."},
        {"JsonArray", 500, R"(["Error"])", "k", "The service answered 500."},
        {"BrokenJson", 500, R"({"Error Message":"Limit)", "k", "The service answered 500."},
        {"LinesFoldedIntoOne", 402, "First line.\r\nSecond\tline.\n", "k",
         "The service answered 402: First line. Second line."},
        {"MemberLinesFolded", 402, R"({"Error Message":"a\nb\u0000c"})", "k",
         "The service answered 402: a b c"},
        {"ControlCharactersAreNoText", 500, std::string("ab\x01\x02", 4), "k",
         "The service answered 500."},
        {"InvalidUtf8IsNoText", 500, "caf\xC3", "k", "The service answered 500."},
        {"NulIsNoText", 500, std::string("a\0b", 3), "k", "The service answered 500."},
        {"PlainTextUpToItsLimit", 402, std::string(max_plain_reason_bytes, 'x'), "k",
         "The service answered 402: " + std::string(max_reason_bytes, 'x')},
        {"PlainTextBeyondItsLimit", 402, std::string(max_plain_reason_bytes + 1, 'x'), "k",
         "The service answered 402."},
        {"LongMemberCutBeforeACharacter", 402, R"({"Error Message":"a)" + e_acute(400) + "\"}", "k",
         "The service answered 402: a" + e_acute((max_reason_bytes - 1) / 2)},
        {"NoSpaceLeftAtTheCut", 402, std::string(max_reason_bytes - 1, 'x') + " yz", "k",
         "The service answered 402: " + std::string(max_reason_bytes - 1, 'x')},
    };
}

class RefusalReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(RefusalReason, IsOneLine) {
    const auto& c = GetParam();
    const std::string reason = refusal_reason(c.status, c.body, c.key);
    EXPECT_EQ(reason, c.expected);
    EXPECT_EQ(reason.find('\n'), std::string::npos);
    // The prefix is measured with a sample status of three digits, the length of every status in
    // the table.
    EXPECT_LE(reason.size(), std::string("The service answered 503: ").size() + max_reason_bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalReason, ::testing::ValuesIn(reason_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The service may quote the key back in any form; none of it is shown, also
// where the cut at max_reason_bytes would fall inside the key.
TEST(RefusalReasonKey, NeverAppears) {
    // Holds characters that change in percent-encoding, in JSON escapes or in both, so its three
    // spellings differ.
    const std::string key = "k&y /\"\\\xC3\xA9-0123456789abcdef";
    const std::string encoded = percent_encode(key);
    const std::string escaped = "k&y /\\\"\\\\\\u00e9-0123456789abcdef";
    // The last two bodies put the key 10 bytes before the limit. Cutting before removing the key
    // would leave its first 10 bytes, which a search for the whole key would miss.
    const std::vector<std::string> bodies = {
        "Invalid API KEY " + key + " (" + encoded + ")",
        R"({"Error Message":"Invalid API KEY )" + escaped + R"("})",
        R"({"Error Message":"Invalid API KEY: )" + encoded + R"("})",
        std::string(max_reason_bytes - 10, 'x') + key + " tail",
        std::string(max_reason_bytes - 10, 'x') + encoded + " tail",
    };
    // Fragments that reveal a partial leak. The first eight bytes of the encoded key, for example,
    // are "k%26y%20".
    const std::vector<std::string> pieces = {key.substr(0, 8), encoded.substr(0, 8), "0123456789",
                                             "\\u00e9"};
    for (const long status : {401L, 402L, 403L, 429L}) {
        for (const auto& body : bodies) {
            const std::string reason = refusal_reason(status, body, key);
            // The colon and space show that the rest of the body is still given as a reason once
            // the key has been taken out.
            EXPECT_TRUE(reason.starts_with("The service answered " + std::to_string(status) + ": "))
                << reason;
            expect_no_key(reason, key, "the reason");
            for (const auto& piece : pieces) {
                EXPECT_EQ(reason.find(piece), std::string::npos) << piece << " in " << reason;
            }
        }
    }
    // A reason that is the key and nothing else leaves no reason.
    EXPECT_EQ(refusal_reason(402, key, key), "The service answered 402.");
}

}  // namespace
}  // namespace sorvelle::testing
