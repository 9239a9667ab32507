// The program's window as a user meets it, with real message boxes, against
// the fake service answering with the recorded statements of AAPL; runs until
// the window is closed. The screen reader test in tests/desktop/ drives it by
// keys under Orca:
//   sorvelle_screen_reader_session [--fail-income-after-first-pull] [--delay-ms N]
// With --fail-income-after-first-pull, the income statement is refused with
// status 500 once a first pull has sent its four requests; with --delay-ms,
// each answer waits N ms.
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/desktop_identity.h"
#include "app/financial_analysis_app.h"
#include "app/message_boxes.h"
#include "statements/statement_kinds.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "support/recorded_answers.h"
#include "tools/idle_window.h"

namespace {

using sorvelle::testing::FakeAnswer;

void serve(sorvelle::testing::FakeService& service, std::chrono::milliseconds delay,
           bool fail_income) {
    sorvelle::testing::serve_to_a_new_key(service, [&](const std::string& segment) {
        if (fail_income &&
            segment == sorvelle::statement_kinds[sorvelle::income_statement].path_segment) {
            return FakeAnswer{500, R"({"Error Message":"Request failed."})", delay, {}};
        }
        return FakeAnswer{200, sorvelle::testing::recorded_statement(segment), delay, {}};
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    sorvelle::testing::TemporaryHome home;
    QApplication application(argc, argv);
    sorvelle::name_application();
    bool fail_income_later = false;
    std::chrono::milliseconds delay{0};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fail-income-after-first-pull") == 0) {
            fail_income_later = true;
        } else if (std::strcmp(argv[i], "--delay-ms") == 0 && i + 1 < argc) {
            delay = std::chrono::milliseconds(std::stoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: sorvelle_screen_reader_session [--fail-income-after-first-pull] "
                         "[--delay-ms N]\n");
            return 2;
        }
    }

    sorvelle::testing::FakeService service;
    serve(service, delay, false);
    sorvelle::QtMessageBoxes boxes;
    const auto owned = sorvelle::testing::make_recording_app(
        boxes, service.base_url(), service.ca_file(), SORVELLE_RESOURCE_DIR);
    sorvelle::FinancialAnalysisApp& app = *owned;
    app.api_key = "session-key";

    // The answers change between pulls, never during one: the check runs
    // from the event loop, which a pull's requests leave only to wait.
    QTimer switcher;
    if (fail_income_later) {
        QObject::connect(&switcher, &QTimer::timeout, [&] {
            if (service.requests().size() >= sorvelle::statement_kinds.size()) {
                serve(service, delay, true);
                switcher.stop();
            }
        });
        switcher.start(50);
    }
    sorvelle::show_with_icon(app.root.get());
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
