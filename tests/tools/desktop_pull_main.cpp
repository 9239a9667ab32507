// Runs the window on a desktop, presses "Pull Financial Data" and, while the
// first request waits on the fake service, acts as the user would from
// outside the program; then judges what the program did:
//   sorvelle_desktop_pull x11-close   On X11, closes the window the way a window
//       manager does: a WM_DELETE_WINDOW client message sent from an X
//       connection of its own, while no answer comes in time. Passes if the
//       event loop ends with status 0 soon after, the service saw that one
//       request and no box was shown.
//   sorvelle_desktop_pull wayland     The same on Wayland, where the compositor's
//       close (xdg_toplevel.close) makes Qt's shell plugin call QWindow::close
//       from the event loop; the tool makes that call there, as no headless
//       compositor can be made to send the close.
//   sorvelle_desktop_pull x11-input   On X11, types into the ticker entry and
//       presses "Pull Financial Data" twice more through the X server
//       (xdotool) while the first of four slow answers waits. Passes if the
//       service saw four requests, four tables and no box were shown, the
//       entry is as it was before the typing, and a press after the pull
//       starts a new pull.
//   sorvelle_desktop_pull x11-late-click   On X11, clicks "Pull Financial
//       Data" through the X server's test extension while the last of four
//       forty-year answers is laid out, and notes whether the server had the
//       click before the pull ended; once one did, clicks it again the moment
//       a pull's panel takes input again. Passes if a click made before the
//       end started no second pull and one made after it started exactly one;
//       fails if in twenty pulls no click came before an end.
//   sorvelle_desktop_pull x11-click-after-box   On X11, with the program's
//       real boxes: the first answer is refused after two seconds; the mouse
//       button goes down on the window while it waits and up once the box is
//       open; the box is closed, and the moment the panel takes input again
//       "Add Ticker to List" is clicked. Passes if the ticker was added once
//       and the button is drawn as before the pull.
//   sorvelle_desktop_pull x11-space-after-box   The same with Space held
//       down instead of the button (the server repeating no key), and Space
//       pressed on the focused "Add Ticker to List" after the pull.
//   sorvelle_desktop_pull x11-key-held   On X11, holds a letter down in the
//       ticker entry from the wait for the first answer to a second after
//       the pull's end, while the X server repeats it. Passes if it typed
//       nothing and a press of it afterwards typed it once.
//   sorvelle_desktop_pull x11-shift-let-go   The same with "1" and Shift
//       held down, Shift let go 0.3 s after the pull's end while "1" stays
//       down and repeats as "1".
//   sorvelle_desktop_pull x11-close-near-end   On X11, the window manager's
//       close sent at many moments from the pull's last request to 1.5 s
//       after it, a window each, while the pointer moves over the panel.
//       Passes if each ended the program within a second.
//   sorvelle_desktop_pull x11-close-box   On X11, with the program's real
//       application-modal boxes: the first answer is refused, and while its
//       box is open the window manager's close goes to the main window; then
//       the box is closed by its own close button and, while the second
//       request waits, the main window is closed again. Passes if the first
//       close changed nothing (the box still open, no further request), the
//       second ended the program soon after, and two requests were sent.
//   sorvelle_desktop_pull x11-tab     On X11, after a pull, clicks a cell of
//       the income table and presses Tab, then Shift+Tab, through the X
//       server. Passes if either brings the focus back to the input panel
//       within five presses.
// Each passes only if the program wrote nothing to standard error.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/desktop_identity.h"
#include "app/financial_analysis_app.h"
#include "app/message_boxes.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "support/recorded_answers.h"
#include "support/recording_boxes.h"
#include "support/stderr_capture.h"

namespace {

using Clock = std::chrono::steady_clock;
using sorvelle::testing::FakeAnswer;
using std::chrono::milliseconds;

// Passes on a loaded machine; a close that is held back takes 30 s or more.
constexpr milliseconds close_limit{5000};

// The X server as the tool's own input and closes reach it: straight, also
// where the program's connection goes through a slow link.
const char* input_display() {
    return std::getenv("SORVELLE_TEST_INPUT_DISPLAY");
}

int fail(const char* what) {
    std::fprintf(stderr, "sorvelle_desktop_pull: %s\n", what);
    return 1;
}

// Leaves out the protocol log that WAYLAND_DEBUG asks of libwayland: its
// lines, unlike anything of the program's, begin with "[".
std::string without_protocol_log(const std::string& written) {
    if (std::getenv("WAYLAND_DEBUG") == nullptr) {
        return written;
    }
    std::string kept;
    for (std::size_t at = 0; at < written.size();) {
        const std::size_t end = std::min(written.find('\n', at), written.size() - 1) + 1;
        if (written[at] != '[') {
            kept += written.substr(at, end - at);
        }
        at = end;
    }
    return kept;
}

long long in_ms(Clock::duration duration) {
    return std::chrono::duration_cast<milliseconds>(duration).count();
}

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) {
        atom = reply->atom;
    }
    std::free(reply);
    return atom;
}

