// Runs the program's window on the platform that QT_QPA_PLATFORM names, pulls
// the recorded answers from the fake service and then, like the program, runs
// the event loop until the window is closed:
//   sorvelle_session EXPECTED_PLATFORM
// Exits with 0 only if Qt connected to that platform, the window was shown,
// the pull filled four tables and the loop ended when the window closed.
#include <QApplication>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>

#include "app/desktop_identity.h"
#include "app/financial_analysis_app.h"
#include "recorded_session.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "sorvelle_session: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    sorvelle::apply_desktop_identity(application);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sorvelle_session EXPECTED_PLATFORM\n");
        return 2;
    }
    const QString platform = QGuiApplication::platformName();
    std::printf("platform: %s\n", platform.toUtf8().constData());
    if (platform != QString::fromLocal8Bit(argv[1])) {
        return fail("connected to another platform than expected");
    }
    if (QGuiApplication::desktopFileName() != QLatin1String(sorvelle::desktop_file_name) ||
        QApplication::windowIcon().isNull()) {
        return fail("the application names no desktop file or has no icon");
    }

    sorvelle::testing::RecordedSession session("session-key");
    const auto& service = session.service;
    const auto& boxes = session.boxes;
    sorvelle::FinancialAnalysisApp& app = *session.app;
    app.root->show();
    if (!QTest::qWaitForWindowExposed(app.root.get(), 10000)) {
        return fail("the window was never shown");
    }
    std::printf("window shown: %s\n", app.root->windowTitle().toUtf8().constData());

    sorvelle::testing::add_and_select(app, "AAPL");
    app.pull_financials();
    if (!boxes.shown.empty()) {
        std::fprintf(stderr, "box: %s\n", boxes.shown.front().text.toUtf8().constData());
        return fail("the pull showed a box");
    }
    const auto tables = app.output_frame->findChildren<QTableView*>();
    // Four kinds, and the one refusal of the legacy form before them.
    if (tables.size() != 4 || service.requests().size() != 5) {
        return fail("the pull did not fill four tables");
    }
    std::printf("tables: %d\n", static_cast<int>(tables.size()));

    // Repaint with the tables in place, then close the window as a user would;
    // the event loop must end by itself.
    QTimer::singleShot(300, app.root.get(), [&app] { app.root->close(); });
    QTimer::singleShot(20000, &application, [] { QCoreApplication::exit(3); });
    const int status = QApplication::exec();
    std::printf("event loop ended: %d\n", status);
    return status;
}
