#include "app/desktop_identity.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/icon_pixels.h"

namespace sorvelle {

namespace {

// Puts the program's icon on `window`, made but not yet mapped, straight
// from the compiled-in pixels; false where it is no X11 window.
bool put_icon_on_x11_window(QWidget* window) {
    // Qt's offscreen platform answers for X11 as well, with no connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return false;
    }
    static constexpr char name[] = "_NET_WM_ICON";
    const xcb_intern_atom_cookie_t asked = xcb_intern_atom(connection, 0, sizeof name - 1, name);
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, asked, nullptr), &std::free);
    // As Qt does: a property longer than one request takes is left out.
    if (atom == nullptr || icon_pixels.size() > xcb_get_maximum_request_length(connection)) {
        return false;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom->atom, XCB_ATOM_CARDINAL, 32,
                        static_cast<std::uint32_t>(icon_pixels.size()), icon_pixels.data());
    return true;
}

}  // namespace

QIcon application_icon() {
    // Pixmaps only: a theme lookup or an SVG would load Qt's SVG engine at every start.
    QIcon icon;
    for (std::size_t at = 0; at + 2 <= icon_pixels.size();) {
        const auto width = static_cast<int>(icon_pixels[at]);
        const auto height = static_cast<int>(icon_pixels[at + 1]);
        const QImage image(reinterpret_cast<const uchar*>(&icon_pixels[at + 2]), width, height,
                           QImage::Format_ARGB32);
        // Alpha not premultiplied, as X takes it: Qt then hands each size
        // over as it is, where a premultiplied pixmap is converted each time.
        icon.addPixmap(QPixmap::fromImage(image, Qt::NoFormatConversion));
        at += 2 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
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
    if (put_icon_on_x11_window(window)) {
        // The window holds its icon now. As a window with an icon of its own
        // it is left out when the application's icon is handed to every
        // window, which would send the same pixels to X once more.
        window->setAttribute(Qt::WA_SetWindowIcon);
    }
    QGuiApplication::setWindowIcon(application_icon());
    window->show();
}

}  // namespace sorvelle
