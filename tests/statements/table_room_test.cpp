#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "app/financial_analysis_app.h"
#include "statements/statement_kinds.h"
#include "statements/statement_table_view.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "support/recorded_answers.h"
#include "support/shown_text.h"

namespace sorvelle::testing {
namespace {

using json = nlohmann::ordered_json;

bool is_address(const QString& text) {
    return text.startsWith(QLatin1String("https://"));
}

// The recorded record of a kind once for each year from 2024 back. Keys issued
// before September 2025 are served on the older address form, whose income
// statements and balance sheets also carry filing addresses of 80 to 100
// characters in "link" and "finalLink".
std::string years_of(const std::string& segment, int years, bool older_form) {
    const json recorded = json::parse(recorded_statement(segment));
    const bool with_addresses =
        older_form && (segment == "income-statement" || segment == "balance-sheet-statement");
    json answer = json::array();
    for (int year = 2024; year > 2024 - years; --year) {
        const std::string y = std::to_string(year);
        const std::string accession = "0000320193" + y.substr(2) + "000123";
        json record = recorded.at(0);
        record["date"] = y + "-09-28";
        if (record.contains("fiscalYear")) {
            record["fiscalYear"] = y;
        }
        if (with_addresses) {
            record["link"] = "https://filings.example/Archives/edgar/data/320193/" + accession +
                             "/0000320193-" + y.substr(2) + "-000123-index.htm";
            record["finalLink"] = "https://filings.example/Archives/edgar/data/320193/" +
                                  accession + "/aapl-" + y + "0928.htm";
        }
        answer.push_back(std::move(record));
    }
    return answer.dump();
}

struct Room {
    const char* name;
    bool older_form;
    int years;
    const char* family;
};

void PrintTo(const Room& room, std::ostream* out) {
    *out << room.name;
}

// A pull of AAPL in the window at its default size and font, the font's
// family aside.
class TableRoom : public AppFixture, public ::testing::WithParamInterface<Room> {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        QFont font = QApplication::font();
        font.setFamilies({QString::fromUtf8(GetParam().family)});
        QApplication::setFont(font);
    }
    void TearDown() override {
        app.reset();
        QApplication::setFont(original);
    }

    std::vector<StatementTableView*> pull() {
        const Room& room = GetParam();
        if (room.older_form) {
            for (const auto& kind : statement_kinds) {
                service.answer(std::string("/api/v3/") + kind.path_segment + "/AAPL",
                               {200, years_of(kind.path_segment, room.years, true), {}, {}});
            }
        } else {
            serve_to_a_new_key(service, [&](const std::string& segment) {
                return FakeAnswer{200, years_of(segment, room.years, false), {}, {}};
            });
        }
        auto& a = make_app(service.base_url(), service.ca_file());
        a.api_key = "issued-in-2024-0123456789";
        add_and_select(a, "AAPL - Apple Inc.");
        a.root->show();
        QCoreApplication::processEvents();
        click(a, "Pull Financial Data");
        QCoreApplication::processEvents();
        std::vector<StatementTableView*> views;
        for (auto* child : a.output_frame->children()) {
            if (auto* view = qobject_cast<StatementTableView*>(child)) {
                views.push_back(view);
            }
        }
        return views;
    }

