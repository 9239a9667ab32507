#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <chrono>
#include <memory>
#include <optional>

class QEvent;
class QWidget;

namespace sorvelle {

// Thrown by PullLock once the window has been closed during a pull: the pull
// ends where it stands, with no box and no further request. Not a
// std::exception, so that no handler of failures takes it for one.
struct PullAbandoned {};

// Keeps the main window from doing anything but close while a pull runs.
//
// While a PullLock::Held lives (the outermost one is the pull):
// - The input panel is disabled, so its buttons and entries take no press,
//   click or text from any source, and screen readers announce them as
//   unavailable. The application refuses its operations besides (held()),
//   since a press made through the accessibility interface or a programmatic
//   click need not pass through an enabled check. What changes the panel's
//   entries or list selection without an event, as the accessibility
//   interface can, is undone when the pull ends; the keyboard focus goes back
//   to the widget that had it.
// - User input to the main window and every widget in it is discarded, never
//   held back or replayed: mouse buttons, moves and the wheel, keys and input
//   methods, touch and tablets, drag and drop, context menus, and the
//   shortcuts that keys would trigger. Painting, resizing, timers, and the
//   input of other windows, such as the message boxes that a pull shows, go
//   on as usual.
// - When the pull ends, every event that the window system had made by then
//   is fetched and discarded (a round trip to the display server). Input
//   that Qt hands out later still goes the same way if it is stamped no later
//   than input the pull discarded, or is the release of a button or key whose
//   press it discarded.
// - A close of the window is never discarded. Once the window has been
//   closed, throw_if_closed() and run_events_and_throw_if_closed() throw
//   PullAbandoned, so a request under way ends at its next wait and a request
//   yet to start is never sent.
//
// QEventLoop::ExcludeUserInputEvents can't do this: it holds input back
// instead of discarding it, and on X11 it holds back the window manager's
// close message too.
class PullLock final : public QObject {
public:
    // Neither is owned; both outlive the lock. `input_panel` lies in `window`.
    PullLock(QWidget* window, QWidget* input_panel);
    ~PullLock() override;
    PullLock(const PullLock&) = delete;
    PullLock& operator=(const PullLock&) = delete;

    class Held {
    public:
        explicit Held(PullLock& lock);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        PullLock& lock;
    };

    bool held() const { return holders > 0; }

    // For the start of each request and for the waits within one: runs the
    // events that are due (painting, timers, a close that came meanwhile),
    // discarding input to the window, then throws PullAbandoned if the window
    // has been closed. `with_display_server` first fetches what the display
    // server has made by now, at the cost of a round trip to it.
    void run_events_and_throw_if_closed(bool with_display_server = false);

    // Throws PullAbandoned if the window has been closed since it was last shown.
    void throw_if_closed() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PanelState;
    using Clock = std::chrono::steady_clock;

    void lock();
    void unlock();
    bool in_window(QObject* target) const;
    // Whether `event`, input to the window, goes unhandled; notes what it
    // must for later input.
    bool discard_input(QEvent* event);

    QWidget* window;
    QWidget* input_panel;
    int holders = 0;
    int discarding = 0;
    bool closed = false;

    std::unique_ptr<PanelState> panel_before;
    QPointer<QWidget> focus_before;

    // What the last pull discarded, for input handed out after it.
    Clock::time_point unlocked_at;
    std::optional<quint64> last_pointer_stamp;
    std::optional<quint64> last_key_stamp;
    QSet<int> buttons_discarded;
    QSet<int> keys_discarded;
};

}  // namespace sorvelle
