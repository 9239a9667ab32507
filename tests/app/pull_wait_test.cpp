#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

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

// What an input method commits: it sends the text to the widget it types
// into, which takes it even while disabled.
void commit_text(QWidget* widget, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(widget, &commit);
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
        commit_text(a.ticker_entry, QStringLiteral("nvda"));
    });

    pull();
    QTest::qWait(200);
    EXPECT_EQ(a.ticker_entry->text(), QStringLiteral("ib"));

    QTest::keyClick(a.root->windowHandle(), 'm');
    EXPECT_EQ(a.ticker_entry->text(), QStringLiteral("ibm"));
    commit_text(a.ticker_entry, QStringLiteral("x"));
    EXPECT_EQ(a.ticker_entry->text(), QStringLiteral("ibmx"));
}

// What the program wrote to standard error: its lines begin with its name;
// the offscreen platform's notes of what it can't do are not among them.
bool wrote_nothing_of_its_own(const std::string& written) {
    return written.find("sorvelle") == std::string::npos;
}

// What a screen reader or an automation tool does through the accessibility
// interface: no event reaches the window for any of it.
void press_accessibly(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

void set_text_accessibly(QWidget* entry, const QString& text) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(entry);
    ASSERT_NE(accessible, nullptr);
    accessible->setText(QAccessible::Value, text);
}

void select_row_accessibly(QWidget* list, int row) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->tableInterface(), nullptr);
    accessible->tableInterface()->selectRow(row);
}

class AccessiblePresses : public PullWait {
protected:
    FinancialAnalysisApp& start_recorded(std::chrono::milliseconds delay) {
        serve_recorded_statements_to_an_older_key(service,
                                                  [delay](const std::string&) { return delay; });
        auto& a = show_window({1400, 1000});
        add_and_select(a, "MSFT");
        a.ticker_listbox->setCurrentRow(0);
        return a;
    }

    QPushButton* button(const char* label) const {
        return find_button(*app, QString::fromUtf8(label));
    }

    int tables() const {
        return static_cast<int>(
            app->output_frame->findChildren<QTableView*>(Qt::FindDirectChildrenOnly).size());
    }

    // Until the busy cursor has gone and nothing more comes.
    void settle() { QTest::qWait(300); }
};

TEST_F(AccessiblePresses, DoNothingDuringAPull) {
    auto& a = start_recorded(2s);
    a.ticker_entry->setText(QStringLiteral("ib"));
    a.api_key_entry->setText(QStringLiteral("typed-key"));
    during_first_request([&] {
        press_accessibly(button("Pull Financial Data"));
        press_accessibly(button("Remove from List"));
        press_accessibly(button("Add Ticker to List"));
        press_accessibly(button("Save API Key"));
        press_accessibly(button("S&P 500"));
        button("Pull Financial Data")->click();
        button("Remove from List")->click();
        set_text_accessibly(a.ticker_entry, QStringLiteral("nvda"));
        set_text_accessibly(a.api_key_entry, QStringLiteral("other"));
        select_row_accessibly(a.ticker_listbox, 1);
        // Past a press's animation, which ends in the click itself.
        QTest::qWait(300);
    });

    StderrCapture capture;
    pull();
    settle();
    EXPECT_TRUE(wrote_nothing_of_its_own(capture.finish())) << capture.finish();
    EXPECT_EQ(service.requests().size(), 4U);
    EXPECT_EQ(tables(), 4);
    EXPECT_TRUE(boxes.shown.empty());
    const QStringList listed{QStringLiteral("AAPL"), QStringLiteral("MSFT")};
    EXPECT_EQ(list_entries(a), listed);
    EXPECT_EQ(a.tickers, listed);
    // The pull asks for what was selected when it was pressed, with the key
    // in force; what was set meanwhile stays where it was set.
    for (const auto& request : service.requests()) {
        EXPECT_TRUE(request.path.ends_with("/AAPL")) << request.path;
        EXPECT_EQ(request.param("apikey"), "wait-key");
    }
    ASSERT_EQ(a.ticker_listbox->selectedItems().size(), 1);
    EXPECT_EQ(a.ticker_listbox->selectedItems().front()->text(), QStringLiteral("MSFT"));
    EXPECT_EQ(a.ticker_entry->text(), QStringLiteral("nvda"));
    EXPECT_EQ(a.api_key_entry->text(), QStringLiteral("other"));
    EXPECT_EQ(a.api_key, "wait-key");
    for (const char* label : {"Pull Financial Data", "Remove from List", "Add Ticker to List"}) {
        EXPECT_TRUE(button(label)->isEnabled()) << label;
    }
}

