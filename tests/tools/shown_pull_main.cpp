// Pulls the statement service's recorded answers (tests/data/service_answers)
// on a real X server, for one, five and thirty-five years, and compares what
// the server shows of the window once the pull is over with the window drawn
// afresh: the pull paints only what each arrival changes, and what it leaves
// on the screen must be what a whole repaint draws.
//   sorvelle_shown_pull
// Exits with 0 when every pull leaves the window as a whole repaint draws it.
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <string>

#include "app/financial_analysis_app.h"
#include "recorded_session.h"

namespace {

// The pixels in which the two differ, and the box around them.
struct Difference {
    long pixels = 0;
    QRect box;
};

Difference compare(QImage a, QImage b) {
    a = a.convertToFormat(QImage::Format_RGB32);
    b = b.convertToFormat(QImage::Format_RGB32);
    Difference difference;
    if (a.size() != b.size()) {
        difference.pixels = -1;
        return difference;
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++difference.pixels;
                difference.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return difference;
}

bool pull_leaves_a_whole_window(int years) {
    sorvelle::testing::RecordedSession session("shown-pull");
    for (const auto& kind : sorvelle::statement_kinds) {
        const std::string segment = kind.path_segment;
        session.service.answer(
            "/stable/" + segment,
            {200, sorvelle::testing::recorded_statement_for_years(segment, years), {}, {}});
    }
    sorvelle::FinancialAnalysisApp& app = *session.app;
    app.root->show();
    if (!QTest::qWaitForWindowExposed(app.root.get(), 10000)) {
        std::fprintf(stderr, "sorvelle_shown_pull: the window was never shown\n");
        return false;
    }
    app.ticker_listbox->addItem(QStringLiteral("AAPL"));
    app.ticker_listbox->setCurrentRow(0);
    // A pull into the empty area, then one over its tables.
    for (int pull = 1; pull <= 2; ++pull) {
        app.pull_financials();
        QTest::qWait(300);
        if (!session.boxes.shown.empty()) {
            std::fprintf(stderr, "sorvelle_shown_pull: the pull showed a box\n");
            return false;
        }
        const QImage shown = app.root->screen()->grabWindow(app.root->winId()).toImage();
        const QImage drawn = app.root->grab().toImage();
        const Difference difference = compare(shown, drawn);
        if (difference.pixels != 0) {
            std::fprintf(stderr,
                         "sorvelle_shown_pull: after pull %d of %d years the screen differs from "
                         "a whole repaint in %ld pixels, within %d,%d %dx%d\n",
                         pull, years, difference.pixels, difference.box.x(), difference.box.y(),
                         difference.box.width(), difference.box.height());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    for (const int years : {1, 5, 35}) {
        if (!pull_leaves_a_whole_window(years)) {
            return 1;
        }
    }
    std::printf("each pull left the window on the screen as a whole repaint draws it\n");
    return 0;
}
