#pragma once

#include <QFont>
#include <QString>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <functional>
#include <vector>

#include "statements/column_fit.h"

class QTableView;

namespace sorvelle {

// The fonts a table draws its texts in, and the room its style keeps around
// a text. A heading is drawn in bold while its column holds the selection,
// so a heading needs the wider of the two.
struct TableFonts {
    QFont cells;
    QFont headings;
    QFont bold_headings;
    int cell_margins = 0;
    int heading_margins = 0;
};

// The fonts that `view` draws its cells and headings in, and the room its
// style keeps around a text in a cell that `cell` lays out and a heading that
// `heading` lays out, whatever their rectangles.
TableFonts table_fonts(const QTableView& view, QStyleOptionViewItem cell,
                       QStyleOptionHeader heading);

// What each column of a table of `columns` columns of `rows` cells needs,
// whose headings `heading(column)` and cells `cell(row, column)` give.
// Numbers, dates and times are summed from their characters' advances; any
// other text is shaped once however often it repeats.
std::vector<ColumnNeeds> measure_table(
    const TableFonts& fonts, int rows, int columns,
    const std::function<const QString&(int column)>& heading,
    const std::function<const QString&(int row, int column)>& cell);

}  // namespace sorvelle