// A press through the accessibility interface is a short animation that ends
// in the click. One begun on "Remove from List" just before a press of "Pull
// Financial Data" ends during the pull, on a disabled button, and does nothing.
TEST_F(AccessiblePresses, APressBegunJustBeforeAPullDoesNothingDuringIt) {
    auto& a = start_recorded(1s);
    press_accessibly(button("Pull Financial Data"));
    QTest::qWait(30);
    press_accessibly(button("Remove from List"));
    QTRY_COMPARE(service.requests().size(), 4U);
    settle();
    EXPECT_EQ(tables(), 4);
    EXPECT_TRUE(boxes.shown.empty());
    const QStringList listed{QStringLiteral("AAPL"), QStringLiteral("MSFT")};
    EXPECT_EQ(list_entries(a), listed);
    EXPECT_EQ(a.tickers, listed);
    EXPECT_FALSE(button("Remove from List")->isDown());
    for (const auto& request : service.requests()) {
        EXPECT_TRUE(request.path.ends_with("/AAPL")) << request.path;
    }
}

// A key pressed during a pull and held past its end: its repeats and its
// release after the end type and press nothing; its next press acts. The
// keys here carry no scan code, as synthetic ones.
struct HeldKey {
    const char* name;
    Qt::Key key;
    const char* text;
    bool on_add_button;  // else in the ticker entry
    // Pressed just before it and let go during the pull, as in fast typing.
    Qt::Key let_go_before = Qt::Key_unknown;
};

void PrintTo(const HeldKey& k, std::ostream* out) {
    *out << k.name;
}

class KeyHeldAcrossAPullsEnd : public AccessiblePresses,
                               public ::testing::WithParamInterface<HeldKey> {};

TEST_P(KeyHeldAcrossAPullsEnd, DoesNothingUntilPressedAgain) {
    const HeldKey& held = GetParam();
    auto& a = start_recorded(300ms);
    a.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root.get()));
    a.ticker_entry->setText(QStringLiteral("ib"));
    QWidget* target = held.on_add_button ? static_cast<QWidget*>(button("Add Ticker to List"))
                                         : static_cast<QWidget*>(a.ticker_entry);
    target->setFocus(Qt::OtherFocusReason);
    QWindow* window = a.root->windowHandle();
    const QString text = QString::fromLatin1(held.text);
    const auto key = [&](bool press, bool repeat) {
        QTest::simulateEvent(window, press, held.key, Qt::NoModifier, text, repeat);
    };
    during_first_request([&] {
        if (held.let_go_before == Qt::Key_unknown) {
            key(true, false);
            return;
        }
        const QString before(QLatin1Char(QTest::keyToAscii(held.let_go_before)));
        QTest::simulateEvent(window, true, held.let_go_before, Qt::NoModifier, before, false);
        key(true, false);
        QTest::simulateEvent(window, false, held.let_go_before, Qt::NoModifier, before, false);
    });

    pull();
    ASSERT_EQ(service.requests().size(), 4U);
    ASSERT_EQ(QApplication::focusWidget(), target);
    for (int i = 0; i < 3; ++i) {
        key(false, true);
        key(true, true);
    }
    key(false, false);
    settle();
    const QStringList listed{QStringLiteral("AAPL"), QStringLiteral("MSFT")};
    EXPECT_EQ(a.ticker_entry->text(), QStringLiteral("ib"));
    EXPECT_EQ(list_entries(a), listed);
    EXPECT_TRUE(boxes.shown.empty());

    key(true, false);
    key(false, false);
    if (held.on_add_button) {
        EXPECT_EQ(list_entries(a), listed + QStringList{QStringLiteral("IB")});
    } else {
        EXPECT_EQ(a.ticker_entry->text(), QStringLiteral("ib") + text);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyHeldAcrossAPullsEnd,
                         ::testing::Values(HeldKey{"LetterInTheEntry", Qt::Key_A, "a", false},
                                           HeldKey{"SpaceOnAButton", Qt::Key_Space, " ", true},
                                           HeldKey{"LetterAfterAnother", Qt::Key_B, "b", false,
                                                   Qt::Key_A}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccessiblePresses, WorkAsClicksBetweenPulls) {
    auto& a = start_recorded(0ms);
    set_text_accessibly(a.ticker_entry, QStringLiteral("nvda"));
    press_accessibly(button("Add Ticker to List"));
    const QStringList three{QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("NVDA")};
    QTRY_COMPARE(list_entries(a), three);
    EXPECT_TRUE(a.ticker_entry->text().isEmpty());

    select_row_accessibly(a.ticker_listbox, 1);
    press_accessibly(button("Remove from List"));
    const QStringList two{QStringLiteral("AAPL"), QStringLiteral("NVDA")};
    QTRY_COMPARE(list_entries(a), two);
    EXPECT_EQ(a.tickers, two);

    select_row_accessibly(a.ticker_listbox, 1);
    press_accessibly(button("Pull Financial Data"));
    QTRY_COMPARE(service.requests().size(), 4U);
    QTRY_COMPARE(tables(), 4);
    for (const auto& request : service.requests()) {
        EXPECT_TRUE(request.path.ends_with("/NVDA")) << request.path;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// Tab walks the controls as they read, row by row and left to right, then
// the tables, and comes round again; Shift+Tab walks back. Space on a focused
// button presses it.
TEST_F(AccessiblePresses, TabWalksTheWindowInReadingOrder) {
    auto& a = start_recorded(0ms);
    a.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root.get()));
    // Presses `key` once for each widget of `order`, starting on its first.
    const auto walk = [](const QList<QWidget*>& order, Qt::Key key) {
        order.front()->setFocus(Qt::OtherFocusReason);
        QList<QWidget*> visited;
        for (qsizetype i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), key,
                            key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            visited.append(QApplication::focusWidget());
        }
        return visited;
    };
    // Where each press of a walk round `order` lands: the next, and the first last.
    const auto one_round = [](QList<QWidget*> order) {
        order.append(order.takeFirst());
        return order;
    };
    const QList<QWidget*> panel{button("S&P 500"),
                                a.ticker_entry,
                                button("Add Ticker to List"),
                                a.ticker_listbox,
                                button("Remove from List"),
                                button("Pull Financial Data"),
                                a.api_key_entry,
                                button("Save API Key")};

    // Before a pull the panel is all there is.
    EXPECT_EQ(walk(panel, Qt::Key_Tab), one_round(panel));

    // After one, the four tables follow, top to bottom.
    button("Pull Financial Data")->setFocus();
    QTest::keyClick(button("Pull Financial Data"), Qt::Key_Space);
    QTRY_COMPARE(tables(), 4);
    settle();
    EXPECT_EQ(service.requests().size(), 4U);
    EXPECT_EQ(QApplication::focusWidget(), button("Pull Financial Data"));
    QList<QWidget*> shown = panel;
    QList<QWidget*> table_views;
    for (auto* view : a.output_frame->findChildren<QTableView*>(Qt::FindDirectChildrenOnly)) {
        table_views.append(view);
    }
    std::sort(table_views.begin(), table_views.end(),
              [](QWidget* x, QWidget* y) { return x->y() < y->y(); });
    shown.append(table_views);
    EXPECT_EQ(walk(shown, Qt::Key_Tab), one_round(shown));

    const QList<QWidget*> back(shown.rbegin(), shown.rend());
    EXPECT_EQ(walk(back, Qt::Key_Backtab), one_round(back));
}

