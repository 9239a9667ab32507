#pragma once

#include <QIcon>
#include <QString>

#include "build_config.h"

class QGuiApplication;
class QWidget;

namespace sorvelle {

// The name of the desktop entry, the icon and the AppStream component: the
// Wayland app id and the X11 window class tie the window to these.
inline constexpr auto& desktop_file_name = build_config::app_id;
// The X11 window class (the desktop entry's StartupWMClass).
inline constexpr char application_name[] = "sorvelle";

// The icon as the program carries it: the PNG renditions that the hicolor
// theme gets beside the SVG, one a size, compiled in as their pixels.
QIcon application_icon();

// Names the desktop entry and fixes the window class, which a window takes
// as it is made. Call right after the application object is made.
void name_application();

// Names the application as name_application() does and gives every window
// the program's icon. Call once, right after the application object is made.
void apply_desktop_identity(QGuiApplication& application);

// Shows `window`, the program's main window, with the program's icon, which
// becomes every window's. Call after name_application(), instead of giving
// the icon first. On X11 the window is made first and takes the icon as a
// property straight from the compiled-in pixels before it maps, where a
// window manager and a task switcher read it; the application takes the
// icon once the window's first frame is up. Qt would otherwise copy all
// sizes several times and hand the icon of a window made after it to X
// twice, some 360 KiB each time, before the window could map.
void show_with_icon(QWidget* window);

}  // namespace sorvelle
