// Linked into a program beside its own unchanged main(): notes when the first
// top-level window has painted its first frame, then when the window is
// ready for input, which is when the event loop first goes idle after that
// frame (nothing left to run, so a click would be handled at once); prints
// both, with how much memory the process holds and the processor time it has
// taken by then, and ends the event loop.
//
// Output, one line on standard output:
//   first_paint_monotonic_ns=<CLOCK_MONOTONIC at the first frame>
//   ready_monotonic_ns=<CLOCK_MONOTONIC when the event loop went idle after it>
//   rss_bytes=<resident set then> first_paint_cpu_ns=<processor time of all
//   the process's threads at the first frame> cpu_ns=<the same when ready>

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace {

long long clock_ns(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

long long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The event loop is idle once it goes to sleep and nothing wakes it for this
// long: whatever the program or Qt still had to do would have woken it at
// once.
constexpr long long idle_ns = 25'000'000;
// The probe's timer, started afresh each time the loop goes to sleep, wakes
// it after this long, so that a sleep is seen to have been one.
constexpr int wake_ms = 30;

class ReadyProbe final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            seen = true;
            // The frame is complete once this paint and the flush that follows
            // it are done, which is when the event loop next comes round.
            QTimer::singleShot(0, this, [this] { first_frame(); });
        }
        return false;
    }

private:
    void first_frame() {
        painted = clock_ns(CLOCK_MONOTONIC);
        painted_cpu = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
        auto* wake = new QTimer(this);
        wake->setTimerType(Qt::PreciseTimer);
        auto* dispatcher = QAbstractEventDispatcher::instance();
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this, wake] {
            asleep = clock_ns(CLOCK_MONOTONIC);
            asleep_cpu = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
            wake->start(wake_ms);
        });
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
            if (asleep != 0 && clock_ns(CLOCK_MONOTONIC) - asleep >= idle_ns) {
                ready();
            }
        });
        wake->start(wake_ms);
    }

    void ready() {
        QObject::disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
        std::printf(
            "first_paint_monotonic_ns=%lld ready_monotonic_ns=%lld rss_bytes=%lld "
            "first_paint_cpu_ns=%lld cpu_ns=%lld\n",
            painted, asleep, resident_bytes(), painted_cpu, asleep_cpu);
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    bool seen = false;
    long long painted = 0;
    long long painted_cpu = 0;
    long long asleep = 0;  // when the event loop last went to sleep
    long long asleep_cpu = 0;
};

void install_ready_probe() {
    QCoreApplication::instance()->installEventFilter(new ReadyProbe(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_ready_probe)
