/*
 * Feeds the app extreme or malformed answers from a local service and checks that a pull ends in
 * short error boxes or in complete tables, within a bound on memory. Small functions build the
 * bodies, and a table pairs each with its expected outcome. One parameterized test serves the body
 * to all four statement requests, measures the pull and the painting, then pulls again with good
 * records in the same app to show that nothing was left broken.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPixmap>
#include <chrono>
#include <ostream>
#include <string>

#include "reliability_support.h"
#include "statements/http_client.h"

namespace sorvelle::testing {
namespace {

const QString kErrorLead = QStringLiteral("An error occurred: ");

std::string repeat(const std::string& part, std::size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

// Deep enough that a reader recursing once per level would need 100,000 nested calls.
constexpr std::size_t kDepth = 100'000;

std::string deep_arrays() {
    return std::string(kDepth, '[') + std::string(kDepth, ']');
}

// Five bytes open each level and one closes it, so the text is 600,001 bytes of well-formed JSON;
// only its depth is unusual.
std::string deep_objects() {
    return repeat(R"({"a":)", kDepth) + "1" + std::string(kDepth, '}');
}

// Hides the nesting in a member of an otherwise ordinary record, so the outer array and object
// look normal.
std::string deep_member() {
    return R"([{"date":"2024","a":)" + deep_arrays() + "}]";
}

// One bracket, max_body_bytes - 1 spaces and one bracket come to a single byte over the limit. The
// text is a valid empty array, so size is the only reason to refuse it.
std::string over_size_limit() {
    return "[" + std::string(HttpClientOptions{}.max_body_bytes - 1, ' ') + "]";
}

// Each record has two members, date and revenue, which gives 2 rows and 100,000 + 1 columns.
std::string many_records() {
    std::string out = "[";
    for (int i = 0; i < 100'000; ++i) {
        out += (i == 0 ? "" : ",");
        out += R"({"date":")" + std::to_string(i) + R"(","revenue":)" + std::to_string(i) + "}";
    }
    return out + "]";
}

std::string many_members() {
    std::string out = R"([{"date":"2024")";
    // Starts at 1 because date is the first member: 9,999 more make 10,000 rows.
    for (int i = 1; i < 10'000; ++i) {
        out += ",\"m" + std::to_string(i) + "\":" + std::to_string(i);
    }
    return out + "}]";
}

std::string nul_texts() {
    return R"([{"date":"2024\u0000-09","name":"a\u0000b","\u0000":"\u0000"}])";
}

std::string invalid_utf8() {
    // FF and FE occur nowhere in UTF-8, and C3 opens a two-byte sequence that the closing quote
    // cuts short.
    return "[{\"date\":\"2024\",\"name\":\"a\xFF\xFE b\xC3\"}]";
}

// The JSON reader's account of a bad text quotes the text it has read so far.
std::string long_invalid_text() {
    // A raw control character is not allowed in a JSON string, so the error comes only after 16
    // MiB of text have been read.
    return "[\"" + std::string(std::size_t{16} << 20, 'a') + "\x01\"]";
}

enum class Outcome { error_boxes, tables };

struct Hostile {
    const char* name;
    // A function rather than a string, so a large body is built only when its case runs.
    std::string (*body)();
    Outcome outcome;
    int rows = 0;     // of each table, for Outcome::tables
    int columns = 0;  // the field column and one per record
    friend void PrintTo(const Hostile& hostile, std::ostream* os) { *os << hostile.name; }
};

class HostileAnswer : public ServiceFixture, public ::testing::WithParamInterface<Hostile> {};

// Each answer ends in boxes or tables, never in a crash or a hang, and the
// next ordinary pull shows its four tables.
TEST_P(HostileAnswer, EndsInBoxesOrTablesAndTheNextPullWorks) {
    const Hostile& hostile = GetParam();
    service.answer_others({200, hostile.body(), {}, {}});
    auto& a = start_with();
    a.root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(a.root.get()));

    // Read after the window is up, so that the cost of showing it is not charged to the pull.
    const std::size_t before = rss_bytes();
    reset_peak_rss();
    const auto started = std::chrono::steady_clock::now();
    click(a, "Pull Financial Data");
    a.root->grab();  // paints every table placed
    QCoreApplication::processEvents();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    // Taking the smaller value keeps the unsigned subtraction from wrapping: a start of 200 and a
    // peak of 190 give 0.
    const std::size_t growth = peak_rss_bytes() - std::min(before, peak_rss_bytes());
    print_figure(hostile.name, took.count(), growth);

    switch (hostile.outcome) {
        case Outcome::error_boxes:
            ASSERT_EQ(boxes.shown.size(), 4u);
            for (const auto& box : boxes.shown) {
                EXPECT_EQ(box.kind, BoxKind::error);
                EXPECT_TRUE(box.text.startsWith(kErrorLead)) << box.text.toStdString();
                // Bounds the message even when the reader's account quotes megabytes of input.
                EXPECT_LE(box.text.size(), 1000) << "a box text of " << box.text.size();
                EXPECT_FALSE(box.text.contains(QLatin1Char('\n')));
            }
            EXPECT_TRUE(table_views(a).empty());
            break;
        case Outcome::tables: {
            EXPECT_TRUE(boxes.shown.empty());
            const auto views = table_views(a);
            ASSERT_EQ(views.size(), 4u);
            for (const auto* view : views) {
                EXPECT_EQ(view->model()->rowCount(), hostile.rows);
                EXPECT_EQ(view->model()->columnCount(), hostile.columns);
            }
            break;
        }
    }
    // The service's copies of a large answer count here too.
    if (!sanitized) {
        EXPECT_LT(growth, 400 * mib);
    }

    // Without this the four boxes of an error case would fail the check on the second pull.
    boxes.shown.clear();
    service.answer_others({200, good_records(), {}, {}});
    click(a, "Pull Financial Data");
    EXPECT_TRUE(boxes.shown.empty());
    const auto views = table_views(a);
    // Exactly four also means that tables from the first pull were replaced, not added to.
    ASSERT_EQ(views.size(), 4u);
    for (const auto* view : views) {
        EXPECT_EQ(view->model()->columnCount(), 4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HostileAnswer,
    ::testing::Values(Hostile{"NestedArrays", &deep_arrays, Outcome::error_boxes},
                      Hostile{"NestedObjects", &deep_objects, Outcome::error_boxes},
                      Hostile{"NestedMember", &deep_member, Outcome::error_boxes},
                      Hostile{"OverSizeLimit", &over_size_limit, Outcome::error_boxes},
                      Hostile{"InvalidUtf8", &invalid_utf8, Outcome::error_boxes},
                      Hostile{"LongInvalidText", &long_invalid_text, Outcome::error_boxes},
                      Hostile{"HundredThousandRecords", &many_records, Outcome::tables, 2, 100'001},
                      Hostile{"TenThousandMembers", &many_members, Outcome::tables, 10'000, 2},
                      Hostile{"NulCharacters", &nul_texts, Outcome::tables, 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvelle::testing
