#pragma once

class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace sorvelle {

// The input panel's widgets that the program works with.
struct InputPanel {
    QWidget* frame = nullptr;  // holds all of the below
    QLineEdit* ticker_entry = nullptr;
    QListWidget* ticker_listbox = nullptr;
    QLineEdit* api_key_entry = nullptr;
    QPushButton* sp500_button = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* remove_button = nullptr;
    QPushButton* pull_button = nullptr;
    QPushButton* save_button = nullptr;
};

// Gives the main window its title and the size it opens at.
void frame_main_window(QWidget* root);

// Lays out the main window's grid and builds the input panel in its first
// column. The buttons do nothing yet: the application connects them.
InputPanel build_input_panel(QWidget* root);

// Builds the empty output area in the main window's second column.
QWidget* build_output_area(QWidget* root);

}  // namespace sorvelle
