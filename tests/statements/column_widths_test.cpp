#include "statements/column_widths.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sorvelle::testing {
namespace {

// A table's texts: the first list holds the headings, each further one a row.
struct Texts {
    std::vector<QStringList> lines;

    TableNeeds measure(const TableFonts& fonts) const {
        return measure_table(fonts, static_cast<int>(lines.size()) - 1,
                             static_cast<int>(lines.front().size()),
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
    fonts.cell_margins = 7;
    fonts.heading_margins = 8;
    return fonts;
}

int shaped(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

class Measure : public ::testing::TestWithParam<const char*> {};

// Numbers, dates and times are summed from their characters rather than
// shaped; they must still need exactly what the shaped text does, also where
// a font kerns some pairs of those characters.
TEST_P(Measure, NumbersNeedWhatTheirShapedTextsNeed) {
    const TableFonts fonts = fonts_of(GetParam(), 24);
    ASSERT_EQ(QFontInfo(fonts.cells).family(), QString::fromUtf8(GetParam()));
    const QStringList numbers = {
        QStringLiteral("1,234,567.8"),      QStringLiteral("-7,777,777.11"),
        QStringLiteral("2024-09-28T10:15"), QStringLiteral("T.T,T-T:T.T,"),
        QStringLiteral("11:11 -1.1,"),      QStringLiteral("2024-11-01 06:01:36")};
    Texts texts;
    texts.lines.push_back({QStringLiteral("Ratios")});
    for (const auto& number : numbers) {
        texts.lines.push_back({number});
    }
    const TableNeeds needs = texts.measure(fonts);
    for (int row = 0; row < numbers.size(); ++row) {
        EXPECT_EQ(needs.text(row, 0), fonts.cell_margins + shaped(fonts.cells, numbers[row]))
            << numbers[row].toStdString();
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
    const TableNeeds needs = texts.measure(fonts);
    ASSERT_EQ(needs.rows, 3);
    ASSERT_EQ(needs.columns.size(), 3u);

    const int heading = fonts.heading_margins +
                        std::max(shaped(fonts.headings, date), shaped(fonts.bold_headings, date));
    EXPECT_EQ(needs.text(-1, 1), heading);
    EXPECT_EQ(needs.text(1, 1), fonts.cell_margins + shaped(fonts.cells, name));
    // The texts' own needs are kept beyond the column's bounds.
    EXPECT_EQ(needs.text(2, 1), fonts.cell_margins + shaped(fonts.cells, address));
    EXPECT_GT(needs.text(2, 1), period_column.most);

    const int number_needs = fonts.cell_margins + shaped(fonts.cells, number);
    ASSERT_GT(number_needs, period_column.least);
    EXPECT_EQ(needs.columns[1].whole, std::max(number_needs, heading));
    EXPECT_EQ(needs.columns[1].widest, period_column.most);
    // Short texts leave a column at its least width; below that, the field
    // names could give way down to their heading.
    EXPECT_EQ(needs.columns[0].whole, field_column.least);
    EXPECT_EQ(needs.columns[0].least, needs.text(-1, 0));
    EXPECT_LT(needs.columns[0].least, field_column.least);
    EXPECT_EQ(needs.columns[1].least, needs.columns[1].whole);
    EXPECT_EQ(needs.columns[0].widest, field_column.least);
    EXPECT_EQ(needs.columns[2].whole, std::max(heading, period_column.least));
    EXPECT_EQ(needs.columns[2].widest, needs.columns[2].whole);
}

INSTANTIATE_TEST_SUITE_P(Fonts, Measure,
                         ::testing::Values("DejaVu Sans", "Liberation Sans", "Liberation Serif"),
                         [](const auto& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

TEST(MeasureBounds, TheFieldColumnWidensToFourHundredPixelsAtMost) {
    TableFonts fonts = fonts_of("DejaVu Sans", 40);
    Texts texts;
    texts.lines = {{QStringLiteral("Ratios")},
                   {QStringLiteral("netIncomeFromContinuingOperations")}};
    const TableNeeds needs = texts.measure(fonts);
    EXPECT_GT(needs.text(0, 0), field_column.most);
    EXPECT_EQ(needs.columns[0].widest, field_column.most);
    EXPECT_EQ(needs.columns[0].whole, field_column.least);
}

struct FitCase {
    const char* name;
    std::vector<ColumnNeeds> columns;
    std::optional<int> room;
    std::vector<int> widths;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, GivesTheColumnsTheirWidths) {
    const FitCase& c = GetParam();
    EXPECT_EQ(fit_columns(c.columns, c.room), c.widths);
}

std::vector<ColumnNeeds> field_and(ColumnNeeds field, int periods, ColumnNeeds period) {
    std::vector<ColumnNeeds> columns(static_cast<std::size_t>(periods) + 1, period);
    columns.front() = field;
    return columns;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fit,
    ::testing::Values(
        FitCase{"RoomNotYetKnown",
                field_and({200, 260}, 5, {150, 300}),
                std::nullopt,
                {260, 300, 300, 300, 300, 300}},
        FitCase{"EveryTextFits", field_and({200, 260}, 2, {150, 300}), 900, {260, 300, 300}},
        FitCase{"NoPeriods", {{200, 400}}, 300, {300}},
        // Five years with filing addresses in 980 pixels: what the numbers
        // leave goes to the field names.
        FitCase{"AddressesGiveWayToFieldNames",
                field_and({200, 260}, 5, {150, 300}),
                980,
                {230, 150, 150, 150, 150, 150}},
        // ... and once the names are whole, to the periods' longer texts alike.
        FitCase{"AddressesShareWhatNamesLeave",
                field_and({200, 220}, 5, {120, 300}),
                980,
                {220, 152, 152, 152, 152, 152}},
        FitCase{"NarrowestLongerTextsWholeFirst",
                {{200, 200}, {120, 130}, {120, 300}, {120, 300}},
                700,
                {200, 130, 185, 185}},
        // Twelve years of narrow numbers: as many periods in sight as fit
        // whole, and 20 pixels of the next; what they leave goes to the names.
        FitCase{"AsManyPeriodsAsFitWhole",
                field_and({200, 250}, 12, {105, 300}),
                980,
                {225, 105, 105, 105, 105, 105, 105, 105, 105, 105, 105, 105, 105}},
        // Twelve years of wider numbers: five periods whole, not seven cut.
        FitCase{"NumbersStayWholeWithFewerPeriodsInSight",
                field_and({200, 250}, 12, {150, 300}),
                980,
                {210, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150}},
        // Ten pixels of a sixth period would show: one period fewer, and
        // what the four leave goes to the names and then the longer texts.
        FitCase{"OnePeriodFewerWhereLessThanTwentyPixelsOfTheNextShow",
                field_and({200, 250}, 12, {150, 300}),
                960,
                {250, 172, 172, 172, 172, 150, 150, 150, 150, 150, 150, 150, 150}},
        FitCase{"AtLeastTwentyPixelsOfTheNextPeriod",
                field_and({200, 200, 200}, 3, {150, 150}),
                520,
                {200, 150, 150, 150}},
        // ... and where their longer texts can't take what the fifth leaves,
        // the four widen beyond them.
        FitCase{"PeriodsWidenSoThatTheNextShowsCut",
                field_and({200, 200, 200}, 4, {150, 150}),
                660,
                {200, 220, 220, 150, 150}},
        // ... but never fewer than one period.
        FitCase{"OnePeriodWhateverShowsOfTheNext",
                field_and({200, 250}, 3, {150, 300}),
                360,
                {200, 150, 150, 150}},
        // Five years of acceptance times a few pixels too wide beside 200
        // pixels of names: the names give those pixels up ...
        FitCase{"FieldNamesYieldAFewPixelsToWholeNumbers",
                field_and({200, 260, 87}, 5, {135, 300}),
                872,
                {197, 135, 135, 135, 135, 135}},
        // ... and for five years of market values, all they can spare ...
        FitCase{"FieldNamesYieldDownToTheirHeading",
                field_and({200, 260, 87}, 5, {156, 300}),
                872,
                {92, 156, 156, 156, 156, 156}},
        // ... but never their heading: then four periods show whole.
        FitCase{"FieldHeadingStaysWhole",
                field_and({200, 260, 95}, 5, {156, 300}),
                872,
                {228, 156, 156, 156, 156, 156}},
        // Not one period beside the field names: they give way to the
        // newest, down to their heading.
        FitCase{"FieldNamesGiveWayToTheNewestPeriod",
                field_and({200, 250, 80}, 3, {150, 300}),
                300,
                {150, 150, 150, 150}},
        FitCase{"FieldHeadingStaysWholeBesideTheNewestPeriod",
                field_and({200, 250, 80}, 3, {150, 300}),
                200,
                {80, 150, 150, 150}}),
    [](const auto& info) { return std::string(info.param.name); });

// Random tables in random rooms, with a fixed seed: whatever the needs, the
// widths keep the rules.
TEST(FitRules, HoldForRandomTables) {
    std::mt19937 random(19);
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 5000; ++round) {
        std::vector<ColumnNeeds> columns;
        const int field_whole = between(0, 3) == 0 ? between(200, 400) : 200;
        columns.push_back({field_whole, between(field_whole, 400), between(40, 200)});
        const int periods = between(0, 40);
        for (int period = 0; period < periods; ++period) {
            const int whole = between(100, 300);
            columns.push_back({whole, between(0, 1) == 0 ? whole : between(whole, 300)});
        }
        const int room = between(0, 2500);
        const std::vector<int> widths = fit_columns(columns, room);
        ASSERT_EQ(widths.size(), columns.size());

        const auto in_sight = [&](const std::vector<int>& by) {
            int right = by[0];
            int count = 0;
            while (count < periods && right + by[static_cast<std::size_t>(count) + 1] <= room) {
                right += by[static_cast<std::size_t>(++count)];
            }
            return count;
        };
        std::vector<int> widests;
        for (const auto& column : columns) {
            widests.push_back(column.widest);
        }
        const auto& field = columns.front();
        const int shown = in_sight(widths);
        const int used = std::accumulate(widths.begin(), widths.begin() + shown + 1, 0);
        const std::string where = "round " + std::to_string(round);

        // Numbers and dates whole in every period; the field names down to their heading.
        for (std::size_t column = 0; column < columns.size(); ++column) {
            EXPECT_GE(widths[column], column == 0 ? field.least : columns[column].whole) << where;
            // Periods in sight widen beyond their texts only to leave the next cut.
            if (widths[column] > columns[column].widest) {
                EXPECT_TRUE(column > 0 && shown < periods && room - used == next_period_in_sight)
                    << where;
            }
        }
        if (std::accumulate(widests.begin(), widests.end(), 0) <= room) {
            EXPECT_EQ(widths, widests) << where;
            continue;
        }
        // The names give way only to bring every period into sight, or the newest.
        if (widths[0] < field.whole) {
            EXPECT_TRUE(shown == periods || widths[0] == std::max(field.least, room - widths[1]))
                << where;
        }
        if (periods > 0 && room >= field.least + columns[1].whole) {
            EXPECT_GE(shown, 1) << where;
        }
        if (shown >= 1 && shown < periods) {
            // One period more, whole, would not fit with 20 pixels of the next.
            int more = field.whole;
            for (int column = 1; column <= shown + 1; ++column) {
                more += columns[static_cast<std::size_t>(column)].whole;
            }
            EXPECT_GT(more + (shown + 1 < periods ? next_period_in_sight : 0), room) << where;
            // At least 20 pixels of the next period, unless only one fits whole.
            if (room - used < next_period_in_sight) {
                EXPECT_EQ(shown, 1) << where;
                EXPECT_EQ(widths[1], columns[1].whole) << where;
            }
        }
        // Room left over in sight is left only where every text in sight is whole.
        const int reserved = shown < periods ? next_period_in_sight : 0;
        if ((shown > 0 || periods == 0) && room - used >= reserved + shown + 1) {
            for (int column = 0; column <= shown; ++column) {
                EXPECT_EQ(widths[static_cast<std::size_t>(column)],
                          widests[static_cast<std::size_t>(column)])
                    << where;
            }
        }
    }
}

}  // namespace
}  // namespace sorvelle::testing
