// Linked into a program beside its own unchanged main(): once the first
// top-level window has painted, prints when that happened and how much memory
// the process holds, then ends the event loop.
//
// Output, one line on standard output:
//   first_paint_monotonic_ns=<CLOCK_MONOTONIC at the first frame> rss_bytes=<resident set>
//   cpu_ns=<processor time of all the process's threads until then>

#include <unistd.h>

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

class FirstPaintFilter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            seen = true;
            // The frame is complete once this paint and the flush that follows
            // it are done, which is when the event loop next comes round.
            QTimer::singleShot(0, [] {
                const long long painted = clock_ns(CLOCK_MONOTONIC);
                std::printf("first_paint_monotonic_ns=%lld rss_bytes=%lld cpu_ns=%lld\n", painted,
                            resident_bytes(), clock_ns(CLOCK_PROCESS_CPUTIME_ID));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool seen = false;
};

void install_first_paint_probe() {
    QCoreApplication::instance()->installEventFilter(
        new FirstPaintFilter(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_first_paint_probe)
