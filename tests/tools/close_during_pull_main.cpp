// Runs the window on X11 against a service that answers none of its requests
// in time, presses "Pull Financial Data" and, while the first request waits,
// closes the window the way a window manager does: a WM_DELETE_WINDOW client
// message, sent from an X connection of its own. Then judges the program:
//   sorvelle_close_during_pull
// Exits with 0 only if the event loop ended with status 0 soon after the
// close, the service saw that one request, no box was shown and the program
// wrote nothing to standard error.
#include <xcb/xcb.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "app/desktop_identity.h"
#include "app/financial_analysis_app.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "support/recording_boxes.h"
#include "support/stderr_capture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Passes on a loaded machine; a close that is lost takes 30 s or more.
constexpr milliseconds close_limit{5000};

int fail(const char* what) {
    std::fprintf(stderr, "sorvelle_close_during_pull: %s\n", what);
    return 1;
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
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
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
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    const bool sent = xcb_flush(connection) > 0 && message.type != XCB_ATOM_NONE &&
                      message.data.data32[0] != XCB_ATOM_NONE;
    xcb_disconnect(connection);
    return sent;
}

long long in_ms(Clock::duration duration) {
    return std::chrono::duration_cast<milliseconds>(duration).count();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    sorvelle::apply_desktop_identity(application);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return fail("not on the xcb platform");
    }

    // Every answer comes after the client's own time limit.
    sorvelle::testing::FakeService service;
    sorvelle::testing::FakeAnswer late;
    late.body = "[]";
    late.delay = std::chrono::seconds(40);
    service.answer_others(late);

    sorvelle::testing::RecordingBoxes boxes;
    auto app = sorvelle::testing::make_recording_app(boxes, service.base_url(), service.ca_file(),
                                                     SORVELLE_RESOURCE_DIR);
    app->api_key = "close-key";
    app->root->show();
    if (!QTest::qWaitForWindowExposed(app->root.get(), 10000)) {
        return fail("the window was never shown");
    }
    sorvelle::testing::add_and_select(*app, "AAPL");
    const auto window = static_cast<xcb_window_t>(app->root->winId());

    // The close comes while the first request waits, a second after it reached the service.
    std::atomic<bool> sent = false;
    std::optional<Clock::time_point> closed_at;
    std::thread closer([&] {
        const auto give_up = Clock::now() + std::chrono::seconds(20);
        while (service.requests().empty() && Clock::now() < give_up) {
            std::this_thread::sleep_for(milliseconds(10));
        }
        if (service.requests().empty()) {
            return;
        }
        std::this_thread::sleep_for(milliseconds(1000));
        closed_at = Clock::now();
        sent = send_delete_window(window);
    });

    auto* pull = sorvelle::testing::find_button(*app, QStringLiteral("Pull Financial Data"));
    if (pull == nullptr) {
        closer.join();
        return fail("no button \"Pull Financial Data\"");
    }
    QTimer::singleShot(0, pull, [pull] { pull->click(); });
    // Only if the close was lost; the pull may still hold the loop long after.
    QTimer::singleShot(90000, &application, [] { QCoreApplication::exit(3); });

    int status = 0;
    Clock::time_point loop_ended;
    Clock::time_point app_gone;
    std::string written;
    {
        sorvelle::testing::StderrCapture capture;
        status = QApplication::exec();
        loop_ended = Clock::now();
        app.reset();
        app_gone = Clock::now();
        written = capture.finish();
    }
    closer.join();

    if (!sent || !closed_at) {
        return fail("no WM_DELETE_WINDOW was sent");
    }
    std::printf("event loop ended %lld ms after the close, status %d\n",
                in_ms(loop_ended - *closed_at), status);
    std::printf("program done %lld ms after the close\n", in_ms(app_gone - *closed_at));
    std::printf("requests seen: %zu, boxes shown: %zu\n", service.requests().size(),
                boxes.shown.size());
    if (!written.empty()) {
        std::fprintf(stderr, "written to standard error:\n%s\n", written.c_str());
        return fail("the program wrote to standard error");
    }
    if (status != 0) {
        return fail("the event loop ended with another status than 0");
    }
    if (app_gone - *closed_at > close_limit) {
        return fail("the program went on long after the close");
    }
    if (service.requests().size() != 1) {
        return fail("a request was sent after the close");
    }
    if (!boxes.shown.empty()) {
        std::fprintf(stderr, "box: %s\n", boxes.shown.front().text.toUtf8().constData());
        return fail("a box was shown");
    }
    return 0;
}