// The keyboard focus is where it was once the pull is over, though the panel
// gave it up meanwhile.
TEST_F(AccessiblePresses, TheFocusComesBackAfterAPull) {
    auto& a = start_recorded(300ms);
    a.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root.get()));
    a.ticker_listbox->setFocus();
    bool panel_disabled = false;
    during_first_request([&] {
        panel_disabled = !button("Pull Financial Data")->isEnabled() &&
                         !a.ticker_entry->isEnabled() && !a.ticker_listbox->isEnabled();
    });
    pull();
    settle();
    EXPECT_TRUE(panel_disabled);
    EXPECT_EQ(QApplication::focusWidget(), a.ticker_listbox);
}

// A close that the window system delivers while the program is busy, between
// the press and the first request, ends the pull before anything is asked for.
TEST_F(PullWait, ACloseBeforeARequestGoesOutSendsNone) {
    service.answer_others({200, "[]", {}, {}});
    auto& a = show_window({1400, 1000});

    // Posted as the panel greys, as a window manager's close comes in while
    // the program is busy.
    struct CloseOnGreying : QObject {
        QWidget* root = nullptr;
        bool posted = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::EnabledChange && !posted) {
                posted = true;
                QCoreApplication::postEvent(root->windowHandle(), new QCloseEvent);
            }
            return false;
        }
    } closer;
    closer.root = a.root.get();
    a.ticker_entry->installEventFilter(&closer);

    StderrCapture capture;
    pull();
    a.ticker_entry->removeEventFilter(&closer);
    EXPECT_TRUE(wrote_nothing_of_its_own(capture.finish())) << capture.finish();
    EXPECT_TRUE(closer.posted);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(a.root->isVisible());
}

// A request that fails at once, before its wait has run, comes after the
// table of the answer before it: the table is there while its box is open.
TEST_F(PullWait, ATableIsShownBeforeTheNextRequestsFailure) {
    service.answer_under("/api/v3/income-statement",
                         {200, recorded_statement("income-statement"), {}, {}});
    // Sent on to a port of 127.0.0.1 where nothing listens.
    service.answer_under("/api/v3/balance-sheet-statement",
                         {302, "", {}, {{"Location", "https://127.0.0.1:1/"}}});
    service.answer_others({200, "[]", {}, {}});
    auto& a = show_window({1400, 1000});
    std::vector<std::string> tables_at_box;
    boxes.on_show = [&](const ShownBox& box) {
        if (box.kind != BoxKind::error) {
            return;
        }
        for (const QTableView* table : a.output_frame->findChildren<QTableView*>()) {
            if (table->isVisible()) {
                tables_at_box.push_back(table->accessibleName().toStdString());
            }
        }
    };

    pull();
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.front().kind, BoxKind::error);
    EXPECT_TRUE(boxes.shown.front().informative == QStringLiteral("Balance sheet of AAPL."))
        << boxes.shown.front().informative.toStdString();
    EXPECT_EQ(tables_at_box, std::vector<std::string>{"Income statement"});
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
