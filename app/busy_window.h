#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QEvent;
class QWidget;

namespace sorvelle {

// Thrown from the waiting hook once the window has been closed: the pull ends
// where it stands, with no box and no further request. Not a std::exception,
// so that no handler of failures takes it for one.
struct PullAbandoned {};

// The waiting hook of every request. The window keeps painting while the
// request waits, and the input that reaches it meanwhile is held back and
// handed on once the request has ended; a close of the window is not held
// back but ends the pull.
//
// QEventLoop::ExcludeUserInputEvents can't do this: on X11 it holds back the
// window manager's close message too, together with the clicks and keys.
class RequestWait final : public QObject {
public:
    explicit RequestWait(QWidget* window);  // not owned; outlives this
    ~RequestWait() override;
    RequestWait(const RequestWait&) = delete;
    RequestWait& operator=(const RequestWait&) = delete;

    // Runs the events that are due, then check_window().
    void operator()();

    // Throws PullAbandoned if the window has been closed since it was last shown.
    void check_window() const;

    // Hands the input held back so far on to its receivers, in the order it
    // came, from the next events that run outside a wait; a wait that comes
    // first holds it back again.
    void release();

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    QWidget* window;
    std::vector<Held> held;
    bool waiting = false;
    bool closed = false;
};

}  // namespace sorvelle
