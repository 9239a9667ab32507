#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/financial_analysis_app.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "support/recorded_answers.h"

namespace sorvelle::testing {
namespace {

using namespace std::chrono_literals;

// The paints in the window during one pull, each with the number of tables
// that the pull had shown by then: a paint that comes after the nth table was
// shown and before the next one is a paint for the nth table's arrival.
class PaintLog final : public QObject {
public:
    struct Paint {
        int arrivals;  // tables shown by then
        int table;     // the painted widget's table, counted from 1; 0 for none of them
        bool cells;    // the table's viewport, where its cells are drawn
        bool panel;    // the input panel itself
        std::string what;
        QRect rect;        // bounding the region painted
        std::size_t sent;  // statement requests that the service had by then
    };

    PaintLog(const FinancialAnalysisApp& app, const QWidget* panel, const FakeService& service)
        : output_frame(app.output_frame), panel(panel), service(service) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintLog() override { QCoreApplication::instance()->removeEventFilter(this); }
    PaintLog(const PaintLog&) = delete;
    PaintLog& operator=(const PaintLog&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent as a table is first shown, fully made.
        if (watched == output_frame && event->type() == QEvent::ChildPolished) {
            if (auto* table =
                    qobject_cast<QTableView*>(static_cast<QChildEvent*>(event)->child())) {
                tables.emplace_back(table);
                sent_at_arrival.push_back(statement_requests());
            }
        }
        if (!watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        // A table that comes wider than those above widens the column that
        // they share, and they must be drawn again at their new width; their
        // height never has to change.
        if (event->type() == QEvent::Resize && widget->isVisible() &&
            qobject_cast<QTableView*>(widget) != nullptr && table_of(widget) > 0) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->oldSize().width() != resize->size().width()) {
                widened.insert({arrivals(), table_of(widget)});
            }
        }
        if (event->type() == QEvent::Paint) {
            const int table = table_of(widget);
            const bool cells =
                table > 0 && widget == tables[static_cast<std::size_t>(table - 1)]->viewport();
            std::string what = widget->metaObject()->className();
            if (table > 0) {
                what = tables[static_cast<std::size_t>(table - 1)]->accessibleName().toStdString() +
                       ": " + what;
            }
            paints.push_back({arrivals(), table, cells, widget == panel, what,
                              static_cast<QPaintEvent*>(event)->region().boundingRect(),
                              statement_requests()});
        }
        return false;
    }

    int arrivals() const { return static_cast<int>(tables.size()); }

    // Requests of the current form that reached the service.
    std::size_t statement_requests() const {
        std::size_t n = 0;
        for (const auto& request : service.requests()) {
            n += request.path.starts_with("/stable/") ? 1 : 0;
        }
        return n;
    }

    // What the service had when the cells of table `table` were first painted.
    std::optional<std::size_t> sent_at_first_cell_paint(int table) const {
        for (const Paint& paint : paints) {
            if (paint.table == table && paint.cells) {
                return paint.sent;
            }
        }
        return std::nullopt;
    }

    // The pull's table that `widget` is or lies in, counted from 1; 0 for none.
    int table_of(const QWidget* widget) const {
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const QTableView* table = tables[i];
            if (table != nullptr && (widget == table || table->isAncestorOf(widget))) {
                return static_cast<int>(i) + 1;
            }
        }
        return 0;
    }

    // Paints of table `table` or of a widget in it for arrival `arrival`.
    int paints_of(int table, int arrival) const {
        int n = 0;
        for (const Paint& paint : paints) {
            n += paint.table == table && paint.arrivals == arrival ? 1 : 0;
        }
        return n;
    }

    int cell_paints_of(int table) const {
        int n = 0;
        for (const Paint& paint : paints) {
            n += paint.table == table && paint.cells ? 1 : 0;
        }
        return n;
    }

    int panel_paints() const {
        int n = 0;
        for (const Paint& paint : paints) {
            n += paint.panel ? 1 : 0;
        }
        return n;
    }

    // Whether table `table` changed its width for arrival `arrival`.
    bool widened_for(int table, int arrival) const { return widened.count({arrival, table}) > 0; }

    std::string trace() const {
        std::ostringstream out;
        for (const Paint& paint : paints) {
            out << "after table " << paint.arrivals << ": " << paint.what << " " << paint.rect.x()
                << "," << paint.rect.y() << " " << paint.rect.width() << "x" << paint.rect.height()
                << "\n";
        }
        return out.str();
    }

