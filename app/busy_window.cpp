#include "app/busy_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace sorvelle {

namespace {

// What the window system delivers as user input; the close is not among them.
bool is_user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TabletEnterProximity:
        case QEvent::TabletLeaveProximity:
        case QEvent::NativeGesture:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
        case QEvent::ContextMenu:
        case QEvent::EnterWhatsThisMode:
            return true;
        default:
            return false;
    }
}

// Input that Qt hands on as events of its own making: a key that matched a
// shortcut (matched before the key reaches any window), and text composed by
// an input method.
bool is_input_made_from_input(QEvent::Type type) {
    return type == QEvent::Shortcut || type == QEvent::InputMethod;
}

}  // namespace

BusyWindow::BusyWindow(QWidget* window) : window(window) {
    // A close while no request waits, where the platform lets one through while
    // a box is open, still ends the pull before its next request.
    window->installEventFilter(this);
}

BusyWindow::InputIgnored::InputIgnored(BusyWindow& busy) : busy(busy) {
    busy.begin_ignoring();
}

BusyWindow::InputIgnored::~InputIgnored() {
    busy.end_ignoring();
}

void BusyWindow::begin_ignoring() {
    if (ignoring++ == 0) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

void BusyWindow::end_ignoring() {
    if (ignoring == 1 && !closed) {
        // Input that came in since the last wait, during the last table's
        // layout or a request too quick to wait, is still queued: it belongs
        // to the busy time and goes the same way.
        QCoreApplication::processEvents();
    }
    if (--ignoring == 0) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void BusyWindow::run_due_events() {
    const InputIgnored ignored(*this);
    QCoreApplication::processEvents();
    throw_if_closed();
}

void BusyWindow::throw_if_closed() const {
    if (closed) {
        throw PullAbandoned{};
    }
}

bool BusyWindow::in_window(QObject* target) const {
    if (auto* handle = qobject_cast<QWindow*>(target)) {
        return handle == window->windowHandle();
    }
    // A shortcut's event goes to the QShortcut or QAction, a child of its widget.
    for (; target != nullptr; target = target->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(target)) {
            return widget->window() == window;
        }
    }
    return false;
}

bool BusyWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window && event->type() == QEvent::Close) {
        closed = true;
        return false;
    }
    if (watched == window && event->type() == QEvent::Show) {
        closed = false;
        return false;
    }
    const bool input = (event->spontaneous() && is_user_input(event->type())) ||
                       is_input_made_from_input(event->type());
    return ignoring > 0 && input && in_window(watched);
}

}  // namespace sorvelle
