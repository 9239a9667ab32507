// The other half of the Qt thread data replay: a thread object that the
// program itself makes and loses, holding a buffer of its own, is reported
// by the leak check under the options that every test gets, whatever
// lsan.supp skips for Qt's own threads.
//   sorvelle_thread_lost_by_the_program
// Ends with the leak check's report and its failing status.
#include <sanitizer/lsan_interface.h>

#include <QCoreApplication>
#include <QThread>
#include <thread>
#include <vector>

namespace {

class HoldingThread final : public QThread {
public:
    std::vector<char> buffer = std::vector<char>(4096, 'x');

private:
    void run() override {}
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // Made and lost on a thread that has ended by the check, so that no
    // register or stack slot of a live thread still holds its address.
    std::thread([] {
        auto* thread = new HoldingThread;
        thread->start();
        thread->wait();
    }).join();
    __lsan_do_leak_check();
    return 0;
}
