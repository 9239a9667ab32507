#include "app/desktop_identity.h"

#include <QGuiApplication>

namespace sorvelle {

QIcon application_icon() {
    const QString name = QString::fromLatin1(desktop_file_name);
    return QIcon::fromTheme(name,
                            QIcon(QStringLiteral(":/icons/") + name + QStringLiteral(".svg")));
}

void apply_desktop_identity(QGuiApplication& application) {
    // Without a fixed name Qt takes the window class from argv[0], which a
    // symlink or a wrapper script changes.
    QCoreApplication::setApplicationName(QString::fromLatin1(application_name));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktop_file_name));
    application.setWindowIcon(application_icon());
}

}  // namespace sorvelle
