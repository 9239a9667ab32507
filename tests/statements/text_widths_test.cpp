/*
 * Checks measure_table(), which gives two widths in pixels for each column: "whole", set by the
 * heading and by cells made of number, date and time characters, and "widest", which counts the
 * other texts too. The expected widths are worked out independently, by letting Qt shape each text
 * and adding the margins. Both tests run once for each font family listed at the end, because
 * kerning and bold widths differ between fonts.
 */
#include "statements/text_widths.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace sorvelle::testing {
namespace {

// A table's texts: the first list holds the headings, each further one a row.
struct Texts {
    // Must hold at least the headings, and each row needs as many texts as there are headings,
    // since measure() takes the column count from the first list.
    std::vector<QStringList> lines;

    // The heading line isn't counted as a row, hence the - 1 here and the row + 1 in the lookup:
    // row 0 is lines[1]. The lambdas spell out their return type because a deduced one would
    // return a copy instead of a reference.
    std::vector<ColumnNeeds> measure(const TableFonts& fonts) const {
        return measure_table(
            fonts, static_cast<int>(lines.size()) - 1, static_cast<int>(lines.front().size()),
            [this](int column) -> const QString& { return lines.front()[column]; },
            [this](int row, int column) -> const QString& {
                return lines[static_cast<std::size_t>(row + 1)][column];
            });
    }
};

TableFonts fonts_of(const char* family, int pixels) {
    TableFonts fonts;
    fonts.cells = QFont(QString::fromUtf8(family));
    fonts.cells.setPixelSize(pixels);
    fonts.headings = fonts.cells;
    fonts.bold_headings = fonts.cells;
    fonts.bold_headings.setBold(true);
    // The two margins differ, so a width computed with the wrong one is off by a pixel and fails
    // the exact comparisons.
    fonts.cell_margins = 7;
    fonts.heading_margins = 8;
    return fonts;
}

// Rounds up, because an advance of 80.2 pixels doesn't fit into 80.
int shaped(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

class Measure : public ::testing::TestWithParam<const char*> {};

// Numbers, dates and times are summed from their characters rather than
// shaped; they must still need exactly what the shaped text does, also where
// a font kerns some pairs of those characters. Each stands in a column of its
// own under an empty heading.
TEST_P(Measure, NumbersNeedWhatTheirShapedTextsNeed) {
    const TableFonts fonts = fonts_of(GetParam(), 24);
    // Qt quietly substitutes another font when a family isn't installed; this stops the test
    // before it measures the wrong one.
    ASSERT_EQ(QFontInfo(fonts.cells).family(), QString::fromUtf8(GetParam()));
    // Besides real numbers and times, these include made-up strings such as "T.T,T-T:T.T," that
    // put T next to punctuation, where fonts tend to kern.
    const QStringList numbers = {
        QStringLiteral("1,234,567.8"),      QStringLiteral("-7,777,777.11"),
        QStringLiteral("2024-09-28T10:15"), QStringLiteral("T.T,T-T:T.T,"),
        QStringLiteral("11:11 -1.1,"),      QStringLiteral("2024-11-01 06:01:36")};
    Texts texts;
    // An empty heading needs little more than its margins, so the cell decides the width of each
    // column.
    texts.lines = {QStringList(numbers.size(), QString()), numbers};
    const std::vector<ColumnNeeds> needs = texts.measure(fonts);
    ASSERT_EQ(needs.size(), static_cast<std::size_t>(numbers.size()));
    for (int column = 0; column < numbers.size(); ++column) {
        const int shaped_needs = fonts.cell_margins + shaped(fonts.cells, numbers[column]);
        EXPECT_EQ(needs[static_cast<std::size_t>(column)].whole, shaped_needs)
            << numbers[column].toStdString();
        // With no other kind of text in the column, both widths must agree.
        EXPECT_EQ(needs[static_cast<std::size_t>(column)].widest, shaped_needs)
            << numbers[column].toStdString();
    }
}

TEST_P(Measure, NumbersAndHeadingsAreWholeOtherTextsOnlyWidest) {
    const TableFonts fonts = fonts_of(GetParam(), 16);
    const QString date = QStringLiteral("2024-09-28");
    const QString number = QStringLiteral("-391,035,000,000");
    const QString name = QStringLiteral("Consumer Electronics and Services");
    const QString address = QStringLiteral(
        "https://filings.example/Archives/data/320193/000032019324000123/index-of-the-filing.htm");
    Texts texts;
    texts.lines = {{QStringLiteral("IncomeStmt"), date, date},
                   {QStringLiteral("revenue"), number, QStringLiteral("7")},
                   {QStringLiteral("sector"), name, QStringLiteral("USD")},
                   {QStringLiteral("link"), address, QStringLiteral("None")}};
    const std::vector<ColumnNeeds> needs = texts.measure(fonts);
    ASSERT_EQ(needs.size(), 3u);

    // The heading has to fit in both weights, so the wider one counts.
    const int heading = fonts.heading_margins +
                        std::max(shaped(fonts.headings, date), shaped(fonts.bold_headings, date));
    const int number_needs = fonts.cell_margins + shaped(fonts.cells, number);
    // Makes sure the number, not the heading, decides column 1; otherwise the next check wouldn't
    // show that numbers count towards the whole width.
    ASSERT_GT(number_needs, heading);
    // Texts of other characters count for the widest only, beyond any bounds.
    EXPECT_EQ(needs[1].whole, number_needs);
    EXPECT_EQ(needs[1].widest, fonts.cell_margins + shaped(fonts.cells, address));
    EXPECT_GT(needs[1].widest, period_column.most);
    // The field names' heading is what they could give way down to.
    EXPECT_EQ(needs[0].whole,
              fonts.heading_margins +
                  std::max(shaped(fonts.headings, QStringLiteral("IncomeStmt")),
                           shaped(fonts.bold_headings, QStringLiteral("IncomeStmt"))));
    // Field names are ordinary texts, so "revenue" can raise the widest need but not the whole
    // one.
    EXPECT_EQ(needs[0].widest,
              std::max(needs[0].whole,
                       fonts.cell_margins + shaped(fonts.cells, QStringLiteral("revenue"))));
    // Here the one-digit number is far narrower than the date above it, so the heading sets the
    // width, the opposite of column 1.
    EXPECT_EQ(needs[2].whole,
              std::max(heading, fonts.cell_margins + shaped(fonts.cells, QStringLiteral("7"))));
    EXPECT_EQ(
        needs[2].widest,
        std::max(needs[2].whole, fonts.cell_margins + shaped(fonts.cells, QStringLiteral("None"))));
}

INSTANTIATE_TEST_SUITE_P(Fonts, Measure,
                         ::testing::Values("DejaVu Sans", "Liberation Sans", "Liberation Serif"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the spaces go: "DejaVu Sans" becomes "DejaVuSans".
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

}  // namespace
}  // namespace sorvelle::testing
