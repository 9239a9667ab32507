#include "statements/column_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sorvelle::testing {
namespace {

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
                field_and({200, 200}, 3, {150, 150}),
                520,
                {200, 150, 150, 150}},
        // ... and where their longer texts can't take what the fifth leaves,
        // the four widen beyond them.
        FitCase{"PeriodsWidenSoThatTheNextShowsCut",
                field_and({200, 200}, 4, {150, 150}),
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
                field_and({87, 260}, 5, {135, 300}),
                872,
                {197, 135, 135, 135, 135, 135}},
        // ... and for five years of market values, all they can spare ...
        FitCase{"FieldNamesYieldDownToTheirHeading",
                field_and({87, 260}, 5, {156, 300}),
                872,
                {92, 156, 156, 156, 156, 156}},
        // ... but never their heading: then four periods show whole.
        FitCase{"FieldHeadingStaysWhole",
                field_and({95, 260}, 5, {156, 300}),
                872,
                {228, 156, 156, 156, 156, 156}},
        // Not one period beside the field names: they give way to the
        // newest, down to their heading.
        FitCase{"FieldNamesGiveWayToTheNewestPeriod",
                field_and({80, 250}, 3, {150, 300}),
                300,
                {150, 150, 150, 150}},
        FitCase{"FieldHeadingStaysWholeBesideTheNewestPeriod",
                field_and({80, 250}, 3, {150, 300}),
                200,
                {80, 150, 150, 150}},
        // Needs are held within the columns' bounds: the field names widen
        // to 400 pixels at most, a period to 300; none is narrower than
        // 200 and 100 pixels.
        FitCase{"NeedsWithinTheirBounds",
                {{100, 700}, {40, 350}, {120, 80}},
                std::nullopt,
                {400, 300, 120}},
        // Any needs and room are safe.
        FitCase{"NeedsAndRoomBelowZero", {{-5, -10}, {-1, -1}}, -50, {0, 100}},
        FitCase{"RoomNarrowerThanAnyColumn",
                field_and({80, 250}, 3, {150, 300}),
                10,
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
        // Needs as measured, some beyond their column's bounds, and the same
        // needs within them.
        std::vector<ColumnNeeds> measured;
        std::vector<ColumnNeeds> columns;
        const int heading = between(0, 3) == 0 ? between(200, 450) : between(40, 200);
        measured.push_back({heading, between(0, 3) == 0 ? between(-10, 500) : heading});
        const int periods = between(0, 40);
        for (int period = 0; period < periods; ++period) {
            const int whole = between(60, 320);
            measured.push_back({whole, between(0, 1) == 0 ? whole : between(whole - 20, 350)});
        }
        for (const auto& needs : measured) {
            const ColumnBounds bounds = columns.empty() ? field_column : period_column;
            const int whole = std::clamp(needs.whole, bounds.least, bounds.most);
            columns.push_back({whole, std::clamp(needs.widest, whole, bounds.most)});
        }
        const int field_least = std::min(heading, field_column.most);
        const int room = between(-10, 2500);
        const std::vector<int> widths = fit_columns(measured, room);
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
            EXPECT_GE(widths[column], column == 0 ? field_least : columns[column].whole) << where;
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
            EXPECT_TRUE(shown == periods || widths[0] == std::max(field_least, room - widths[1]))
                << where;
        }
        if (periods > 0 && room >= field_least + columns[1].whole) {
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
