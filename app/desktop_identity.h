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
// icon after that, for the windows made later, such as message boxes, and
// the window is left out of it. Qt hands the icon to X twice for a window
// made after the application has it, and once more to every window when the
// application's icon is set, some 360 KiB each time.
void show_with_icon(QWidget* window);

}  // namespace sorvelle
