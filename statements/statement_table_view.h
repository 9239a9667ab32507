#pragma once

#include <QTableView>
#include <vector>

#include "statements/column_fit.h"

namespace sorvelle {

class CutHeadingTips;
class StatementTableModel;

// Headings only, no row numbers and no scroll bars; it asks for the height of
// its heading and ten rows, and for the width of its columns at their widest
// texts in the view's own fonts. Given less, it fits its columns to the room,
// numbers whole and the newest periods in sight (see fit_columns); a text cut
// to its column's width shows whole as a tooltip.
class StatementTableView final : public QTableView {
    Q_OBJECT

public:
    static constexpr int visible_rows = 10;

    // Takes ownership of the model through Qt parenting.
    StatementTableView(StatementTableModel* model, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void measure_texts();
    void set_column_widths();

    StatementTableModel* table_model;
    CutHeadingTips* headings;
    std::vector<ColumnNeeds> needs;
    int widest_width = 0;
};

}  // namespace sorvelle
