// Starts the program's window on the platform that QT_QPA_PLATFORM names and,
// once it is shown and before any pull, looks in /proc/self/maps for the
// network stack and the SVG renderer. Then pulls once (nothing listens at the
// address, so the four requests fail) and checks that the same look now finds
// libcurl, so that a clean start means something. Links the program's code
// alone, nothing of the tests' HTTPS service.
//   sorvelle_startup_maps [--allow LIBRARY]...
// Exits with 0 when start-up mapped none of them (but those allowed, which
// are reported all the same) and the pull mapped libcurl.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "app/desktop_identity.h"
#include "app/financial_analysis_app.h"
#include "idle_window.h"

namespace {

// The libraries of `names` that the process has mapped, by file name.
std::set<std::string> mapped(std::initializer_list<const char*> names) {
    std::set<std::string> found;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.rfind('/');
        if (slash == std::string::npos) {
            continue;
        }
        const std::string file = line.substr(slash + 1);
        for (const char* name : names) {
            if (file.starts_with(name)) {
                found.insert(file);
            }
        }
    }
    return found;
}

int fail(const char* what) {
    std::fprintf(stderr, "sorvelle_startup_maps: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    const sorvelle::testing::TemporaryHome home;
    if (!home.valid()) {
        return fail("can't make a temporary HOME");
    }

    QApplication application(argc, argv);
    std::set<std::string> allowed;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) != "--allow") {
            return fail("usage: sorvelle_startup_maps [--allow LIBRARY]...");
        }
        allowed.insert(argv[i + 1]);
    }
    sorvelle::apply_desktop_identity(application);
    std::printf("platform: %s\n", QGuiApplication::platformName().toUtf8().constData());

    sorvelle::testing::RecordingBoxes boxes;
    const auto made = sorvelle::testing::make_idle_app(boxes, home, SORVELLE_HTTPS_MODULE);
    sorvelle::FinancialAnalysisApp& app = *made;
    app.root->show();
    if (!QTest::qWaitForWindowExposed(app.root.get(), 10000)) {
        return fail("the window was never shown");
    }
    // The first frame, and whatever the window manager asks of the window.
    QTest::qWait(200);

    int status = 0;
    for (const auto& file :
         mapped({"libcurl", "libssl", "libgnutls", "libQt6Svg", "libsorvelle_https"})) {
        const bool allow = allowed.contains(file.substr(0, file.find('.')));
        std::printf("mapped before any pull: %s%s\n", file.c_str(), allow ? " (allowed)" : "");
        if (!allow) {
            status = 1;
        }
    }

    app.ticker_entry->setText(QStringLiteral("AAPL"));
    app.add_ticker();
    app.ticker_listbox->setCurrentRow(0);
    app.pull_financials();
    if (boxes.shown.size() != 4) {
        return fail("the pull did not end with four boxes");
    }
    if (mapped({"libcurl"}).empty() || mapped({"libsorvelle_https"}).empty()) {
        return fail("the pull mapped no libcurl: the look at the maps sees nothing");
    }
    std::printf(status == 0 ? "start-up mapped none of the network stack\n"
                            : "start-up mapped libraries that only a pull needs\n");
    return status;
}
