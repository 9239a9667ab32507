#include "statements/statement_table_view.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QHeaderView>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sample_table.h"
#include "statements/number_format.h"
#include "statements/statement_table.h"
#include "statements/statement_table_model.h"
#include "support/qt_warnings.h"
#include "support/shown_text.h"

namespace sorvelle::testing {
namespace {

using json = nlohmann::ordered_json;

class View : public FailOnQtWarnings {};

TEST_F(View, ShowsHeadingsOnlyAndAsksForItsColumnsAndTenRows) {
    StatementTableView view(new StatementTableModel(sample_income_table()), nullptr);
    EXPECT_TRUE(view.verticalHeader()->isHidden());
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.columnWidth(0), 200);
    EXPECT_EQ(view.columnWidth(1), 100);
    EXPECT_EQ(view.columnWidth(2), 100);
    const int frame = 2 * view.frameWidth();
    EXPECT_EQ(view.sizeHint().width(), 400 + frame);
    EXPECT_EQ(view.sizeHint().height(), view.horizontalHeader()->sizeHint().height() +
                                            10 * view.verticalHeader()->defaultSectionSize() +
                                            frame);
}

// Numbers, dates and times are measured by their characters rather than
// shaped; their columns must still be exactly as wide as the shaped texts,
// also where a font kerns some pairs of those characters.
TEST_F(View, ColumnsOfNumbersFitTheirShapedTexts) {
    const std::vector<std::string> texts = {"1,234,567.8",  "-7,777,777.11", "2024-09-28T10:15",
                                            "T.T,T-T:T.T,", "11:11 -1.1,",   "Totals of the year"};
    StatementTable table{"Ratios", {}, {{"n"}}};
    for (const auto& text : texts) {
        table.periods.push_back("p");
        table.rows[0].push_back(text);
    }
    for (const char* family : {"DejaVu Sans", "Liberation Sans", "Liberation Serif"}) {
        StatementTableView view(new StatementTableModel(table), nullptr);
        QFont font(QString::fromUtf8(family));
        font.setPixelSize(24);
        view.setFont(font);
        const QFontMetricsF metrics(view.font());
        const auto shaped = [&](const std::string& text) {
            return static_cast<int>(
                std::ceil(metrics.horizontalAdvance(QString::fromStdString(text))));
        };
        const int last = static_cast<int>(texts.size());
        const int room = view.columnWidth(last) - shaped(texts.back());
        for (int column = 1; column <= last; ++column) {
            const auto& text = texts[static_cast<std::size_t>(column - 1)];
            ASSERT_GT(view.columnWidth(column), 100) << family << ": " << text;
            ASSERT_LT(view.columnWidth(column), 300) << family << ": " << text;
            EXPECT_EQ(view.columnWidth(column), room + shaped(text)) << family << ": " << text;
        }
    }
}

// Five years of large numbers, each with a filing address far wider than
// the numbers.
StatementTable five_years_with_addresses() {
    json records = json::array();
    for (int year = 2024; year > 2019; --year) {
        records.push_back({{"date", std::to_string(year) + "-09-28"},
                           {"acceptedDate", std::to_string(year) + "-11-01 06:01:36"},
                           {"revenue", -391035000000 - year},
                           {"link", "https://filings.example/Archives/data/320193/000032019324" +
                                        std::to_string(year) + "/index-of-the-filing.htm"}});
    }
    return build_statement_table(records, "IncomeStmt", &format_number);
}

// A text shows whole, or is cut and shows whole in its tooltip.
void expect_tooltips_on_cut_texts(const StatementTableView& view) {
    const auto* model = view.model();
    for (int column = 0; column < model->columnCount(); ++column) {
        // A heading is measured in bold too, so it may carry a tooltip while whole.
        if (!shows_whole(view, -1, column)) {
            EXPECT_EQ(model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(),
                      model->headerData(column, Qt::Horizontal).toString());
        }
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto index = model->index(row, column);
            if (shows_whole(view, row, column)) {
                EXPECT_FALSE(index.data(Qt::ToolTipRole).isValid()) << row << ", " << column;
            } else {
                EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), index.data().toString())
                    << row << ", " << column;
            }
        }
    }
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
        EXPECT_TRUE(shows_whole(view, -1, column));
    }
    const int link = 3;
    ASSERT_EQ(view.model()->index(link, 0).data().toString(), QStringLiteral("link"));
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        for (int column = 0; column <= 5; ++column) {
            EXPECT_EQ(shows_whole(view, row, column), row != link || column == 0)
                << row << ", " << column;
        }
    }
    expect_tooltips_on_cut_texts(view);

    // Room again: the columns widen back, and what shows whole loses its tooltip.
    view.resize(widest, 400);
    EXPECT_EQ(view.horizontalHeader()->length() + frame, widest);
    EXPECT_TRUE(shows_whole(view, 0, 1));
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
            EXPECT_EQ(shows_whole(view, row, column), row != link) << row << ", " << column;
        }
    }
    expect_tooltips_on_cut_texts(view);
}

}  // namespace
}  // namespace sorvelle::testing
