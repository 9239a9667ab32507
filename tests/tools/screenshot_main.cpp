// Draws the window after a pull of the statement service's recorded answers,
// served by the fake service, for the README's screenshot:
//   sorvelle_screenshot OUTPUT.png [YEARS [WIDTHxHEIGHT]]
// YEARS repeats the recorded year that many times, as plans with a longer
// history answer; WIDTHxHEIGHT sets the window's size instead of its own.
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/financial_analysis_app.h"
#include "recorded_session.h"

namespace {

// Runs a nested event loop for the given milliseconds, so queued layout and paint events are
// delivered; a plain sleep would leave them waiting.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    int years = 1;
    int width = 0;
    int height = 0;
    // The order of the tests matters: argc is checked before argv is read, and years is assigned
    // inside the condition. atoi gives 0 for text such as "abc", so that ends in the usage message
    // too.
    if (argc < 2 || argc > 4 || (argc >= 3 && (years = std::atoi(argv[2])) < 1) ||
        (argc == 4 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2)) {
        std::fprintf(stderr, "usage: sorvelle_screenshot OUTPUT.png [YEARS [WIDTHxHEIGHT]]\n");
        return 2;
    }

    sorvelle::testing::RecordedSession session("screenshot");
    // For a single year the answers that RecordedSession set up stay in place. Longer histories
    // must replace them before the pull below asks for them.
    if (years > 1) {
        for (const auto& kind : sorvelle::statement_kinds) {
            const std::string segment = kind.path_segment;
            session.service.answer(
                "/stable/" + segment,
                {200, sorvelle::testing::recorded_statement_for_years(segment, years), {}, {}});
        }
    }
    const auto& boxes = session.boxes;
    sorvelle::FinancialAnalysisApp& app = *session.app;
    app.api_key_entry->setText(QStringLiteral("screenshot-key"));
    // Both stay 0 when no size was given, which leaves the window at its own size.
    if (width > 0 && height > 0) {
        app.root->resize(width, height);
    }
    app.root->show();

    app.load_sp500_tickers();
    // The " - " ends the symbol, so a longer one that merely begins with AAPL does not match.
    const auto found =
        app.ticker_listbox->findItems(QStringLiteral("AAPL - "), Qt::MatchStartsWith);
    if (found.isEmpty()) {
        std::fprintf(stderr, "no AAPL entry in the constituents list\n");
        return 1;
    }
    app.ticker_listbox->setCurrentItem(found.front());
    app.ticker_listbox->scrollToItem(found.front(), QAbstractItemView::PositionAtCenter);
    app.pull_financials();
    // Boxes are recorded, so a message from the pull shows up only here; stopping now leaves no
    // image written.
    if (!boxes.shown.empty()) {
        std::fprintf(stderr, "the pull showed a box: %s\n",
                     boxes.shown.front().text.toUtf8().constData());
        return 1;
    }
    settle(300);

    if (std::getenv("SORVELLE_SCREENSHOT_DEBUG")) {
        std::fprintf(stderr, "root %dx%d min %dx%d output %dx%d\n", app.root->width(),
                     app.root->height(), app.root->minimumSizeHint().width(),
                     app.root->minimumSizeHint().height(), app.output_frame->width(),
                     app.output_frame->height());
    }
    QPixmap shot = app.root->grab();
    // Qt picks the image format from the file name's suffix.
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
