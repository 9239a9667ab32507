#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "app/financial_analysis_app.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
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
        auto& a = make_app(service.base_url(), service.ca_file());
        a.api_key = "wait-key";
        a.root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(a.root.get()));
        add_and_select(a, "AAPL");
        return a;
    }

    // Runs `act` once, from the events of the first request's wait.
    void during_first_request(const std::function<void()>& act) {
        auto* poll = new QTimer(app->root.get());
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, act] {
            if (!service.requests().empty()) {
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

TEST_F(PullWait, AClickDuringAPullActsOnlyAfterIt) {
    auto& a = start(300ms);
    QStringList entries_after_click;
    during_first_request([&] {
        QTest::mouseClick(a.root->windowHandle(), Qt::LeftButton, {},
                          in_window(find_button(a, QStringLiteral("Remove from List"))));
        entries_after_click = list_entries(a);
    });
    QList<QStringList> entries_at_boxes;
    boxes.on_show = [&](const ShownBox&) { entries_at_boxes.append(list_entries(a)); };

    StderrCapture capture;
    pull();
    EXPECT_EQ(entries_after_click, QStringList{QStringLiteral("AAPL")});
    // Every request ran, each with its box, while the click waited.
    EXPECT_EQ(service.requests().size(), 4U);
    EXPECT_EQ(entries_at_boxes, QList<QStringList>(4, QStringList{QStringLiteral("AAPL")}));

    QCoreApplication::processEvents();
    EXPECT_TRUE(list_entries(a).isEmpty());
    EXPECT_TRUE(a.tickers.isEmpty());
    EXPECT_TRUE(capture.finish().empty()) << capture.finish();
}

TEST_F(PullWait, TypingDuringAPullReachesTheEntryAfterIt) {
    auto& a = start(300ms);
    a.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root.get()));
    a.ticker_entry->setFocus();
    QString text_after_typing = QStringLiteral("(not typed)");
    during_first_request([&] {
        for (const char key : {'m', 's', 'f', 't'}) {
            QTest::keyClick(a.root->windowHandle(), key);
        }
        text_after_typing = a.ticker_entry->text();
    });

    pull();
    EXPECT_EQ(text_after_typing, QString());
    EXPECT_EQ(a.ticker_entry->text(), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(a.ticker_entry->text(), QStringLiteral("msft"));
}

}  // namespace
}  // namespace sorvelle::testing
