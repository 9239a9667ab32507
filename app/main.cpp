/*
 * Starts the desktop program: it fills an AppEnvironment with the message boxes, the service URL
 * and two paths found from the executable's directory, hands it to the application object and runs
 * Qt's event loop until that ends.
 */
#include <QApplication>
#include <QWidget>
#include <filesystem>

#include "app/desktop_identity.h"
#include "app/financial_analysis_app.h"
#include "app/message_boxes.h"
#include "app/resources.h"
#include "build_config.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    sorvelle::name_application();

    // Declared before `app` and so destroyed after it; the environment carries only a pointer to
    // it.
    sorvelle::QtMessageBoxes boxes;
    sorvelle::AppEnvironment environment;
    environment.boxes = &boxes;
    environment.service_url = sorvelle::build_config::service_url;
    const std::filesystem::path program_dir = QCoreApplication::applicationDirPath().toStdString();
    environment.resource_dir = sorvelle::resource_directory(program_dir);
    environment.https_module = sorvelle::https_module(program_dir);

    sorvelle::FinancialAnalysisApp app(std::move(environment));
    sorvelle::show_with_icon(app.root.get());
    return QApplication::exec();
}
