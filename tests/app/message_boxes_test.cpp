/*
 * Opens real message boxes through QtMessageBoxes and checks the title, texts and text formats
 * they end up with. A helper queues a zero-delay timer and then makes the blocking show() call.
 * The timer fires inside the dialog's own event loop, copies the box's values into a SeenBox and
 * accepts the box, which lets show() return and the test compare the copy.
 */
#include "app/message_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace sorvelle::testing {
namespace {

struct SeenBox {
    bool seen = false;
    QString title, text, informative;
    Qt::TextFormat text_format = Qt::AutoText;
    Qt::TextFormat informative_format = Qt::AutoText;
};

// Shows a real box and closes it from the event loop it waits in.
SeenBox show_and_close(BoxKind kind, const QString& text, const QString& informative) {
    SeenBox seen;
    // Queued before show(), because that call doesn't return while the box is open.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.text_format = box->textFormat();
        // Qt's internal label is found by its object name. If it isn't there, the format stays
        // AutoText, which the PlainText check rejects.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            seen.informative_format = label->textFormat();
        }
        box->accept();
    });
    QtMessageBoxes().show(nullptr, kind, text, informative);
    return seen;
}

TEST(QtMessageBoxesTest, TheServicesWordsAreASecondParagraphOfPlainText) {
    // The tag and the entity would turn into bold type and a bare ampersand if the text were taken
    // as rich text.
    const QString reason = QStringLiteral("The service answered 402: <b>Premium</b> &amp; more");
    const SeenBox box = show_and_close(
        BoxKind::error, QStringLiteral("Failed to fetch data. Please try again."), reason);
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.title, QStringLiteral("Error"));
    EXPECT_EQ(box.text, QStringLiteral("Failed to fetch data. Please try again."));
    EXPECT_EQ(box.informative, reason);
    EXPECT_EQ(box.text_format, Qt::PlainText);
    EXPECT_EQ(box.informative_format, Qt::PlainText);
}

TEST(QtMessageBoxesTest, ABoxWithoutASecondParagraphHasNone) {
    const SeenBox box =
        show_and_close(BoxKind::info, QStringLiteral("API Key saved successfully."), {});
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.title, QStringLiteral("Info"));
    EXPECT_EQ(box.text, QStringLiteral("API Key saved successfully."));
    EXPECT_TRUE(box.informative.isEmpty());
}

}  // namespace
}  // namespace sorvelle::testing
