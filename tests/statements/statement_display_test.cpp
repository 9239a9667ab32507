#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/financial_analysis_app.h"
#include "statements/statement_kinds.h"
#include "statements/statement_table.h"
#include "support/app_fixture.h"
#include "support/shown_text.h"

namespace sorvelle::testing {
namespace {

using json = nlohmann::ordered_json;

// A pull's four answers, three years each.
const json income = json::parse(R"([
    {"date":"2023-09-30","symbol":"ABC","revenue":383285000000,"netIncome":96995000000,"eps":6.16},
    {"date":"2022-09-24","symbol":"ABC","revenue":394328000000,"netIncome":99803000000,"eps":6.15},
    {"date":"2021-09-25","symbol":"ABC","revenue":365817000000,"netIncome":94680000000,"eps":5.67}
])");
// The two gaps in totalDebt differ on purpose: 2022 lacks the member and must show "N/A", while
// 2021 holds a null and must show "None".
const json balance = json::parse(R"([
    {"date":"2023-09-30","cashAndCashEquivalents":29965000000,"totalDebt":-1.5e3},
    {"date":"2022-09-24","cashAndCashEquivalents":23646000000},
    {"date":"2021-09-25","cashAndCashEquivalents":34940000000,"totalDebt":null}
])");
// The boolean roe checks that true goes through the same four-decimal format as the numbers and
// comes out as "1.0000".
const json metrics = json::parse(R"([
    {"date":"2023-09-30","peRatio":27.790811789370586,"roe":1.5607601454639075},
    {"date":"2022-09-24","peRatio":24.441823533260525,"roe":1.9695887275023682},
    {"date":"2021-09-25","peRatio":26.22,"roe":true}
])");
// The first record has no date, so its column is headed "N/A" and the table gets no "date" row,
// although the later records have that member.
const json ratios = json::parse(R"([
    {"symbol":"ABC","currentRatio":0.9880116717592975,"quickRatio":0.03125},
    {"date":"2022-09-24","symbol":"ABC","currentRatio":0.8793560286267226,"quickRatio":-0.00001},
    {"date":"2021-09-25","symbol":"ABC","currentRatio":1.0745531195957954}
])");

using Texts = std::vector<QStringList>;

// The heading row, then every row of cells.
Texts texts_of(const QTableView* view) {
    const auto* model = view->model();
    // Starts with one empty list, so that out[0] exists for the headings even when the model has
    // no columns.
    Texts out(1);
    for (int column = 0; column < model->columnCount(); ++column) {
        out[0].append(model->headerData(column, Qt::Horizontal).toString());
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            cells.append(model->index(row, column).data().toString());
        }
        out.push_back(cells);
    }
    return out;
}

// Builds the expected side in the shape texts_of() returns, headings first, so that one comparison
// covers the size, the order and the text of a whole table.
Texts texts(std::initializer_list<std::initializer_list<const char*>> rows) {
    Texts out;
    for (const auto& row : rows) {
        QStringList cells;
        for (const char* text : row) {
            cells.append(QString::fromUtf8(text));
        }
        out.push_back(cells);
    }
    return out;
}

// The view belongs to the output frame, not to this struct. Once the area is emptied the pointer
// dangles, so call placed() again after showing an income statement.
struct Placed {
    QTableView* view;
    int row;
};

class Tables : public AppFixture {
protected:
    QGridLayout* grid() { return qobject_cast<QGridLayout*>(app->output_frame->layout()); }

    // The tables in the output area's grid, in the order they were placed;
    // the room kept for covered tables is no table.
    std::vector<Placed> placed() {
        std::vector<Placed> out;
        for (int i = 0; i < grid()->count(); ++i) {
            int row = 0, column = 0, row_span = 0, column_span = 0;
            grid()->getItemPosition(i, &row, &column, &row_span, &column_span);
            auto* item = grid()->itemAt(i);
            if (item->widget() == nullptr) {
                continue;
            }
            EXPECT_EQ(column, 0);
            EXPECT_EQ(row_span, 1);
            EXPECT_EQ(column_span, 1);
            EXPECT_EQ(item->alignment(), Qt::Alignment()) << "the table fills its cell";
            auto* view = qobject_cast<QTableView*>(item->widget());
            EXPECT_NE(view, nullptr);
            out.push_back({view, row});
        }
        return out;
    }

    // The income statement has to lead: its call empties the area and would remove tables placed
    // before it.
    void pull_all() {
        app->display_financial_data(income);
        app->display_balance_sheet_data(balance);
        app->display_key_metrics_data(metrics);
        app->display_ratios_data(ratios);
    }
};