// What a window manager sends when its close button is pressed (ICCCM 4.2.8.1).
bool send_delete_window(xcb_window_t window) {
    xcb_connection_t* connection = xcb_connect(input_display(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = intern(connection, "WM_PROTOCOLS");
    message.data.data32[0] = intern(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    const auto cookie = xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                               reinterpret_cast<const char*>(&message));
    // Waits until the server has taken the request, before this connection closes.
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    const bool sent = error == nullptr && message.type != XCB_ATOM_NONE &&
                      message.data.data32[0] != XCB_ATOM_NONE;
    std::free(error);
    xcb_disconnect(connection);
    return sent;
}

// The window with an entry selected, against `service`; boxes are recorded.
struct Session {
    explicit Session(sorvelle::testing::FakeService& service)
        : app(sorvelle::testing::make_recording_app(boxes, service.base_url(), service.ca_file(),
                                                    SORVELLE_RESOURCE_DIR)) {
        app->api_key = "x11-key";
        app->root->show();
        sorvelle::testing::add_and_select(*app, "AAPL");
    }

    bool shown() const { return QTest::qWaitForWindowExposed(app->root.get(), 10000); }

    QPushButton* button(const char* label) const {
        return sorvelle::testing::find_button(*app, QString::fromUtf8(label));
    }

    sorvelle::testing::RecordingBoxes boxes;
    std::unique_ptr<sorvelle::FinancialAnalysisApp> app;
};

struct LoopRun {
    int status = 0;
    Clock::time_point ended;  // and the program's objects gone
    std::string written;      // to standard error meanwhile
};

// Runs `act` on a thread of its own once the service has seen its first
// request, presses "Pull Financial Data" and runs the event loop; `after_pull`
// runs from the loop once the pull's operation has returned.

// `loop_ended`, if given, is set once the loop has returned.
LoopRun run_pull(Session& session, sorvelle::testing::FakeService& service,
                 const std::function<void()>& act, const std::function<void()>& after_pull,
                 std::atomic<bool>* loop_ended = nullptr) {
    std::thread actor([&] {
        const auto give_up = Clock::now() + std::chrono::seconds(20);
        while (service.requests().empty() && Clock::now() < give_up) {
            std::this_thread::sleep_for(milliseconds(10));
        }
        if (!service.requests().empty()) {
            act();
        }
    });
    QPushButton* pull = session.button("Pull Financial Data");
    QTimer::singleShot(0, pull, [pull, after_pull] {
        pull->click();
        after_pull();
    });
    // Only if the program never ends the loop by itself.
    QTimer::singleShot(90000, pull, [] { QCoreApplication::exit(3); });

    LoopRun run;
    {
        sorvelle::testing::StderrCapture capture;
        run.status = QApplication::exec();
        if (loop_ended != nullptr) {
            *loop_ended = true;
        }
        session.app.reset();
        run.ended = Clock::now();
        run.written = without_protocol_log(capture.finish());
    }
    actor.join();
    return run;
}

enum class Closer { window_manager, compositor };

int close_during_pull(Closer closer) {
    // Every answer comes after the client's own time limit.
    sorvelle::testing::FakeService service;
    FakeAnswer late;
    late.body = "[]";
    late.delay = std::chrono::seconds(40);
    service.answer_others(late);
    Session session(service);
    if (!session.shown()) {
        return fail("the window was never shown");
    }
    QWidget* root = session.app->root.get();
    const auto window = static_cast<xcb_window_t>(root->winId());

    // A second after the request reached the service.
    std::atomic<bool> sent = false;
    std::optional<Clock::time_point> closed_at;
    const LoopRun run = run_pull(
        session, service,
        [&] {
            std::this_thread::sleep_for(milliseconds(1000));
            closed_at = Clock::now();
            if (closer == Closer::window_manager) {
                sent = send_delete_window(window);
            } else {
                sent = QMetaObject::invokeMethod(
                    root, [root] { root->windowHandle()->close(); }, Qt::QueuedConnection);
            }
        },
        [] {});

    if (!sent || !closed_at) {
        return fail("the close was not sent");
    }
    std::printf("program done %lld ms after the close, status %d\n", in_ms(run.ended - *closed_at),
                run.status);
    std::printf("requests seen: %zu, boxes shown: %zu\n", service.requests().size(),
                session.boxes.shown.size());
    if (!run.written.empty()) {
        std::fprintf(stderr, "written to standard error:\n%s\n", run.written.c_str());
        return fail("the program wrote to standard error");
    }
    if (run.status != 0) {
        return fail("the event loop ended with another status than 0");
    }
    if (run.ended - *closed_at > close_limit) {
        return fail("the program went on long after the close");
    }
    if (service.requests().size() != 1) {
        return fail("a request was sent after the close");
    }
    if (!session.boxes.shown.empty()) {
        std::fprintf(stderr, "box: %s\n", session.boxes.shown.front().text.toUtf8().constData());
        return fail("a box was shown");
    }
    return 0;
}

int run_command(const std::string& command) {
    return std::system(command.c_str());
}

// Clicks the middle of `widget` through the X server.
std::string click_command(const QWidget* widget, int clicks = 1) {
    const QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    // Apart by more than a double click's interval, so each is a press of its own.
    return "xdotool mousemove --window " + std::to_string(window->winId()) + " " +
           std::to_string(at.x()) + " " + std::to_string(at.y()) + " click --repeat " +
           std::to_string(clicks) + " --delay 700 1";
}

int tables_of(const sorvelle::FinancialAnalysisApp& app) {
    return static_cast<int>(
        app.output_frame->findChildren<QTableView*>(Qt::FindDirectChildrenOnly).size());
}

// Shows the session's window and makes it the one that takes the keys: the
// reason why not, or nullptr.
const char* show_active(Session& session) {
    if (!session.shown()) {
        return "the window was never shown";
    }
    session.app->root->activateWindow();
    if (!QTest::qWaitForWindowActive(session.app->root.get(), 10000)) {
        return "the window never became active";
    }
    return nullptr;
}

// The recorded statements of AAPL, each answered after `delay`.
void serve_recorded_statements(sorvelle::testing::FakeService& service, milliseconds delay) {
    sorvelle::testing::serve_recorded_statements_to_an_older_key(
        service, [delay](const std::string&) { return delay; });
}

int input_during_pull() {
    // Every answer takes two seconds, as on a slow network.
    sorvelle::testing::FakeService service;
    serve_recorded_statements(service, milliseconds(2000));
    Session session(service);
    if (const char* why = show_active(session)) {
        return fail(why);
    }
    auto& app = *session.app;
    app.ticker_entry->setText(QStringLiteral("ib"));
    app.ticker_entry->setFocus();
    QPushButton* pull = session.button("Pull Financial Data");

    std::atomic<int> typed = -1;
    std::atomic<int> clicked = -1;
    std::atomic<bool> during_first = false;
    std::size_t requests_after_first = 0;
    int tables_after_first = 0;
    QString entry_after_first;
    std::size_t requests_after_second = 0;
    int tables_after_second = 0;
    int pressed_after = -1;
    const LoopRun run = run_pull(
        session, service,
        [&] {
            std::this_thread::sleep_for(milliseconds(100));
            typed = run_command("xdotool type --delay 30 msft");
            clicked = run_command(click_command(pull, 2));
            during_first = service.requests().size() == 1;
        },
        [&] {
            requests_after_first = service.requests().size();
            tables_after_first = tables_of(app);
            // Input that would come back after the pull has had its time.
            QTimer::singleShot(1000, app.root.get(), [&] {
                entry_after_first = app.ticker_entry->text();
                pressed_after = run_command(click_command(pull));
                auto* poll = new QTimer(app.root.get());
                QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
                    // The second pull has ended when its last table stands and
                    // the busy cursor is gone.
                    if (service.requests().size() >= 8 && tables_of(app) == 4 &&
                        QApplication::overrideCursor() == nullptr) {
                        poll->stop();
                        requests_after_second = service.requests().size();
                        tables_after_second = tables_of(app);
                        app.root->close();
                    }
                });
                poll->start(50);
            });
        });

    std::printf(
        "after the first pull: %zu requests, %d tables, entry '%s'; after a press: %zu "
        "requests, %d tables; boxes: %zu\n",
        requests_after_first, tables_after_first, entry_after_first.toUtf8().constData(),
        requests_after_second, tables_after_second, session.boxes.shown.size());
    if (!run.written.empty()) {
        std::fprintf(stderr, "written to standard error:\n%s\n", run.written.c_str());
        return fail("the program wrote to standard error");
    }
    if (typed != 0 || clicked != 0 || pressed_after != 0) {
        return fail("xdotool could not type or click (Debian package xdotool)");
    }
    if (!during_first) {
        return fail("the input came after the first request; the machine is too slow for this");
    }
    if (run.status != 0) {
        return fail("the event loop ended with another status than 0");
    }
    if (!session.boxes.shown.empty()) {
        std::fprintf(stderr, "box: %s\n", session.boxes.shown.front().text.toUtf8().constData());
        return fail("a box was shown");
    }
    if (requests_after_first != 4 || tables_after_first != 4) {
        return fail("the first pull did not show its four tables after four requests");
    }
    if (entry_after_first != QStringLiteral("ib")) {
        return fail("typing during the pull reached the entry");
    }
    if (requests_after_second != 8 || tables_after_second != 4) {
        return fail("a press during the pull acted, or a press after it did not");
    }
    return 0;
}

