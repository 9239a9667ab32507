#pragma once

#include <QIcon>
#include <QString>

#include "build_config.h"

class QGuiApplication;

namespace sorvelle {

// The name of the desktop entry, the icon and the AppStream component: the
// Wayland app id and the X11 window class tie the window to these.
inline constexpr auto& desktop_file_name = build_config::app_id;
// The X11 window class (the desktop entry's StartupWMClass).
inline constexpr char application_name[] = "sorvelle";

// The icon as the program carries it: the PNG renditions compiled in, one a
// size, the same that the hicolor theme gets beside the SVG.
QIcon application_icon();

// Names the desktop entry, fixes the window class and gives every window the
// program's icon. Call once, right after the application object is made.
void apply_desktop_identity(QGuiApplication& application);

}  // namespace sorvelle
