#include <QFile>
#include <QLineEdit>
#include <QWidget>
#include <exception>
#include <utility>

#include "app/after_first_show.h"
#include "app/financial_analysis_app.h"
#include "app/message_boxes.h"
#include "settings/key_file.h"

namespace sorvelle {

std::string FinancialAnalysisApp::get_api_key() {
    std::filesystem::path path;
    try {
        path = key_file_path();
    } catch (const KeyFileError&) {
        // With no home directory there is no key file to read; a save reports the cause.
        return {};
    }

    auto stored = read_key_file(path);
    if (stored.state == StoredKeyState::unreadable) {
        // Neither the content nor the parser's message is shown: either may hold the key.
        const QString text =
            QStringLiteral(
                "The API key stored in %1 could not be read. Please enter your API key and "
                "save it again.")
                .arg(QFile::decodeName(QByteArray::fromStdString(path.native())));
        new AfterFirstShow(root.get(), [this, text] {
            run_guarded("start-up", [this, &text] { show_box(BoxKind::warning, text); });
        });
    }
    return std::move(stored.key);
}

void FinancialAnalysisApp::save_api_key() {
    const QString key = api_key_entry->text().trimmed();
    if (key.isEmpty()) {
        show_box(BoxKind::warning, QStringLiteral("Please enter a valid API Key."));
        return;
    }
    std::string new_key = key.toStdString();
    try {
        write_key_file(key_file_path(), new_key);
    } catch (const std::exception& e) {
        // A key that was not kept must not go unnoticed: the stream alone reaches
        // nobody when the program was started from the desktop's menu.
        show_box(BoxKind::error, QStringLiteral("An error occurred: ") +
                                     QString::fromStdString(without_keys(e.what())));
        throw;
    }
    api_key = std::move(new_key);
    show_box(BoxKind::info, QStringLiteral("API Key saved successfully."));
}

}  // namespace sorvelle