// The X server's test extension on a connection of the tool's own, as a
// mouse and a keyboard that the program can't tell from real ones. Each call
// returns once the server has taken what it sent, so the input has been made
// by then.
class FakeInput {
public:
    FakeInput() : connection(xcb_connect(input_display(), nullptr)) {}
    ~FakeInput() { xcb_disconnect(connection); }
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    bool usable() const { return xcb_connection_has_error(connection) == 0; }

    // Puts the pointer on the middle of `widget`.
    void move_to(const QWidget* widget) {
        const QWidget* window = widget->window();
        const QPoint at = widget->mapTo(window, widget->rect().center());
        xcb_warp_pointer(connection, XCB_NONE, static_cast<xcb_window_t>(window->winId()), 0, 0, 0,
                         0, static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()));
        round_trip();
    }

    // Puts the pointer at `x`, `y` of `window`.
    void move_to_point(xcb_window_t window, int x, int y) {
        xcb_warp_pointer(connection, XCB_NONE, window, 0, 0, 0, 0, static_cast<int16_t>(x),
                         static_cast<int16_t>(y));
        round_trip();
    }

    void press_button() { fake(XCB_BUTTON_PRESS, 1); }
    void release_button() { fake(XCB_BUTTON_RELEASE, 1); }

    // Presses and releases the first button.
    void click() {
        xcb_test_fake_input(connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        fake(XCB_BUTTON_RELEASE, 1);
    }

    // The key that the keyboard map gives `keysym` without a modifier, or 0.
    std::uint8_t keycode_of(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<uint8_t>(count)),
            nullptr);
        std::uint8_t found = 0;
        if (map != nullptr) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int i = 0; i < count && found == 0; ++i) {
                if (syms[i * map->keysyms_per_keycode] == keysym) {
                    found = static_cast<std::uint8_t>(setup->min_keycode + i);
                }
            }
        }
        std::free(map);
        return found;
    }

    // Whether the server repeats a key held down, for every client.
    void set_auto_repeat(bool on) {
        const std::uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
        xcb_change_keyboard_control(connection, XCB_KB_AUTO_REPEAT_MODE, &mode);
        round_trip();
    }

    bool auto_repeats() {
        xcb_get_keyboard_control_reply_t* control = xcb_get_keyboard_control_reply(
            connection, xcb_get_keyboard_control(connection), nullptr);
        const bool on = control != nullptr && control->global_auto_repeat != 0;
        std::free(control);
        return on;
    }

    void press_key(std::uint8_t keycode) { fake(XCB_KEY_PRESS, keycode); }
    void release_key(std::uint8_t keycode) { fake(XCB_KEY_RELEASE, keycode); }

