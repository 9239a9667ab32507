#pragma once

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace sorvelle {

// Runs `work` once, from the event loop, after the watched widget is first
// shown, so that a box raised during start-up stands over the window.
class AfterFirstShow final : public QObject {
public:
    AfterFirstShow(QWidget* watched, std::function<void()> work)
        : QObject(watched), work_(std::move(work)) {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    work_();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> work_;
};

}  // namespace sorvelle
