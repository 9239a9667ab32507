#include "statements/statement_table_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QMargins>
#include <QStyle>
#include <optional>

#include "statements/statement_table_model.h"

namespace sorvelle {

TableFonts table_fonts(const QTableView& view) {
    const QHeaderView* header = view.horizontalHeader();
    TableFonts fonts;
    fonts.cells = view.font();
    fonts.headings = header->font();
    fonts.bold_headings = header->font();
    fonts.bold_headings.setBold(true);
    // The item margins and the grid line in a cell, the section margins in a heading.
    fonts.cell_margins =
        2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) +
        (view.showGrid() ? 1 : 0);
    fonts.heading_margins =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return fonts;
}

StatementTableView::StatementTableView(StatementTableModel* model, QWidget* parent)
    : QTableView(parent), table_model(model) {
    model->setParent(this);
    setModel(model);
    verticalHeader()->hide();
    // Rows as tall as a line of text, so that all of a pull's tables fit the window together.
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next widget; the arrow keys move between cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    measure_columns();
    fit_columns();
}

// Measured once per font here, not per paint or resize: a pull's tables can
// hold thousands of cells.
void StatementTableView::measure_columns() {
    const StatementTableModel& texts = *table_model;
    needs = measure_table(
        table_fonts(*this), texts.rowCount(), texts.columnCount(),
        [&texts](int row, int column) -> const QString& { return texts.text(row, column); });
    widest_width = 0;
    for (const auto& column : needs.columns) {
        widest_width += column.widest;
    }
}

void StatementTableView::fit_columns() {
    // Until a layout or a caller gives the view its size, the room is unknown.
    std::optional<int> room;
    if (testAttribute(Qt::WA_Resized)) {
        // The viewport's width, also while it waits to be laid out.
        const QMargins margins = viewportMargins();
        room = contentsRect().width() - margins.left() - margins.right();
    }
    const std::vector<int> widths = sorvelle::fit_columns(needs.columns, room);
    table_model->clear_cut();
    for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
        const int width = widths[static_cast<std::size_t>(column)];
        for (int row = -1; row < needs.rows; ++row) {
            if (needs.text(row, column) > width) {
                table_model->mark_cut(row, column);
            }
        }
        if (columnWidth(column) != width) {
            setColumnWidth(column, width);
        }
    }
}

void StatementTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        measure_columns();
        fit_columns();
        updateGeometry();
    }
}

void StatementTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fit_columns();
}

QSize StatementTableView::sizeHint() const {
    const int frame = 2 * frameWidth();
    const int height = horizontalHeader()->sizeHint().height() +
                       visible_rows * verticalHeader()->defaultSectionSize() + frame;
    return {widest_width + frame, height};
}

}  // namespace sorvelle
