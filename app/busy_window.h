#pragma once

#include <QObject>

class QEvent;
class QWidget;

namespace sorvelle {

// Thrown by BusyWindow::throw_if_closed once the window has been closed: the
// pull ends where it stands, with no box and no further request. Not a
// std::exception, so that no handler of failures takes it for one.
struct PullAbandoned {};

// The main window while a pull runs.
//
// What it guarantees, from the moment an InputIgnored is made until the last
// one is gone:
// - User input to the main window and every widget in it is discarded, never
//   held back or replayed: mouse buttons, moves and the wheel, keys and input
//   methods, touch and tablets, drag and drop, context menus, and the
//   shortcuts that keys would trigger. Input that reached the program before
//   the end but was not yet handed out is discarded at the end too.
// - Everything else runs as usual: painting, resizing, timers, and the input
//   of other windows, such as the message boxes that a pull shows.
// - A close of the window is never discarded. Once the window has been closed,
//   throw_if_closed() throws PullAbandoned, and so does run_due_events(), the
//   waiting hook of every request; a request that is under way ends at its
//   next wait, a request that has yet to start is never sent.
//
// QEventLoop::ExcludeUserInputEvents can't do this: it holds input back
// instead of discarding it, and on X11 it holds back the window manager's
// close message too.
class BusyWindow final : public QObject {
public:
    explicit BusyWindow(QWidget* window);  // not owned; outlives this
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    // While one lives, input to the window is discarded.
    class InputIgnored {
    public:
        explicit InputIgnored(BusyWindow& busy);
        ~InputIgnored();
        InputIgnored(const InputIgnored&) = delete;
        InputIgnored& operator=(const InputIgnored&) = delete;

    private:
        BusyWindow& busy;
    };

    // The waiting hook of a request: runs the events that are due, with input
    // to the window discarded, then throw_if_closed().
    void run_due_events();

    // Throws PullAbandoned if the window has been closed since it was last shown.
    void throw_if_closed() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin_ignoring();
    void end_ignoring();
    bool in_window(QObject* target) const;

    QWidget* window;
    int ignoring = 0;
    bool closed = false;
};

}  // namespace sorvelle
