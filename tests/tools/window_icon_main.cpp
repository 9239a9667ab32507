// Shows the program's window as the program does, on the X server that
// DISPLAY names, and reads its icon back from the server: the _NET_WM_ICON
// property must hold every compiled-in size by the time the server has
// mapped the window, and once the first frame is up the application's icon
// (which every later window, a message box among them, takes) must be the
// program's too.
//   sorvelle_window_icon
// Exits with 0 when both hold.
#include <xcb/xcb.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "app/desktop_identity.h"
#include "app/financial_analysis_app.h"
#include "idle_window.h"

namespace {

using Sizes = std::set<std::pair<int, int>>;

const Sizes expected_sizes = {{16, 16}, {24, 24},   {32, 32},  {48, 48},
                              {64, 64}, {128, 128}, {256, 256}};

std::string text_of(const Sizes& sizes) {
    std::string text;
    for (const auto& [width, height] : sizes) {
        text += std::to_string(width) + "x" + std::to_string(height) + " ";
    }
    return text;
}

// The sizes in the window's _NET_WM_ICON, as the server holds it now, read
// through the same connection, after every request sent before.
Sizes icon_sizes_on_server(xcb_connection_t* connection, xcb_window_t window) {
    static constexpr char name[] = "_NET_WM_ICON";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name),
                              nullptr),
        &std::free);
    if (atom == nullptr || atom->atom == XCB_ATOM_NONE) {
        return {};
    }
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1 << 20),
            nullptr),
        &std::free);
    Sizes sizes;
    if (property == nullptr || property->format != 32) {
        return sizes;
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(property.get())) / 4;
    for (std::size_t at = 0; at + 2 <= count; at += 2 + std::size_t{values[at]} * values[at + 1]) {
        sizes.insert({static_cast<int>(values[at]), static_cast<int>(values[at + 1])});
    }
    return sizes;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "sorvelle_window_icon: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    const sorvelle::testing::TemporaryHome home;
    if (!home.valid()) {
        return fail("can't make a temporary HOME");
    }

    QApplication application(argc, argv);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return fail("not connected to an X server");
    }
    sorvelle::name_application();
    sorvelle::testing::RecordingBoxes boxes;
    const auto made = sorvelle::testing::make_idle_app(boxes, home);
    sorvelle::FinancialAnalysisApp& app = *made;

    sorvelle::show_with_icon(app.root.get());
    // The map request has gone out; whatever the server answers now, it
    // answers after it.
    const Sizes at_map = icon_sizes_on_server(x11->connection(), app.root->winId());
    if (at_map != expected_sizes) {
        return fail("the window was mapped with the icon sizes " + text_of(at_map));
    }

    if (!QTest::qWaitForWindowExposed(app.root.get(), 10000)) {
        return fail("the window was never shown");
    }
    QTest::qWait(200);
    Sizes application_sizes;
    for (const QSize& size : QGuiApplication::windowIcon().availableSizes()) {
        application_sizes.insert({size.width(), size.height()});
    }
    if (application_sizes != expected_sizes) {
        return fail("after the first frame the application's icon has the sizes " +
                    text_of(application_sizes));
    }
    const Sizes later = icon_sizes_on_server(x11->connection(), app.root->winId());
    if (later != expected_sizes) {
        return fail("after the first frame the window's icon has the sizes " + text_of(later));
    }
    std::printf("the window was mapped with its icon (%s) and the application took it after\n",
                text_of(at_map).c_str());
    return 0;
}
