#include "statements/statement_table_view.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QHeaderView>
#include <nlohmann/json.hpp>
#include <string>

#include "statements/number_format.h"
#include "statements/statement_table.h"
#include "statements/statement_table_model.h"
#include "support/qt_warnings.h"
#include "support/shown_text.h"

namespace sorvelle::testing {
namespace {

using json = nlohmann::ordered_json;

class View : public FailOnQtWarnings {};

// Five years of large numbers, each with a filing address far wider than
// the numbers.
StatementTable five_years(bool with_addresses) {
    json records = json::array();
    for (int year = 2024; year > 2019; --year) {
        records.push_back({{"date", std::to_string(year) + "-09-28"},
                           {"acceptedDate", std::to_string(year) + "-11-01 06:01:36"},
                           {"revenue", -391035000000 - year}});
        if (with_addresses) {
            records.back()["link"] = "https://filings.example/Archives/data/320193/000032019324" +
                                     std::to_string(year) + "/index-of-the-filing.htm";
        }
    }
    return build_statement_table(records, "IncomeStmt", &format_number);
}

StatementTable five_years_with_addresses() {
    return five_years(true);
}

// Every column of numbers is as wide as its widest text needs to show whole,
// and no wider: a pixel less, and a text is cut. In each font.
TEST_F(View, ColumnsOfNumbersAreAsWideAsTheirWidestNumber) {
    for (const char* family : {"DejaVu Sans", "Liberation Sans", "Liberation Serif"}) {
        StatementTableView view(new StatementTableModel(five_years(false)), nullptr);
        QFont font(QString::fromUtf8(family));
        font.setPixelSize(15);
        view.setFont(font);
        for (int column = 1; column <= 5; ++column) {
            const int width = view.columnWidth(column);
            ASSERT_GT(width, 100) << family;
            EXPECT_TRUE(heading_shows_whole(view, column)) << family << ": " << column;
            bool cut_narrower = !heading_shows_whole_at(view, column, width - 1);
            for (int row = 0; row < view.model()->rowCount(); ++row) {
                EXPECT_TRUE(cell_shows_whole(view, row, column))
                    << family << ": " << row << ", " << column;
                cut_narrower = cut_narrower || !cell_shows_whole_at(view, row, column, width - 1);
            }
            EXPECT_TRUE(cut_narrower) << family << ": " << column;
        }
    }
}

// ... and where its heading is wider than its numbers, as wide as Qt's header
// says the heading needs in bold, as it shows while the column holds the
// selection.
TEST_F(View, ColumnsOfShortNumbersAreAsWideAsTheirHeadingInBold) {
    StatementTable table{"Ratios", {"2024-09-28", "2023-09-28"}, {{"n", "1", "2"}}};
    StatementTableView view(new StatementTableModel(table), nullptr);
    QFont font = view.font();
    font.setPixelSize(24);
    view.setFont(font);
    for (int column = 1; column <= 2; ++column) {
        view.selectColumn(column);
        ASSERT_GT(view.columnWidth(column), 100);
        EXPECT_EQ(view.columnWidth(column), view.horizontalHeader()->sectionSizeHint(column))
            << column;
        EXPECT_TRUE(heading_shows_whole(view, column)) << column;
    }
}

// Each text in sight shows whole, or is cut and shows whole in its tooltip.
void expect_tooltips_on_cut_texts(const StatementTableView& view) {
    const auto* model = view.model();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (view.columnViewportPosition(column) >= view.viewport()->width()) {
            break;
        }
        const QString heading = model->headerData(column, Qt::Horizontal).toString();
        EXPECT_EQ(heading_tooltip(view, column),
                  heading_shows_whole(view, column) ? QString() : heading)
            << "heading " << column;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->index(row, column).data().toString();
            EXPECT_EQ(cell_tooltip(view, row, column),
                      cell_shows_whole(view, row, column) ? QString() : text)
                << row << ", " << column;
        }
    }
}