private:
    void fake(std::uint8_t type, std::uint8_t detail) {
        xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        round_trip();
    }

    void round_trip() {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    xcb_connection_t* connection;
};

// Notes when `widget` is enabled again, from the event that says so.
struct EnabledAgain : QObject {
    explicit EnabledAgain(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled()) {
            at = Clock::now();
            seen = true;
        }
        return false;
    }
    std::optional<Clock::time_point> at;
    std::atomic<bool> seen = false;
};

int late_click() {
    sorvelle::testing::FakeService service;
    for (const auto& kind : sorvelle::statement_kinds) {
        const std::string segment = kind.path_segment;
        service.answer_under(
            "/api/v3/" + segment,
            {200, sorvelle::testing::recorded_statement_for_years(segment, 40), {}, {}});
    }
    Session session(service);
    if (const char* why = show_active(session)) {
        return fail(why);
    }
    auto& app = *session.app;
    QPushButton* pull = session.button("Pull Financial Data");
    FakeInput mouse;
    if (!mouse.usable()) {
        return fail("no connection to the X server");
    }
    mouse.move_to(pull);

    // The pull ends for input when its panel takes presses again: input the
    // X server had by then belongs to the pull.
    EnabledAgain panel_back(pull);

    // The last table is being laid out once the output area takes the
    // pull's fourth table: no wait for the network is left to run events in,
    // and the click comes in while the program is busy.
    struct LastTableStarted : QObject {
        int tables = 0;  // of the pull under way
        std::atomic<bool> started = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ChildAdded &&
                static_cast<QChildEvent*>(event)->child()->isWidgetType() && ++tables == 4) {
                started = true;
            }
            return false;
        }
    } last_table;
    app.output_frame->installEventFilter(&last_table);

    // Clicks while the last table is laid out until one came before the end;
    // then one more pull, with a click the moment the panel takes input again.
    int before = 0;
    int after = 0;
    for (int round = 0; round < 20 && (before == 0 || after == 0); ++round) {
        const bool at_end = before > 0;
        panel_back.at.reset();
        panel_back.seen = false;
        const std::size_t sent_before = service.requests().size();
        last_table.tables = 0;
        last_table.started = false;
        std::atomic<bool> clicked = false;
        Clock::time_point clicked_at;
        std::thread clicker([&] {
            const auto give_up = Clock::now() + std::chrono::seconds(20);
            while (!(at_end ? panel_back.seen.load() : last_table.started.load()) &&
                   Clock::now() < give_up) {
                std::this_thread::yield();
            }
            mouse.click();
            clicked_at = Clock::now();
            clicked = true;
        });
        pull->click();
        clicker.join();
        if (!panel_back.at) {
            return fail("the panel was never disabled and enabled again");
        }
        const Clock::time_point ended = *panel_back.at;
        const bool before_end = clicked && clicked_at < ended;
        // A second pull, if the click started one, runs to its end and shows
        // its four tables; then no third may follow.
        for (int waited = 0; waited < 100 && QApplication::overrideCursor() == nullptr &&
                             service.requests().size() - sent_before == 4;
             ++waited) {
            QTest::qWait(20);
        }
        for (int waited = 0; waited < 200 && QApplication::overrideCursor() != nullptr; ++waited) {
            QTest::qWait(100);
        }
        QTest::qWait(1000);
        const std::size_t sent = service.requests().size() - sent_before;
        std::printf("round %d: click %lld ms %s the pull's end, %zu requests\n", round,
                    in_ms(before_end ? ended - clicked_at : clicked_at - ended),
                    before_end ? "before" : "after", sent);
        if (!session.boxes.shown.empty()) {
            return fail("a box was shown");
        }
        if (before_end) {
            ++before;
            if (sent != 4) {
                return fail("a click made during the pull started another");
            }
        } else {
            ++after;
            if (sent != 8) {
                return fail("a click made after the pull's end did not start exactly one more");
            }
        }
    }
    if (before == 0 || after == 0) {
        return fail("in twenty pulls no click came before a pull's end, or none after it");
    }
    return 0;
}

