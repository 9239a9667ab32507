#include "app/pull_lock.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

namespace sorvelle {

namespace {

// How long after a pull input is still judged by its time stamp: long enough
// for what was under way at its end, short enough that a clock that jumps
// can't cost more.
constexpr std::chrono::milliseconds late_input_window{1000};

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

// Events that Qt makes out of user input and sends on its own account: a key
// that matched a shortcut (matched before the key reaches any window), and
// text composed by an input method.
bool is_made_by_qt_from_input(QEvent::Type type) {
    return type == QEvent::Shortcut || type == QEvent::InputMethod;
}

bool is_key(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

bool is_button_press(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::NonClientAreaMouseButtonPress ||
           type == QEvent::NonClientAreaMouseButtonDblClick;
}

bool is_button_release(QEvent::Type type) {
    return type == QEvent::MouseButtonRelease || type == QEvent::NonClientAreaMouseButtonRelease;
}

// Runs the scope with `counter` raised.
class Raised {
public:
    explicit Raised(int& counter) : counter(counter) { ++counter; }
    ~Raised() { --counter; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    int& counter;
};

}  // namespace

// The texts of the panel's entries and the selections of its item views.
struct PullLock::PanelState {
    struct Entry {
        QPointer<QLineEdit> entry;
        QString text;
    };
    struct View {
        QPointer<QAbstractItemView> view;
        std::vector<QPersistentModelIndex> selected;
        QPersistentModelIndex current;
    };

    static std::vector<QPersistentModelIndex> selection_of(const QAbstractItemView& view) {
        std::vector<QPersistentModelIndex> out;
        if (const QItemSelectionModel* model = view.selectionModel()) {
            for (const QModelIndex& index : model->selectedIndexes()) {
                out.emplace_back(index);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    explicit PanelState(const QWidget& panel) {
        for (QLineEdit* entry : panel.findChildren<QLineEdit*>()) {
            entries.push_back({entry, entry->text()});
        }
        for (QAbstractItemView* view : panel.findChildren<QAbstractItemView*>()) {
            views.push_back({view, selection_of(*view), view->currentIndex()});
        }
    }

    void restore() const {
        for (const Entry& e : entries) {
            if (e.entry != nullptr && e.entry->text() != e.text) {
                e.entry->setText(e.text);
            }
        }
        for (const View& v : views) {
            QItemSelectionModel* model = v.view != nullptr ? v.view->selectionModel() : nullptr;
            if (model == nullptr) {
                continue;
            }
            if (model->currentIndex() != v.current) {
                model->setCurrentIndex(v.current, QItemSelectionModel::NoUpdate);
            }
            if (selection_of(*v.view) != v.selected) {
                model->clearSelection();
                for (const QPersistentModelIndex& index : v.selected) {
                    model->select(index, QItemSelectionModel::Select);
                }
            }
        }
    }

    std::vector<Entry> entries;
    std::vector<View> views;
};

PullLock::PullLock(QWidget* window, QWidget* input_panel)
    : window(window), input_panel(input_panel) {
    // Also between pulls: a close is noted whenever it comes, and input is
    // judged by its time stamp for a while after a pull.
    QCoreApplication::instance()->installEventFilter(this);
}

PullLock::~PullLock() {
    QCoreApplication::instance()->removeEventFilter(this);
}

PullLock::Held::Held(PullLock& lock) : lock(lock) {
    if (lock.holders++ == 0) {
        lock.lock();
    }
}

PullLock::Held::~Held() {
    // Still held while the last events of the pull are flushed out.
    if (lock.holders == 1) {
        lock.unlock();
    }
    --lock.holders;
}

void PullLock::lock() {
    ++discarding;
    last_pointer_stamp.reset();
    last_key_stamp.reset();
    buttons_discarded.clear();
    keys_discarded.clear();
    panel_before = std::make_unique<PanelState>(*input_panel);
    focus_before = window->focusWidget();
    input_panel->setEnabled(false);
}

void PullLock::unlock() {
    if (panel_before) {
        panel_before->restore();
        panel_before.reset();
    }
    input_panel->setEnabled(true);
    if (!closed && focus_before != nullptr && focus_before->isEnabled()) {
        focus_before->setFocus(Qt::OtherFocusReason);
    }
    focus_before = nullptr;
    if (!closed) {
        // What reached the display server until now belongs to the pull.
        QGuiApplication::sync();
    }
    --discarding;
    unlocked_at = Clock::now();
}

void PullLock::run_events_and_throw_if_closed(bool with_display_server) {
    throw_if_closed();
    {
        const Raised raised(discarding);
        if (with_display_server) {
            QGuiApplication::sync();
        } else {
            QCoreApplication::processEvents();
        }
    }
    throw_if_closed();
}

void PullLock::throw_if_closed() const {
    if (closed) {
        throw PullAbandoned{};
    }
}

bool PullLock::in_window(QObject* target) const {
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

bool PullLock::discard_input(QEvent* event) {
    const QEvent::Type type = event->type();
    const auto* input = dynamic_cast<const QInputEvent*>(event);
    if (discarding > 0) {
        if (input != nullptr) {
            auto& last = is_key(type) ? last_key_stamp : last_pointer_stamp;
            last = std::max(last.value_or(0), input->timestamp());
        }
    } else if (Clock::now() - unlocked_at > late_input_window || input == nullptr) {
        return false;
    }

    // A release whose press was discarded goes the same way, whenever it comes.
    if (is_button_release(type)) {
        const int button = static_cast<const QMouseEvent*>(event)->button();
        if (buttons_discarded.remove(button)) {
            return true;
        }
    } else if (type == QEvent::KeyRelease) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!key->isAutoRepeat() && keys_discarded.remove(key->key())) {
            return true;
        }
    }

    bool discard = discarding > 0;
    if (!discard) {
        // Handed out after the pull, but made before input that it discarded.
        const auto& last = is_key(type) ? last_key_stamp : last_pointer_stamp;
        discard = last.has_value() && input->timestamp() <= *last;
    }
    if (discard) {
        if (is_button_press(type)) {
            buttons_discarded.insert(static_cast<const QMouseEvent*>(event)->button());
        } else if (type == QEvent::KeyPress) {
            keys_discarded.insert(static_cast<const QKeyEvent*>(event)->key());
        }
    }
    return discard;
}

bool PullLock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window) {
        if (event->type() == QEvent::Close) {
            closed = true;
            return false;
        }
        if (event->type() == QEvent::Show) {
            closed = false;
            return false;
        }
    }
    const QEvent::Type type = event->type();
    if (is_made_by_qt_from_input(type)) {
        return discarding > 0 && in_window(watched);
    }
    if (!event->spontaneous() || !is_user_input(type) || !in_window(watched)) {
        return false;
    }
    return discard_input(event);
}

}  // namespace sorvelle
