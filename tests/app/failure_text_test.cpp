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
