// The floor for the start-up measurement: Sorvelle's window, the same widgets
// built the same way, with none of the program behind it (no key file, no
// network library, no data). Whatever Sorvelle takes beyond this to show its
// first frame is its own.

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "app/window_layout.h"

namespace {

// The same construction as the application's start-up, with buttons that do nothing.
std::unique_ptr<QWidget> build_window() {
    auto root = std::make_unique<QWidget>();
    sorvelle::frame_main_window(root.get());
    const sorvelle::InputPanel panel = sorvelle::build_input_panel(root.get());
    for (auto* button : {panel.sp500_button, panel.add_button, panel.remove_button,
                         panel.pull_button, panel.save_button}) {
        QObject::connect(button, &QPushButton::clicked, root.get(), [] {});
    }
    sorvelle::build_output_area(root.get());
    return root;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const auto root = build_window();
    root->show();
    return QApplication::exec();
}