TEST_F(Tables, FourAnswersStandOneUnderTheOther) {
    make_app();
    pull_all();
    const auto tables = placed();
    ASSERT_EQ(tables.size(), 4u);

    EXPECT_EQ(texts_of(tables[0].view),
              texts({{"IncomeStmt", "2023-09-30", "2022-09-24", "2021-09-25"},
                     {"date", "2023-09-30", "2022-09-24", "2021-09-25"},
                     {"symbol", "ABC", "ABC", "ABC"},
                     {"revenue", "383,285,000,000", "394,328,000,000", "365,817,000,000"},
                     {"netIncome", "96,995,000,000", "99,803,000,000", "94,680,000,000"},
                     {"eps", "6", "6", "5"}}));
    EXPECT_EQ(
        texts_of(tables[1].view),
        texts({{"BalanceSheet", "2023-09-30", "2022-09-24", "2021-09-25"},
               {"date", "2023-09-30", "2022-09-24", "2021-09-25"},
               {"cashAndCashEquivalents", "29,965,000,000", "23,646,000,000", "34,940,000,000"},
               {"totalDebt", "-1,500", "N/A", "None"}}));
    EXPECT_EQ(texts_of(tables[2].view),
              texts({{"Key Metrics", "2023-09-30", "2022-09-24", "2021-09-25"},
                     {"date", "2023-09-30", "2022-09-24", "2021-09-25"},
                     {"peRatio", "27.7908", "24.4418", "26.2200"},
                     {"roe", "1.5608", "1.9696", "1.0000"}}));
    EXPECT_EQ(texts_of(tables[3].view), texts({{"Ratios", "N/A", "2022-09-24", "2021-09-25"},
                                               {"symbol", "ABC", "ABC", "ABC"},
                                               {"currentRatio", "0.9880", "0.8794", "1.0746"},
                                               {"quickRatio", "0.0312", "-0.0000", "N/A"}}));

    for (int kind = 0; kind < 4; ++kind) {
        const auto* view = tables[static_cast<std::size_t>(kind)].view;
        EXPECT_EQ(tables[static_cast<std::size_t>(kind)].row, kind);
        EXPECT_EQ(view->parentWidget(), app->output_frame);
        EXPECT_EQ(view->accessibleName(), QString::fromUtf8(statement_kinds[kind].name));
        EXPECT_TRUE(view->verticalHeader()->isHidden());
        EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        int columns_width = 0;
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            const int width = view->columnWidth(column);
            EXPECT_GE(width, column == 0 ? 200 : 100);
            EXPECT_LE(width, column == 0 ? 400 : 300);
            columns_width += width;
        }
        EXPECT_EQ(view->sizeHint().width(), columns_width + 2 * view->frameWidth());
    }
}

TEST_F(Tables, ColumnsWidenForTheirTextsUpToALimitThatShowsTheWholeTextAsATooltip) {
    make_app();
    // 600 characters are far wider than either limit, 400 for the name column and 300 for a year's
    // column, so these texts must be cut.
    const std::string long_name(600, 'n');
    const std::string link = "https://example.com/" + std::string(600, 'a');
    const std::string long_date(600, '9');
    json records = json::array();
    records.push_back(json::object({{"date", "2024"}, {"n", 1}}));
    records.push_back(json::object({{"date", long_date}, {"n", link}}));
    app->display_financial_data(records);
    app->display_balance_sheet_data(json::parse(R"([{"date":"2024","n":1}])"));
    // A member's name becomes a row's label, so this long name puts column 0 to the test, where
    // the first answer tested a heading and a cell.
    app->display_ratios_data(json::parse(R"([{"date":"2024",")" + long_name + R"(":1.5}])"));
    const auto tables = placed();
    ASSERT_EQ(tables.size(), 3u);

    // Short texts keep the least widths.
    const auto* narrow = tables[1].view;
    EXPECT_EQ(narrow->columnWidth(0), 200);
    EXPECT_EQ(narrow->columnWidth(1), 100);
    EXPECT_EQ(narrow->sizeHint().width(), 300 + 2 * narrow->frameWidth());

    // Hides the JSON constant of the same name for the rest of this test.
    const auto* income = tables[0].view;
    EXPECT_EQ(income->columnWidth(0), 200);
    EXPECT_EQ(income->columnWidth(1), 100);
    EXPECT_EQ(income->columnWidth(2), 300);
    EXPECT_EQ(heading_tooltip(*income, 2), QString::fromStdString(long_date));
    // The "date" row repeats the long heading.
    EXPECT_EQ(cell_tooltip(*income, 0, 2), QString::fromStdString(long_date));
    EXPECT_EQ(cell_tooltip(*income, 1, 2), QString::fromStdString(link));
    // Texts that fit give no tooltip. The first pair names its type so that the braces after it
    // can be read as pairs too.
    for (const auto& [row, column] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
        EXPECT_EQ(cell_tooltip(*income, row, column), QString()) << row << ", " << column;
    }
    EXPECT_EQ(heading_tooltip(*income, 1), QString());

    // Row 0 is "date", so the long name stands in row 1. Its value 1.5 fits and needs no tooltip.
    const auto* ratios_view = tables[2].view;
    EXPECT_EQ(ratios_view->columnWidth(0), 400);
    EXPECT_EQ(cell_tooltip(*ratios_view, 1, 0), QString::fromStdString(long_name));
    EXPECT_EQ(cell_tooltip(*ratios_view, 1, 1), QString());
}

