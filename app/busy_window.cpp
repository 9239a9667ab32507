#include "app/request_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <utility>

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
        case QEvent::ContextMenu:
        case QEvent::EnterWhatsThisMode:
            return true;
        default:
            return false;
    }
}

const QEvent::Type held_input_type = static_cast<QEvent::Type>(QEvent::registerEventType());

// One piece of held-back input on its way back to its receiver.
class HeldInput final : public QEvent {
public:
    HeldInput(QPointer<QObject> receiver, std::unique_ptr<QEvent> input)
        : QEvent(held_input_type), receiver(std::move(receiver)), input(std::move(input)) {}

    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> input;
};

}  // namespace

RequestWait::RequestWait(QWidget* window) : window(window) {
    // A close outside a wait, where the platform lets one through while a box
    // is open, still ends the pull before its next request.
    window->installEventFilter(this);
}

RequestWait::~RequestWait() = default;

void RequestWait::operator()() {
    // Only for this call: a box shown between requests runs its own loop and
    // must get its input.
    QCoreApplication::instance()->installEventFilter(this);
    struct Restore {
        RequestWait* wait;
        ~Restore() {
            wait->waiting = false;
            QCoreApplication::instance()->removeEventFilter(wait);
        }
    } restore{this};
    waiting = true;
    QCoreApplication::processEvents();
    check_window();
}

void RequestWait::check_window() const {
    if (closed) {
        throw PullAbandoned{};
    }
}

void RequestWait::release() {
    for (auto& item : held) {
        QCoreApplication::postEvent(this,
                                    new HeldInput(std::move(item.receiver), std::move(item.event)));
    }
    held.clear();
}

bool RequestWait::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window && event->type() == QEvent::Close) {
        closed = true;
        held.clear();
        QCoreApplication::removePostedEvents(this, held_input_type);
        return false;
    }
    if (watched == window && event->type() == QEvent::Show) {
        closed = false;
        return false;
    }
    // Input comes from the window system (spontaneous) or, for a key that
    // matched a shortcut, as the shortcut's own event.
    if (waiting && ((event->spontaneous() && is_user_input(event->type())) ||
                    event->type() == QEvent::Shortcut)) {
        held.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
    return false;
}

bool RequestWait::event(QEvent* event) {
    if (event->type() != held_input_type) {
        return QObject::event(event);
    }
    auto& item = *static_cast<HeldInput*>(event);
    if (waiting) {
        held.push_back({std::move(item.receiver), std::move(item.input)});
    } else if (item.receiver && QGuiApplication::modalWindow() == nullptr) {
        // Input that meets an open box is dropped, as Qt drops it for a
        // window that a box blocks.
        QCoreApplication::sendEvent(item.receiver, item.input.get());
    }
    return true;
}

}  // namespace sorvelle
