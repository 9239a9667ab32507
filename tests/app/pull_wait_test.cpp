#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "app/financial_analysis_app.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "support/recorded_answers.h"
#include "support/stderr_capture.h"

namespace sorvelle::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The window shown, an entry selected, and a service that takes `delay` over
// every answer.
class PullWait : public AppFixture {
protected:
    void TearDown() override { app.reset(); }

    FinancialAnalysisApp& start(std::chrono::milliseconds delay) {
        FakeAnswer answer;
        answer.body = "[]";
        answer.delay = delay;
        service.answer_others(answer);
        return show_window({1400, 1000});
    }

    // The window at `size`, against the service as it stands.
    FinancialAnalysisApp& show_window(QSize size) {
        auto& a = make_app(service.base_url(), service.ca_file());
        a.api_key = "wait-key";
        a.root->resize(size);
        a.root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(a.root.get()));
        add_and_select(a, "AAPL");
        return a;
    }

    // Runs `act` once, from the events of the first request's wait.
    void during_first_request(const std::function<void()>& act) { during_request(1, act); }

    // Runs `act` once, from the events of the wait of request `n`, counted from 1.
    void during_request(std::size_t n, const std::function<void()>& act) {
        auto* poll = new QTimer(app->root.get());
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, n, act] {
            if (service.requests().size() >= n) {
                poll->stop();
                act();
            }
        });
        poll->start(10);
    }

    // As a press of the button would, but leaving the keyboard focus where it is.
    void pull() { find_button(*app, QStringLiteral("Pull Financial Data"))->click(); }

    // A point of a widget in its window's coordinates.
    QPoint in_window(const QWidget* widget) const {
        return widget->mapTo(app->root.get(), widget->rect().center());
    }

    FakeService service;
};