TEST_F(Tables, ColumnWidthsFollowTheFontInUse) {
    make_app();
    const json records =
        json::parse(R"([{"date":"2024-09-28","researchAndDevelopmentExpenses":391035000000}])");
    // Sets both point sizes outright, so the result doesn't hang on the platform's default size.
    // The large font is a copy of the small one and differs in size alone.
    QFont small = app->output_frame->font();
    small.setPointSize(6);
    QFont large = small;
    large.setPointSize(18);

    // The font is set on the frame, not on the view, because a child widget takes over its
    // parent's font.
    app->output_frame->setFont(small);
    app->display_financial_data(records);
    auto* view = placed().at(0).view;
    EXPECT_EQ(view->columnWidth(0), 200);
    EXPECT_EQ(view->columnWidth(1), 100);

    // A table placed in the larger font, and the one already there once the font changes.
    app->output_frame->setFont(large);
    app->display_balance_sheet_data(records);
    const auto tables = placed();
    ASSERT_EQ(tables.size(), 2u);
    // tables[1] was measured in the large font from the start, so it is the yardstick: the older
    // table must reach the same widths by measuring again after the font change.
    for (const auto& table : tables) {
        EXPECT_GT(table.view->columnWidth(0), 200);
        EXPECT_GT(table.view->columnWidth(1), 100);
        EXPECT_EQ(table.view->columnWidth(0), tables[1].view->columnWidth(0));
        EXPECT_EQ(table.view->columnWidth(1), tables[1].view->columnWidth(1));
    }
}

TEST_F(Tables, TakeTheirPlacesInTheShownWindow) {
    make_app();
    pull_all();
    app->root->show();
    // Layouts normally wait for the event loop. Activating them by hand settles the geometry now,
    // the outer one first because it decides the size that the output frame can share out.
    app->root->layout()->activate();
    app->output_frame->layout()->activate();
    const auto tables = placed();
    ASSERT_EQ(tables.size(), 4u);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const QRect cell = grid()->cellRect(tables[i].row, 0);
        EXPECT_EQ(tables[i].view->geometry(), cell) << "table " << i;
        EXPECT_TRUE(tables[i].view->isVisible());
        if (i > 0) {
            EXPECT_LE(tables[i - 1].view->geometry().bottom(), tables[i].view->geometry().top());
        }
    }
}

TEST_F(Tables, IncomeStatementEmptiesTheOutputArea) {
    make_app();
    pull_all();
    // A QPointer turns null when its object is destroyed, so this tells a destroyed table from one
    // that is merely hidden or taken out of the layout.
    QPointer<QTableView> old_balance = placed()[1].view;
    app->display_financial_data(income);
    EXPECT_TRUE(old_balance.isNull()) << "tables of the earlier pull are destroyed";
    const auto tables = placed();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].row, 0);
    // findChildren() searches all levels, so the frame should hold the table's own inner widgets
    // plus one for the table itself, and nothing left over.
    EXPECT_EQ(app->output_frame->findChildren<QWidget*>().size(),
              tables[0].view->findChildren<QWidget*>().size() + 1);
}