    const QFont original = QApplication::font();
    FakeService service;
};

// Every period in sight shows its numbers, dates and times whole, the newest
// first; where more periods follow, the view shows that it goes on.
TEST_P(TableRoom, PeriodsInSightShowTheirNumbersWhole) {
    const Room& room = GetParam();
    const auto views = pull();
    ASSERT_TRUE(boxes.shown.empty());
    ASSERT_EQ(views.size(), 4u);
    ASSERT_EQ(app->root->size(), QSize(1400, 1000));
    const QWidget* output = app->output_frame;
    ASSERT_LE(output->x() + output->width(), app->root->width());

    int addresses = 0;
    for (const auto* view : views) {
        const std::string table = view->accessibleName().toStdString();
        ASSERT_EQ(QFontInfo(view->font()).family(), QString::fromUtf8(room.family));
        const auto* model = view->model();
        ASSERT_EQ(model->columnCount(), room.years + 1);
        const int room_in_sight = view->viewport()->width();
        ASSERT_LE(view->viewport()->mapTo(output, QPoint(room_in_sight, 0)).x(), output->width());
        const auto right_edge = [&](int column) {
            return view->columnViewportPosition(column) + view->columnWidth(column);
        };
        int in_sight = 0;
        while (in_sight < room.years && right_edge(in_sight + 1) <= room_in_sight) {
            ++in_sight;
        }
        if (room.years == 5) {
            EXPECT_EQ(in_sight, 5) << table;
        } else {
            EXPECT_GE(in_sight, 4) << table;
            EXPECT_GE(room_in_sight - right_edge(in_sight), next_period_in_sight) << table;
        }
        // The newest period comes first, right after the field names.
        EXPECT_EQ(view->columnViewportPosition(0), 0) << table;
        EXPECT_EQ(view->columnViewportPosition(1), view->columnWidth(0)) << table;
        EXPECT_TRUE(
            model->headerData(1, Qt::Horizontal).toString().startsWith(QLatin1String("2024")))
            << table;

        for (int column = 0; column <= in_sight; ++column) {
            EXPECT_TRUE(heading_shows_whole(*view, column)) << table << ": heading " << column;
            EXPECT_EQ(heading_tooltip(*view, column), QString()) << table << ": " << column;
            for (int row = 0; row < model->rowCount(); ++row) {
                const auto index = model->index(row, column);
                const QString text = index.data().toString();
                const bool whole = cell_shows_whole(*view, row, column);
                EXPECT_EQ(cell_tooltip(*view, row, column), whole ? QString() : text)
                    << text.toStdString();
                if (column > 0 && is_address(text)) {
                    EXPECT_FALSE(whole) << table << ": " << text.toStdString();
                    addresses += 1;
                } else if (column > 0) {
                    EXPECT_TRUE(whole) << table << ": " << text.toStdString();
                }
            }
        }
        // The field names give up room only to bring every period whole into sight.
        if (view->columnWidth(0) < 200) {
            EXPECT_EQ(in_sight, room.years) << table;
        }
    }
    if (room.years == 5) {
        // "link" and "finalLink" of five years in two tables.
        EXPECT_EQ(addresses, room.older_form ? 20 : 0);
    }
}

const Room rooms[] = {
    {"OlderFormFiveYearsLiberationSans", true, 5, "Liberation Sans"},
    {"CurrentFormFiveYearsLiberationSans", false, 5, "Liberation Sans"},
    // DejaVu Sans widens the input panel: five years of market values, which
    // key metrics hold in ten rows, leave the field names less than 100
    // pixels beside them.
    {"OlderFormFiveYearsDejaVuSans", true, 5, "DejaVu Sans"},
    {"CurrentFormFiveYearsDejaVuSans", false, 5, "DejaVu Sans"},
    {"OlderFormTwelveYearsLiberationSans", true, 12, "Liberation Sans"},
    {"CurrentFormTwelveYearsLiberationSans", false, 12, "Liberation Sans"},
    {"OlderFormTwelveYearsDejaVuSans", true, 12, "DejaVu Sans"},
    {"CurrentFormTwelveYearsDejaVuSans", false, 12, "DejaVu Sans"},
    // The whole history that the service's larger plans answer with.
    {"OlderFormThirtyFiveYearsLiberationSans", true, 35, "Liberation Sans"},
    {"CurrentFormThirtyFiveYearsLiberationSans", false, 35, "Liberation Sans"},
    {"OlderFormThirtyFiveYearsDejaVuSans", true, 35, "DejaVu Sans"},
    {"CurrentFormThirtyFiveYearsDejaVuSans", false, 35, "DejaVu Sans"},
};

INSTANTIATE_TEST_SUITE_P(Answers, TableRoom, ::testing::ValuesIn(rooms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvelle::testing
