/*
 * Turns a BoxKind into the title and icon of an application-modal QMessageBox and blocks in the
 * box's own event loop until the user closes it.
 */
#include "app/message_boxes.h"

#include <QLabel>
#include <QMessageBox>

namespace sorvelle {

QString box_title(BoxKind kind) {
    switch (kind) {
        case BoxKind::info:
            return QStringLiteral("Info");
        case BoxKind::warning:
            return QStringLiteral("Warning");
        case BoxKind::error:
            return QStringLiteral("Error");
    }
    // Reached only by a value outside the enumerators, which gets a null title.
    return {};
}

void QtMessageBoxes::show(QWidget* parent, BoxKind kind, const QString& text,
                          const QString& informative) {
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == BoxKind::warning) {
        icon = QMessageBox::Warning;
    } else if (kind == BoxKind::error) {
        icon = QMessageBox::Critical;
    }
    QMessageBox box(icon, box_title(kind), text, QMessageBox::Ok, parent);
    // The default, Qt::AutoText, would render a text that looks like HTML.
    box.setTextFormat(Qt::PlainText);
    if (!informative.isEmpty()) {
        // This has to come before the lookup below: QMessageBox creates the informative label only
        // once it has such a text.
        box.setInformativeText(informative);
        // The service's words are shown as they are, never read as markup.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace sorvelle