TEST_F(Tables, IncomeStatementEmptiesTheAreaBeforeLookingAtTheAnswer) {
    make_app();
    pull_all();
    // An object instead of an array of records is refused, but by then the old tables must be
    // gone, or they would pass for the new ticker's.
    EXPECT_THROW(app->display_financial_data(json::parse(R"({"Error Message":"Limit reached"})")),
                 StatementTableError);
    EXPECT_TRUE(app->output_frame->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(grid()->count(), 0);
    // The empty area keeps asking for its full size, so the window doesn't shrink when there are
    // no tables.
    EXPECT_EQ(app->output_frame->sizeHint(), QSize(950, 800));

    // The other kinds still fill their rows.
    app->display_balance_sheet_data(balance);
    app->display_key_metrics_data(metrics);
    app->display_ratios_data(ratios);
    const auto tables = placed();
    ASSERT_EQ(tables.size(), 3u);
    // Rows go by kind, not by the next free place: row 0 stays empty and the balance sheet is
    // still in row 1.
    EXPECT_EQ(tables[0].row, 1);
    EXPECT_EQ(tables[1].row, 2);
    EXPECT_EQ(tables[2].row, 3);
}

TEST_F(Tables, OtherKindsPlaceNothingForAnAnswerTheyCannotShow) {
    make_app();
    pull_all();
    // Comparing the widget pointers themselves shows that nothing was added, removed or replaced,
    // which a count alone could miss.
    const auto before = app->output_frame->findChildren<QWidget*>();
    EXPECT_THROW(app->display_balance_sheet_data(json::parse("[1,2]")), StatementTableError);
    EXPECT_THROW(app->display_key_metrics_data(json::parse(R"({"a":1})")), StatementTableError);
    EXPECT_THROW(app->display_ratios_data(json::parse("\"text\"")), StatementTableError);
    EXPECT_EQ(app->output_frame->findChildren<QWidget*>(), before);
    EXPECT_EQ(placed().size(), 4u);
}

// A later pull whose income statement failed: its tables take the places of
// the earlier ones, which are gone, where and as large as those were drawn.
TEST_F(Tables, NewerTablesTakeThePlacesOfTheOlderOnes) {
    make_app();
    app->root->show();
    pull_all();
    app->output_frame->layout()->activate();
    const auto older = placed();
    ASSERT_EQ(older.size(), 4u);
    std::vector<QPointer<QTableView>> covered;
    std::vector<QRect> drawn;
    for (const auto& table : older) {
        covered.emplace_back(table.view);
        drawn.push_back(table.view->geometry());
    }

    // One year against the three before: smaller tables than those they cover.
    const json newer = json::parse(R"([{"date":"2024-09-28","cash":1}])");
    app->display_balance_sheet_data(newer);
    app->display_key_metrics_data(newer);
    app->display_ratios_data(newer);
    app->output_frame->layout()->activate();

    const auto tables = placed();
    ASSERT_EQ(tables.size(), 4u);
    EXPECT_EQ(tables[0].view, older[0].view) << "the income statement stays";
    EXPECT_EQ(app->output_frame->findChildren<QTableView*>().size(), 4);
    for (int row = 1; row <= 3; ++row) {
        const auto index = static_cast<std::size_t>(row);
        EXPECT_TRUE(covered[index].isNull()) << "row " << row;
        const auto& table = tables[index];
        EXPECT_EQ(table.row, row);
        EXPECT_EQ(texts_of(table.view)[0][1], QStringLiteral("2024-09-28"));
        EXPECT_EQ(table.view->geometry(), drawn[index]) << "row " << row;
        auto* hit = app->output_frame->childAt(table.view->geometry().center());
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit == table.view || table.view->isAncestorOf(hit)) << "row " << row;
    }

    // The next income statement empties the area, the room of covered tables too.
    app->display_financial_data(newer);
    EXPECT_EQ(grid()->count(), 1);
    EXPECT_EQ(placed().size(), 1u);
}

TEST_F(Tables, ShowTextsThatAreNotValidUtf8) {
    make_app();
    json record;
    record["date"] = std::string("20\xFF", 3);
    // The explicit lengths matter: built from the literal alone, the name would end at its zero
    // byte as "na".
    record[std::string("na\0me", 5)] = std::string("\xC3", 1);
    app->display_ratios_data(json::array({record}));
    const auto tables = placed();
    ASSERT_EQ(tables.size(), 1u);
    const QString fffd(QChar(0xFFFD));
    // Each byte that can't be shown, the stray 0xFF, the lone lead byte 0xC3 and the zero byte,
    // becomes one U+FFFD, and the text around it stays.
    EXPECT_EQ(texts_of(tables[0].view),
              (Texts{{QStringLiteral("Ratios"), QStringLiteral("20") + fffd},
                     {QStringLiteral("date"), QStringLiteral("20") + fffd},
                     {QStringLiteral("na") + fffd + QStringLiteral("me"), fffd}}));
}

}  // namespace
}  // namespace sorvelle::testing
