#pragma once

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QString>
#include <QTableView>

#include "statements/statement_table_view.h"

namespace sorvelle::testing {

// Whether a cell's text, or with row -1 its column's heading, shows whole at
// its column's width, as Qt would elide it.
inline bool shows_whole(const QTableView& view, int row, int column) {
    const TableFonts fonts = table_fonts(view);
    const auto* model = view.model();
    const int width = view.columnWidth(column);
    if (row < 0) {
        const QString text = model->headerData(column, Qt::Horizontal).toString();
        return view.horizontalHeader()->fontMetrics().elidedText(
                   text, Qt::ElideRight, width - fonts.heading_margins) == text;
    }
    const QString text = model->index(row, column).data().toString();
    return view.fontMetrics().elidedText(text, Qt::ElideRight, width - fonts.cell_margins) == text;
}

}  // namespace sorvelle::testing
