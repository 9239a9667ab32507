#include "app/desktop_identity.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QResource>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/png_image.h"

namespace sorvelle {

QList<QImage> application_icon_images() {
    // Pixmaps only: a theme lookup or an SVG would load Qt's SVG engine at every start.
    const QString file =
        QLatin1Char('/') + QString::fromLatin1(desktop_file_name) + QStringLiteral(".png");
    const QDir sizes(QStringLiteral(":/icons"));
    QList<int> sides;
    for (const QString& size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        sides.append(size.toInt());
    }
    // Smallest first: an X11 window manager gets the sizes in this order, and
    // the largest may not fit into what the X server takes in one request.
    std::sort(sides.begin(), sides.end());
    QList<QImage> images;
    for (const int side : sides) {
        const QResource png(sizes.filePath(QString::number(side)) + file);
        images.append(read_png(png.uncompressedData()));
    }
    return images;
}

QIcon icon_of(QList<QImage> images) {
    QIcon icon;
    for (QImage& image : images) {
        // Kept as decoded, alpha not premultiplied: the form X takes an icon
        // in, which Qt then hands over without converting each size again.
        icon.addPixmap(QPixmap::fromImage(std::move(image), Qt::NoFormatConversion));
    }
    return icon;
}

QIcon application_icon() {
    return icon_of(application_icon_images());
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

void show_with_icon(QWidget* window, const QIcon& icon) {
    window->winId();
    QGuiApplication::setWindowIcon(icon);
    window->show();
}

}  // namespace sorvelle