    std::vector<QPointer<QTableView>> tables;  // the pull's, in the order shown
    std::vector<std::size_t> sent_at_arrival;  // what the service had as each was shown
    std::vector<Paint> paints;

private:
    const QWidget* output_frame;
    const QWidget* panel;
    const FakeService& service;
    std::set<std::pair<int, int>> widened;  // arrival, table
};

// The years that each recorded answer is repeated for, as plans with a
// longer history answer, and the time that the service takes over each.
struct PullCase {
    const char* name;
    int years;
    std::chrono::milliseconds delay;
};

void PrintTo(const PullCase& c, std::ostream* out) {
    *out << c.name;
}

// Pulls of the recorded statements of AAPL on a shown window, the first one
// into the empty output area, the next one over its tables.
class PullPaints : public AppFixture, public ::testing::WithParamInterface<PullCase> {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        const PullCase& pull = GetParam();
        serve_to_a_new_key(service, [&pull](const std::string& segment) {
            return FakeAnswer{
                200, recorded_statement_for_years(segment, pull.years), pull.delay, {}};
        });
        auto& a = make_app(service.base_url(), service.ca_file());
        a.api_key = "paint-key";
        a.root->resize(1400, 1000);
        a.root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(a.root.get()));
        add_and_select(a, "AAPL");
        panel = a.root->findChild<QWidget*>(QStringLiteral("input_frame"));
        ASSERT_NE(panel, nullptr);
    }

    void TearDown() override { app.reset(); }

    // As a press of the button, then the events that follow it, until the
    // window has painted all that the pull left it to paint.
    void pull() {
        find_button(*app, QStringLiteral("Pull Financial Data"))->click();
        QTest::qWait(100);
    }

    FakeService service;
    QWidget* panel = nullptr;
};

TEST_P(PullPaints, EachTableIsPaintedAsItArrivesAndTheTablesAboveItAreLeftAlone) {
    for (const char* which : {"the first pull", "a later pull"}) {
        SCOPED_TRACE(which);
        const PaintLog log(*app, panel, service);
        const std::size_t sent_before = log.statement_requests();
        pull();
        ASSERT_TRUE(boxes.shown.empty());
        ASSERT_EQ(log.arrivals(), 4) << log.trace();
        for (int arrival = 1; arrival <= 4; ++arrival) {
            const std::string name =
                log.tables[static_cast<std::size_t>(arrival - 1)]->accessibleName().toStdString();
            EXPECT_GE(log.paints_of(arrival, arrival), 1)
                << name << " is not painted before the next table comes\n"
                << log.trace();
            for (int above = 1; above < arrival; ++above) {
                if (!log.widened_for(above, arrival)) {
                    EXPECT_EQ(log.paints_of(above, arrival), 0)
                        << "table " << above << " is painted again for " << name << "\n"
                        << log.trace();
                }
            }
        }
        for (int table = 1; table <= 4; ++table) {
            EXPECT_LE(log.cell_paints_of(table), 2) << "table " << table << "\n" << log.trace();
        }
        // Once greyed out, once back.
        EXPECT_LE(log.panel_paints(), 2) << log.trace();
        // Where the service takes its time, a table is placed and painted
        // while the next request waits, not before that request goes out.
        if (GetParam().delay > 0ms) {
            for (int table = 1; table < 4; ++table) {
                const auto next = static_cast<std::size_t>(table) + 1;
                EXPECT_GE(log.sent_at_arrival[static_cast<std::size_t>(table - 1)] - sent_before,
                          next)
                    << "table " << table << " placed before the next request went out";
                const auto sent = log.sent_at_first_cell_paint(table);
                ASSERT_TRUE(sent.has_value()) << "table " << table;
                EXPECT_GE(*sent - sent_before, next)
                    << "table " << table << " painted before the next request went out";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RecordedAnswers, PullPaints,
                         ::testing::Values(PullCase{"OneYearAtOnce", 1, 0ms},
                                           PullCase{"OneYearWithWaits", 1, 30ms},
                                           PullCase{"FiveYears", 5, 0ms},
                                           PullCase{"ThirtyFiveYears", 35, 0ms}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvelle::testing