// Boxes as the program shows them, modal and waiting for the user, noted as
// they open and close.
class WatchedBoxes final : public sorvelle::MessageBoxes {
public:
    void show(QWidget* parent, sorvelle::BoxKind kind, const QString& text,
              const QString& informative) override {
        // Once the box's own loop runs: the box is the active modal widget.
        QTimer::singleShot(200, parent, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                window = static_cast<xcb_window_t>(box->winId());
                open = true;
            }
        });
        ++shown;
        real.show(parent, kind, text, informative);
        open = false;
    }

    std::atomic<int> shown = 0;
    std::atomic<bool> open = false;
    std::atomic<xcb_window_t> window = 0;

private:
    sorvelle::QtMessageBoxes real;
};

bool wait_for(const std::function<bool()>& done, milliseconds limit) {
    const auto give_up = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

// Presses `pull` from the event loop and runs the loop until `actor`'s input
// ends it (or 90 s pass); what the program wrote to standard error goes to
// `written`.
int run_pull(QPushButton* pull, std::thread& actor, std::string& written) {
    QTimer::singleShot(0, pull, [pull] { pull->click(); });
    QTimer::singleShot(90000, pull, [] { QCoreApplication::exit(3); });
    int status = 0;
    {
        sorvelle::testing::StderrCapture capture;
        status = QApplication::exec();
        written = capture.finish();
    }
    actor.join();
    return status;
}

// The window against `service`, its boxes shown by `boxes`, shown with AAPL
// selected; none if it never showed.
std::unique_ptr<sorvelle::FinancialAnalysisApp> shown_app(
    WatchedBoxes& boxes, const sorvelle::testing::FakeService& service) {
    auto app = sorvelle::testing::make_recording_app(boxes, service.base_url(), service.ca_file(),
                                                     SORVELLE_RESOURCE_DIR);
    app->api_key = "x11-key";
    app->root->show();
    sorvelle::testing::add_and_select(*app, "AAPL");
    if (!QTest::qWaitForWindowExposed(app->root.get(), 10000)) {
        return nullptr;
    }
    return app;
}

int close_with_box_open() {
    sorvelle::testing::FakeService service;
    service.answer_under(
        "/api/v3/income-statement",
        {401, sorvelle::testing::recorded_answer("error-401-invalid-key.json"), {}, {}});
    FakeAnswer late;
    late.body = "[]";
    late.delay = std::chrono::seconds(40);
    service.answer_others(late);

    WatchedBoxes boxes;
    auto app = shown_app(boxes, service);
    if (app == nullptr) {
        return fail("the window was never shown");
    }
    const auto window = static_cast<xcb_window_t>(app->root->winId());

    bool first_close_sent = false;
    bool box_stayed = false;
    std::size_t requests_while_box = 0;
    bool box_closed = false;
    std::optional<Clock::time_point> closed_at;
    std::thread actor([&] {
        if (!wait_for([&] { return boxes.open.load(); }, milliseconds(20000))) {
            return;
        }
        first_close_sent = send_delete_window(window);
        std::this_thread::sleep_for(milliseconds(1000));
        box_stayed = boxes.open;
        requests_while_box = service.requests().size();
        // The box's own close button.
        send_delete_window(boxes.window);
        box_closed = wait_for([&] { return !boxes.open; }, milliseconds(5000));
        if (!box_closed ||
            !wait_for([&] { return service.requests().size() >= 2; }, milliseconds(10000))) {
            return;
        }
        std::this_thread::sleep_for(milliseconds(500));
        closed_at = Clock::now();
        send_delete_window(window);
    });
    QPushButton* pull = sorvelle::testing::find_button(*app, QStringLiteral("Pull Financial Data"));
    QTimer::singleShot(0, pull, [pull] { pull->click(); });
    QTimer::singleShot(90000, pull, [] { QCoreApplication::exit(3); });

    int status = 0;
    std::string written;
    Clock::time_point ended;
    {
        sorvelle::testing::StderrCapture capture;
        status = QApplication::exec();
        app.reset();
        ended = Clock::now();
        written = capture.finish();
    }
    actor.join();

    std::printf("first close sent: %d, box still open after it: %d, requests then: %zu\n",
                first_close_sent, box_stayed, requests_while_box);
    std::printf("requests: %zu, boxes: %d\n", service.requests().size(), boxes.shown.load());
    if (!written.empty()) {
        std::fprintf(stderr, "written to standard error:\n%s\n", written.c_str());
        return fail("the program wrote to standard error");
    }
    if (!first_close_sent || !box_stayed || requests_while_box != 1) {
        return fail("the close while the box was open did not wait for the box");
    }
    if (!box_closed || !closed_at) {
        return fail("the box did not close, or the pull did not go on after it");
    }
    std::printf("program done %lld ms after the second close, status %d\n",
                in_ms(ended - *closed_at), status);
    if (status != 0 || ended - *closed_at > close_limit) {
        return fail("the close after the box did not end the program");
    }
    if (service.requests().size() != 2 || boxes.shown != 1) {
        return fail("a request or a box came after the close");
    }
    return 0;
}

// The first press right after a pull whose first answer was refused, while
// the user held the mouse button (or Space) down from the wait for that
// answer until the refusal's box had opened and let it go then, where the
// window, blocked by the box, gets no release: "Add Ticker to List" pressed
// the moment the panel takes input again, by a click or by Space. Passes if
// the ticker is added once and the button is drawn as it was before the pull.
int press_after_a_box(bool by_key) {
    sorvelle::testing::FakeService service;
    serve_recorded_statements(service, milliseconds(0));
    service.answer_under("/api/v3/income-statement",
                         {401,
                          sorvelle::testing::recorded_answer("error-401-invalid-key.json"),
                          milliseconds(2000),
                          {}});
    // Time for the window to be active again once the box has gone.
    service.answer_under("/api/v3/balance-sheet-statement",
                         {200,
                          sorvelle::testing::recorded_statement("balance-sheet-statement"),
                          milliseconds(1500),
                          {}});

    WatchedBoxes boxes;
    auto app = shown_app(boxes, service);
    if (app == nullptr) {
        return fail("the window was never shown");
    }
    app->root->activateWindow();
    if (!QTest::qWaitForWindowActive(app->root.get(), 10000)) {
        return fail("the window never became active");
    }
    QWidget* root = app->root.get();
    QPushButton* add = sorvelle::testing::find_button(*app, QStringLiteral("Add Ticker to List"));
    QPushButton* pull = sorvelle::testing::find_button(*app, QStringLiteral("Pull Financial Data"));
    app->ticker_entry->setText(QStringLiteral("msft"));
    add->setFocus(Qt::OtherFocusReason);

    FakeInput input;
    const std::uint8_t space = input.keycode_of(0x20);
    if (!input.usable() || space == 0) {
        return fail("no connection to the X server, or no Space key in its keyboard map");
    }
    // A key held down until the box opens would repeat into the box and
    // close it.
    input.set_auto_repeat(false);
    // The button as drawn with the pointer elsewhere, before any of it.
    input.move_to(app->output_frame);
    QTest::qWait(200);
    const QImage drawn_before = add->grab().toImage();

    std::atomic<bool> main_active = true;
    QObject::connect(
        qApp, &QGuiApplication::focusWindowChanged, root,
        [&main_active, root](QWindow* focus) { main_active = focus == root->windowHandle(); });
    EnabledAgain panel_back(add);
    bool pressed_in_time = false;
    bool box_closed = false;
    std::thread actor([&] {
        if (!wait_for([&] { return !service.requests().empty(); }, milliseconds(20000))) {
            return;
        }
        std::this_thread::sleep_for(milliseconds(200));
        pressed_in_time = service.requests().size() == 1;
        if (by_key) {
            input.press_key(space);
        } else {
            input.move_to(add);
            input.press_button();
        }
        if (!wait_for([&] { return boxes.open.load(); }, milliseconds(20000))) {
            return;
        }
        std::this_thread::sleep_for(milliseconds(300));
        if (by_key) {
            input.release_key(space);
        } else {
            input.release_button();
        }
        std::this_thread::sleep_for(milliseconds(300));
        send_delete_window(boxes.window);
        box_closed = wait_for([&] { return !boxes.open; }, milliseconds(5000));
        if (by_key && box_closed) {
            // Without a window manager nothing gives the window the keyboard
            // back: the program's own activation, as a window manager's would.
            QMetaObject::invokeMethod(
                root, [root] { root->activateWindow(); }, Qt::QueuedConnection);
            wait_for([&] { return main_active.load(); }, milliseconds(3000));
        }
        if (!box_closed || !wait_for([&] { return panel_back.seen.load(); }, milliseconds(20000))) {
            return;
        }
        if (by_key) {
            input.press_key(space);
            input.release_key(space);
        } else {
            input.click();
        }
        std::this_thread::sleep_for(milliseconds(500));
        input.move_to(app->output_frame);
        std::this_thread::sleep_for(milliseconds(300));
        const auto quit = [] { QCoreApplication::exit(0); };
        QMetaObject::invokeMethod(root, quit, Qt::QueuedConnection);
    });
    std::string written;
    const int status = run_pull(pull, actor, written);

    const QStringList listed = sorvelle::testing::list_entries(*app);
    const bool focused = QApplication::focusWidget() == add;
    const bool down = add->isDown();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(add);
    const bool announced_pressed = accessible != nullptr && accessible->state().pressed;
    add->setFocus(Qt::OtherFocusReason);
    QTest::qWait(100);
    const bool drawn_as_before = add->grab().toImage() == drawn_before;
    std::printf("pressed during the first request: %d, box closed: %d, main window active: %d\n",
                pressed_in_time, box_closed, main_active.load());
    std::printf("requests: %zu, boxes: %d, focus on the button: %d\n", service.requests().size(),
                boxes.shown.load(), focused);
    std::printf("list: %s; button down: %d, announced pressed: %d, drawn as before: %d\n",
                listed.join(QStringLiteral(", ")).toUtf8().constData(), down, announced_pressed,
                drawn_as_before);
    if (!written.empty()) {
        std::fprintf(stderr, "written to standard error:\n%s\n", written.c_str());
        return fail("the program wrote to standard error");
    }
    if (status != 0 || !pressed_in_time || !box_closed) {
        return fail("the press, the box or the end of the pull did not come as planned");
    }
    if (service.requests().size() != 4 || boxes.shown != 1) {
        return fail("the pull did not send its four requests and show one box");
    }
    if (listed != QStringList{QStringLiteral("AAPL"), QStringLiteral("MSFT")}) {
        return fail("the press after the pull did not add the ticker once");
    }
    if (down || announced_pressed || !drawn_as_before) {
        return fail("the button was left pressed");
    }
    return 0;
}

// A key pressed in the ticker entry while the first request waits and held
// a second past the pull's end, so that the X server repeats it across the
// end: a letter, or "1" with Shift, Shift let go 0.3 s after the end while
// "1" stays down (its repeats then make "1", no longer "!"). Passes if it
// typed nothing, and a press of it afterwards types it once.
int key_held_across_the_end(bool shift_let_go_after) {
    sorvelle::testing::FakeService service;
    serve_recorded_statements(service, milliseconds(0));
    service.answer_under(
        "/api/v3/income-statement",
        {200, sorvelle::testing::recorded_statement("income-statement"), milliseconds(1000), {}});
    Session session(service);
    if (const char* why = show_active(session)) {
        return fail(why);
    }
    auto& app = *session.app;
    QWidget* root = app.root.get();
    app.ticker_entry->setText(QStringLiteral("ib"));
    app.ticker_entry->setFocus(Qt::OtherFocusReason);
    FakeInput input;
    const std::uint8_t key = input.keycode_of(shift_let_go_after ? 0x31 : 0x61);
    const std::uint8_t shift = input.keycode_of(0xffe1);
    if (!input.usable() || key == 0 || shift == 0) {
        return fail("no connection to the X server, or no key a, 1 or Shift in its keyboard map");
    }
    input.set_auto_repeat(true);
    if (!input.auto_repeats()) {
        return fail("the X server repeats no key");
    }
    EnabledAgain panel_back(app.ticker_entry);
    QString entry_after_pull;
    std::thread actor([&] {
        if (!wait_for([&] { return !service.requests().empty(); }, milliseconds(20000))) {
            return;
        }
        std::this_thread::sleep_for(milliseconds(100));
        if (shift_let_go_after) {
            input.press_key(shift);
        }
        input.press_key(key);
        const bool ended = wait_for([&] { return panel_back.seen.load(); }, milliseconds(20000));
        if (ended && shift_let_go_after) {
            std::this_thread::sleep_for(milliseconds(300));
            input.release_key(shift);
        }
        if (ended) {
            std::this_thread::sleep_for(milliseconds(1000));
        }
        input.release_key(key);
        if (shift_let_go_after) {
            input.release_key(shift);
        }
        if (!ended) {
            return;
        }
        std::this_thread::sleep_for(milliseconds(300));
        QMetaObject::invokeMethod(
            root, [&] { entry_after_pull = app.ticker_entry->text(); }, Qt::QueuedConnection);
        input.press_key(key);
        input.release_key(key);
        std::this_thread::sleep_for(milliseconds(300));
        const auto quit = [] { QCoreApplication::exit(0); };
        QMetaObject::invokeMethod(root, quit, Qt::QueuedConnection);
    });
    QPushButton* pull = session.button("Pull Financial Data");
    std::string written;
    const int status = run_pull(pull, actor, written);
    const QString entry_at_last = app.ticker_entry->text();
    std::printf("entry after the pull: '%s'; after a press: '%s'\n",
                entry_after_pull.toUtf8().constData(), entry_at_last.toUtf8().constData());
    if (!written.empty()) {
        std::fprintf(stderr, "written to standard error:\n%s\n", written.c_str());
        return fail("the program wrote to standard error");
    }
    if (status != 0 || service.requests().size() != 4 || !session.boxes.shown.empty()) {
        return fail("the pull did not run as planned");
    }
    if (entry_after_pull != QStringLiteral("ib")) {
        return fail("a key held across the pull's end typed");
    }
    if (entry_at_last != (shift_let_go_after ? QStringLiteral("ib1") : QStringLiteral("iba"))) {
        return fail("a press of the key after the pull did not type it once");
    }
    return 0;
}

// A window manager's close at many moments around a pull's end, one window
// each, in the midst of use: the S&P 500 list loaded, the window moved partly
// off the screen and back, an entry selected by the arrow keys, the pointer
// moving over the panel all the while, four answers that come at once, and
// the close sent from 0 to 1.5 s after the fourth request reached the
// service. Passes if every close ended the event loop within a second.
int close_near_the_end() {
    sorvelle::testing::FakeService service;
    serve_recorded_statements(service, milliseconds(0));
    std::vector<int> offsets;
    for (int offset = 0; offset < 300; offset += 20) {
        offsets.push_back(offset);
    }
    for (int offset = 300; offset <= 1500; offset += 100) {
        offsets.push_back(offset);
    }
    FakeInput keys;
    const std::uint8_t down = keys.keycode_of(0xff54);
    if (!keys.usable() || down == 0) {
        return fail("no connection to the X server, or no Down key in its keyboard map");
    }
    int late = 0;
    for (const int offset : offsets) {
        Session session(service);
        auto& app = *session.app;
        app.load_sp500_tickers();
        if (const char* why = show_active(session)) {
            return fail(why);
        }
        const QPoint at = app.root->pos();
        app.root->move(-app.root->width() / 2, at.y() + 40);
        QTest::qWait(50);
        app.root->move(at);
        app.ticker_listbox->setCurrentRow(40);
        app.ticker_listbox->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 3; ++i) {
            keys.press_key(down);
            keys.release_key(down);
        }
        QTest::qWait(50);
        const auto window = static_cast<xcb_window_t>(app.root->winId());
        const std::size_t before = service.requests().size();
        std::atomic<bool> sent = false;
        std::atomic<bool> loop_ended = false;
        Clock::time_point closed_at;
        std::thread mover([&] {
            FakeInput pointer;
            for (int i = 0; !loop_ended && pointer.usable(); ++i) {
                pointer.move_to_point(window, 40 + (i % 20) * 10, 100 + (i % 7) * 40);
                std::this_thread::sleep_for(milliseconds(15));
            }
        });
        const LoopRun run = run_pull(
            session, service,
            [&] {
                if (!wait_for([&] { return service.requests().size() >= before + 4; },
                              milliseconds(20000))) {
                    return;
                }
                std::this_thread::sleep_for(milliseconds(offset));
                closed_at = Clock::now();
                sent = send_delete_window(window);
                if (!wait_for([&] { return loop_ended.load(); }, milliseconds(3000))) {
                    QMetaObject::invokeMethod(
                        qApp, [] { QCoreApplication::exit(4); }, Qt::QueuedConnection);
                }
            },
            [] {}, &loop_ended);
        mover.join();
        const long long took = in_ms(run.ended - closed_at);
        std::printf("close %4d ms after the last request: program done %lld ms later\n", offset,
                    took);
        if (!sent) {
            return fail("the close was not sent");
        }
        if (!run.written.empty()) {
            std::fprintf(stderr, "written to standard error:\n%s\n", run.written.c_str());
            return fail("the program wrote to standard error");
        }
        if (run.status != 0 || took > 1000) {
            ++late;
        }
    }
    if (late > 0) {
        std::printf("%d closes did not end the program within a second\n", late);
        return fail("a close near a pull's end was lost");
    }
    return 0;
}