TEST_F(View, PointingAtACutTextShowsItWholeAndAtAWholeOneNothing) {
    StatementTableView view(new StatementTableModel(five_years_with_addresses()), nullptr);
    view.show();
    view.resize(980 + 2 * view.frameWidth(), 400);
    const int link = 3;
    ASSERT_FALSE(cell_shows_whole(view, link, 1));
    EXPECT_EQ(cell_tooltip(view, link, 1), view.model()->index(link, 1).data().toString());
    ASSERT_TRUE(cell_shows_whole(view, 0, 1));
    EXPECT_EQ(cell_tooltip(view, 0, 1), QString());
    ASSERT_TRUE(heading_shows_whole(view, 1));
    EXPECT_EQ(heading_tooltip(view, 1), QString());
}

TEST_F(View, GivenLessRoomItKeepsItsPeriodsInSightAndCutsOnlyTheAddresses) {
    StatementTableView view(new StatementTableModel(five_years_with_addresses()), nullptr);
    const int widest = view.sizeHint().width();
    const int frame = 2 * view.frameWidth();
    // Unsized, it asks for its widest texts: the addresses at the period columns' cap.
    for (int column = 1; column <= 5; ++column) {
        EXPECT_EQ(view.columnWidth(column), 300);
    }
    EXPECT_EQ(widest, view.horizontalHeader()->length() + frame);
    expect_tooltips_on_cut_texts(view);

    const int room = 980;
    view.show();
    view.resize(room + frame, 400);
    ASSERT_EQ(view.viewport()->width(), room);
    EXPECT_EQ(view.sizeHint().width(), widest);
    for (int column = 1; column <= 5; ++column) {
        EXPECT_LE(view.columnViewportPosition(column) + view.columnWidth(column), room) << column;
        EXPECT_LT(view.columnWidth(column), 300);
        EXPECT_TRUE(heading_shows_whole(view, column));
    }
    const int link = 3;
    ASSERT_EQ(view.model()->index(link, 0).data().toString(), QStringLiteral("link"));
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        for (int column = 0; column <= 5; ++column) {
            EXPECT_EQ(cell_shows_whole(view, row, column), row != link || column == 0)
                << row << ", " << column;
        }
    }
    expect_tooltips_on_cut_texts(view);

    // Room again: the columns widen back, and what shows whole loses its tooltip.
    view.resize(widest, 400);
    EXPECT_EQ(view.horizontalHeader()->length() + frame, widest);
    EXPECT_TRUE(cell_shows_whole(view, 0, 1));
    expect_tooltips_on_cut_texts(view);
}

// At twice the font the numbers no longer all fit whole beside each other:
// fewer periods stay in sight, their numbers whole, and every cut text keeps
// its tooltip.
TEST_F(View, AFontChangeRefitsTheColumnsToTheSameRoom) {
    StatementTableView view(new StatementTableModel(five_years_with_addresses()), nullptr);
    view.show();
    view.resize(980 + 2 * view.frameWidth(), 400);
    QFont font = view.font();
    font.setPixelSize(2 * QFontInfo(font).pixelSize());
    view.setFont(font);
    EXPECT_GT(view.sizeHint().width(), view.width());
    const int room = view.viewport()->width();
    int in_sight = 0;
    while (in_sight < 5 &&
           view.columnViewportPosition(in_sight + 1) + view.columnWidth(in_sight + 1) <= room) {
        ++in_sight;
    }
    EXPECT_GE(in_sight, 1);
    EXPECT_LT(in_sight, 5);
    const int link = 3;
    for (int column = 1; column <= in_sight; ++column) {
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            EXPECT_EQ(cell_shows_whole(view, row, column), row != link) << row << ", " << column;
        }
    }
    expect_tooltips_on_cut_texts(view);
}

}  // namespace
}  // namespace sorvelle::testing