// The ways a close reaches the window: the Wayland plugin calls QWindow::close
// when the compositor asks; on X11 the window manager's message becomes a close
// event for the window; the program's own code closes the widget.
struct CloseCase {
    const char* name;
    void (*close)(FinancialAnalysisApp& app);
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class CloseDuringAPull : public PullWait, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDuringAPull, EndsItWithoutAnotherRequestOrABox) {
    auto& a = start(40s);
    during_first_request([&a] { GetParam().close(a); });

    StderrCapture capture;
    const auto pressed = Clock::now();
    pull();
    const auto took = Clock::now() - pressed;

    EXPECT_TRUE(capture.finish().empty()) << capture.finish();
    // A close that is held back lets the request run into its 30 s limit.
    EXPECT_LT(took, 10s);
    EXPECT_EQ(service.requests().size(), 1U);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(a.root->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CloseDuringAPull,
    ::testing::Values(CloseCase{"Compositor",
                                [](FinancialAnalysisApp& a) { a.root->windowHandle()->close(); }},
                      CloseCase{"WindowManager",
                                [](FinancialAnalysisApp& a) {
                                    QCoreApplication::postEvent(a.root->windowHandle(),
                                                                new QCloseEvent);
                                }},
                      CloseCase{"Program", [](FinancialAnalysisApp& a) { a.root->close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the platform lets a close through while a box is open.
TEST_F(PullWait, ACloseWhileABoxIsOpenEndsThePullBeforeItsNextRequest) {
    auto& a = start(0ms);
    boxes.on_show = [&a](const ShownBox&) { a.root->windowHandle()->close(); };

    StderrCapture capture;
    pull();
    EXPECT_TRUE(capture.finish().empty()) << capture.finish();
    EXPECT_EQ(service.requests().size(), 1U);
    EXPECT_EQ(boxes.shown.size(), 1U);
    EXPECT_FALSE(a.root->isVisible());
}

// One press, one pull: clicks during a pull neither act then nor afterwards.
TEST_F(PullWait, ClicksDuringAPullAreDiscarded) {
    auto& a = start(300ms);
    during_first_request([&] {
        for (const char* label :
             {"Remove from List", "Pull Financial Data", "Pull Financial Data"}) {
            QTest::mouseClick(a.root->windowHandle(), Qt::LeftButton, {},
                              in_window(find_button(a, QString::fromUtf8(label))));
        }
    });

    StderrCapture capture;
    pull();
    QTest::qWait(200);
    EXPECT_EQ(service.requests().size(), 4U);
    EXPECT_EQ(boxes.shown.size(), 4U);
    EXPECT_EQ(list_entries(a), QStringList{QStringLiteral("AAPL")});
    EXPECT_EQ(a.tickers, QStringList{QStringLiteral("AAPL")});

    // From then on the window takes input as usual.
    QTest::mouseClick(a.root->windowHandle(), Qt::LeftButton, {},
                      in_window(find_button(a, QStringLiteral("Remove from List"))));
    EXPECT_TRUE(list_entries(a).isEmpty());
    EXPECT_TRUE(capture.finish().empty()) << capture.finish();
}

TEST_F(PullWait, TypingDuringAPullIsDiscarded) {
    auto& a = start(300ms);
    a.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root.get()));
    a.ticker_entry->setText(QStringLiteral("ib"));
    a.ticker_entry->setFocus();
    during_first_request([&] {
        for (const char key : {'m', 's', 'f', 't'}) {
            QTest::keyClick(a.root->windowHandle(), key);
        }
    });

    pull();
    QTest::qWait(200);
    EXPECT_EQ(a.ticker_entry->text(), QStringLiteral("ib"));

    QTest::keyClick(a.root->windowHandle(), 'm');
    EXPECT_EQ(a.ticker_entry->text(), QStringLiteral("ibm"));
}

class TableHeights : public PullWait {
protected:
    // The recorded statements of AAPL; the balance sheet's comes after `delay`.
    FinancialAnalysisApp& start_with_recorded_answers(QSize window,
                                                      std::chrono::milliseconds delay) {
        serve_recorded_statements_to_an_older_key(service, [delay](const std::string& segment) {
            return segment == "balance-sheet-statement" ? delay : 0ms;
        });
        return show_window(window);
    }

    QList<QTableView*> tables() const { return app->output_frame->findChildren<QTableView*>(); }
};

TEST_F(TableHeights, AStatementTableIsAsTallAloneAsAmongTheOthers) {
    start_with_recorded_answers({1400, 1000}, 2s);
    int alone = -1;
    during_request(2, [&] {
        QCoreApplication::processEvents();
        ASSERT_EQ(tables().size(), 1);
        alone = tables().front()->height();
    });
    pull();
    QCoreApplication::processEvents();

    ASSERT_EQ(tables().size(), 4);
    EXPECT_TRUE(boxes.shown.empty());
    for (const QTableView* table : tables()) {
        EXPECT_EQ(table->height(), alone) << table->accessibleName().toStdString();
    }
    // The heading and ten rows, as a table view shows by default.
    const QTableView* income = tables().front();
    EXPECT_GE(income->viewport()->height(), 10 * income->rowHeight(0));
    EXPECT_LT(income->viewport()->height(), 11 * income->rowHeight(0));
}

// A window manager fits the window to a laptop's screen: the four tables
// share the height, each with its heading and its first rows in sight.
TEST_F(TableHeights, OnASmallScreenEveryTableShowsItsHeadingAndFirstRows) {
    auto& a = start_with_recorded_answers({1280, 720}, 0ms);
    pull();
    QCoreApplication::processEvents();

    ASSERT_EQ(tables().size(), 4);
    ASSERT_EQ(a.root->height(), 720);
    for (const QTableView* table : tables()) {
        SCOPED_TRACE(table->accessibleName().toStdString());
        const QRect in_root(table->mapTo(a.root.get(), QPoint(0, 0)), table->size());
        EXPECT_TRUE(a.root->rect().contains(in_root));
        EXPECT_GT(table->horizontalHeader()->height(), 0);
        EXPECT_GE(table->viewport()->height(), 2 * table->rowHeight(0));
    }
}

}  // namespace
}  // namespace sorvelle::testing