// Tab and Shift+Tab, pressed through the X server from a cell of the income
// table after a pull, bring the keyboard focus back to the input panel.
int tab_from_a_table() {
    sorvelle::testing::FakeService service;
    serve_recorded_statements(service, milliseconds(0));
    Session session(service);
    if (const char* why = show_active(session)) {
        return fail(why);
    }
    auto& app = *session.app;
    session.button("Pull Financial Data")->click();
    QTest::qWait(200);
    const auto tables = app.output_frame->findChildren<QTableView*>(Qt::FindDirectChildrenOnly);
    if (tables.size() != 4 || !session.boxes.shown.empty()) {
        return fail("the pull did not show its four tables");
    }
    const QWidget* panel = app.root->findChild<QWidget*>(QStringLiteral("input_frame"));
    QTableView* income = tables.front();
    const QPoint cell = income->viewport()->mapTo(
        app.root.get(), income->visualRect(income->model()->index(1, 1)).center());
    const std::string click_cell =
        "xdotool mousemove --window " + std::to_string(app.root->winId()) + " " +
        std::to_string(cell.x()) + " " + std::to_string(cell.y()) + " click 1";

    for (const char* key : {"Tab", "shift+Tab"}) {
        if (run_command(click_cell) != 0) {
            return fail("xdotool could not click (Debian package xdotool)");
        }
        QTest::qWait(200);
        if (QApplication::focusWidget() != income) {
            return fail("a click on a cell did not give the table the focus");
        }
        int presses = 0;
        while (presses < 5 && !panel->isAncestorOf(QApplication::focusWidget())) {
            if (run_command(std::string("xdotool key ") + key) != 0) {
                return fail("xdotool could not press a key");
            }
            ++presses;
            QTest::qWait(200);
        }
        std::printf("%s: %d presses to the input panel\n", key, presses);
        if (!panel->isAncestorOf(QApplication::focusWidget())) {
            return fail("the focus never left the tables");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    sorvelle::apply_desktop_identity(application);
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode != "x11-close" && mode != "x11-input" && mode != "x11-tab" &&
        mode != "x11-late-click" && mode != "x11-close-box" && mode != "x11-click-after-box" &&
        mode != "x11-space-after-box" && mode != "x11-close-near-end" && mode != "x11-key-held" &&
        mode != "x11-shift-let-go" && mode != "wayland") {
        std::fprintf(stderr,
                     "usage: sorvelle_desktop_pull "
                     "x11-close|x11-input|x11-late-click|x11-close-box|x11-click-after-box|"
                     "x11-space-after-box|x11-key-held|x11-shift-let-go|x11-close-near-end|x11-tab|"
                     "wayland\n");
        return 2;
    }
    const QLatin1String platform(mode == "wayland" ? "wayland" : "xcb");
    if (QGuiApplication::platformName() != platform) {
        return fail("not on the expected platform");
    }
    if (mode == "x11-input") {
        return input_during_pull();
    }
    if (mode == "x11-tab") {
        return tab_from_a_table();
    }
    if (mode == "x11-late-click") {
        return late_click();
    }
    if (mode == "x11-close-box") {
        return close_with_box_open();
    }
    if (mode == "x11-click-after-box" || mode == "x11-space-after-box") {
        return press_after_a_box(mode == "x11-space-after-box");
    }
    if (mode == "x11-key-held" || mode == "x11-shift-let-go") {
        return key_held_across_the_end(mode == "x11-shift-let-go");
    }
    if (mode == "x11-close-near-end") {
        return close_near_the_end();
    }
    return close_during_pull(mode == "wayland" ? Closer::compositor : Closer::window_manager);
}
