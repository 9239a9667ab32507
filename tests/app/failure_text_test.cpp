#include "app/failure_text.h"

#include <gtest/gtest.h>

namespace sorvelle {
namespace {

TEST(PercentEncode, KeepsUnreservedAndEncodesEveryOtherByte) {
    EXPECT_EQ(percent_encode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percent_encode("a b/c?d&e=f"), "a%20b%2Fc%3Fd%26e%3Df");
    EXPECT_EQ(percent_encode("é"), "%C3%A9");
    EXPECT_EQ(percent_encode(std::string_view("\0%", 2)), "%00%25");
    EXPECT_EQ(percent_encode(""), "");
}

TEST(DescribeFailure, CutsTheSecretInEveryFormAndFoldsLines) {
    const std::string key = "k&y /é";
    EXPECT_EQ(describe_failure("bad key k&y /é here", key), "bad key  here");
    EXPECT_EQ(describe_failure("GET /x?apikey=k%26y%20%2F%C3%A9 failed", key),
              "GET /x?apikey= failed");
    EXPECT_EQ(describe_failure("apikey=k%26y%20%2f%c3%a9", key), "apikey=");
    // A key that reappears once another copy is cut out is cut too.
    EXPECT_EQ(describe_failure("<k&yk&y /é /é>", key), "<>");
    EXPECT_EQ(describe_failure("line one\nline two\r\n\tthree", ""), "line one line two three");
    EXPECT_EQ(describe_failure("", key), "unknown failure");
}

TEST(DescribeFailure, CutsTheSecretAsAJsonTextQuotesIt) {
    const std::string key = "k\"y\\/\xC3\xA9\xF0\x9F\x98\x80\t";
    for (const std::string form : {
             R"(k\"y\\/)"
             "\xC3\xA9\xF0\x9F\x98\x80"
             R"(\t)",
             R"(k\"y\\\/)"
             "\xC3\xA9\xF0\x9F\x98\x80"
             R"(\t)",
             R"(k\"y\\/\u00e9\ud83d\ude00\t)",
             R"(k\"y\\\/\u00E9\uD83D\uDE00\t)",
         }) {
        EXPECT_EQ(describe_failure("last read: '\"" + form + "<U+0001>'", key),
                  "last read: '\"<U+0001>'")
            << form;
    }
}

TEST(DescribeFailure, CutsALongAccountBeforeACharacterAfterTheSecretIsGone) {
    const std::string head(max_failure_bytes - 1, 'a');
    EXPECT_EQ(describe_failure(head + "b", ""), head + "b");
    EXPECT_EQ(describe_failure(head + "bc", ""), head + "b...");
    // "é" would straddle the cut: it goes whole.
    EXPECT_EQ(describe_failure(head + "\xC3\xA9", ""), head + "...");
    // A key beyond the cut is still removed first, so no part of it is left at the end.
    const std::string key = "secret-key";
    const std::string almost(max_failure_bytes - 3, 'a');
    EXPECT_EQ(describe_failure(almost + key + "xyz", key), almost + "xyz");
    EXPECT_EQ(describe_failure(std::string(16 << 20, 'q'), key),
              std::string(max_failure_bytes, 'q') + "...");
}

// Regression (found by fuzz_request_address): a key that holds a space came
// back once the line break in its place was folded into a space.
TEST(DescribeFailure, CutsAKeyThatFoldingLinesForms) {
    EXPECT_EQ(describe_failure("GET a\nb failed", "a b"), "GET  failed");
    EXPECT_EQ(describe_failure("apikey=a\r\n\tb", "a b"), "apikey=");
    EXPECT_EQ(describe_failure("x\ny z", " "), "xyz");
    EXPECT_EQ(describe_failure("a\nb", "a b"), "unknown failure");
}

}  // namespace
}  // namespace sorvelle
