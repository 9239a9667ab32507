#include "app/message_boxes.h"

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
    return {};
}

void QtMessageBoxes::show(QWidget* parent, BoxKind kind, const QString& text) {
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == BoxKind::warning) {
        icon = QMessageBox::Warning;
    } else if (kind == BoxKind::error) {
        icon = QMessageBox::Critical;
    }
    QMessageBox box(icon, box_title(kind), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace sorvelle
