#include "app/desktop_identity.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "app/icon_pixels.h"

namespace sorvelle {

QIcon application_icon() {
    // Pixmaps only: a theme lookup or an SVG would load Qt's SVG engine at every start.
    QIcon icon;
    for (const IconRendition& rendition : icon_renditions) {
        const QImage image(reinterpret_cast<const uchar*>(rendition.argb), rendition.side,
                           rendition.side, QImage::Format_ARGB32);
        // Alpha not premultiplied, as X takes it: Qt then hands each size
        // over as it is, where a premultiplied pixmap is converted each time.
        icon.addPixmap(QPixmap::fromImage(image, Qt::NoFormatConversion));
    }
    return icon;
}

void name_application() {
    // Without a fixed name Qt takes the window class from argv[0], which a
    // symlink or a wrapper script changes.
    QCoreApplication::setApplicationName(QString::fromLatin1(application_name));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktop_file_name));
}

void apply_desktop_identity(QGuiApplication& application) {
    name_application();
    application.setWindowIcon(application_icon());
}

void show_with_icon(QWidget* window) {
    window->winId();
    QGuiApplication::setWindowIcon(application_icon());
    window->show();
}

}  // namespace sorvelle
