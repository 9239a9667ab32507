#include "app/desktop_identity.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>

namespace sorvelle {

QIcon application_icon() {
    // Pixmaps only: a theme lookup or an SVG would load Qt's SVG engine at every start.
    QIcon icon;
    const QString file =
        QLatin1Char('/') + QString::fromLatin1(desktop_file_name) + QStringLiteral(".png");
    const QDir sizes(QStringLiteral(":/icons"));
    // Read by Qt's own PNG reader: left to guess, or even told "png", Qt first
    // offers the file to every image plugin, which loads them all, the SVG
    // plugin among them.
    QList<int> sides;
    for (const QString& size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        sides.append(size.toInt());
    }
    // Smallest first: an X11 window manager gets the sizes in this order, and
    // the largest may not fit into what the X server takes in one request.
    std::sort(sides.begin(), sides.end());
    for (const int side : sides) {
        QImageReader reader(sizes.filePath(QString::number(side)) + file, "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

void apply_desktop_identity(QGuiApplication& application) {
    // Without a fixed name Qt takes the window class from argv[0], which a
    // symlink or a wrapper script changes.
    QCoreApplication::setApplicationName(QString::fromLatin1(application_name));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktop_file_name));
    application.setWindowIcon(application_icon());
}

}  // namespace sorvelle
