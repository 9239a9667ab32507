#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QString>
#include <QStyle>
#include <QStyleOptionHeaderV2>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>

namespace sorvelle::testing {

// What the user sees of a table's texts, measured as Qt draws them rather
// than with the program's own measure of what a column needs.
namespace shown_text_detail {

// Qt initialises the style options that it draws a cell and a heading with in
// protected functions; these name them for a pointer to member.
struct View : QTableView {
    using QTableView::initViewItemOption;
};
struct Delegate : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};
struct Header : QHeaderView {
    using QHeaderView::initStyleOptionForIndex;
};

// The pixels to spare beside a cell's text in the rectangle that the view's
// style gives it: negative where the text is cut.
inline qreal cell_room_to_spare(const QTableView& view, int row, int column) {
    const QModelIndex index = view.model()->index(row, column);
    QStyleOptionViewItem cell;
    (view.*&View::initViewItemOption)(&cell);
    cell.rect = view.visualRect(index);
    const auto* delegate =
        qobject_cast<const QStyledItemDelegate*>(view.itemDelegateForIndex(index));
    (delegate->*&Delegate::initStyleOption)(&cell, index);
    const QStyle* style = view.style();
    // QCommonStyle draws an item's text inside that rectangle less a focus
    // frame's margin and a pixel on each side.
    const int inside = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    return style->subElementRect(QStyle::SE_ItemViewItemText, &cell, &view).width() - inside -
           QFontMetricsF(cell.font).horizontalAdvance(cell.text);
}

// ... and beside a heading in its section's label rectangle, in bold where
// the style draws it so.
inline qreal heading_room_to_spare(const QTableView& view, int column) {
    const QHeaderView& header = *view.horizontalHeader();
    QStyleOptionHeaderV2 heading;
    heading.initFrom(&header);
    (header.*&Header::initStyleOptionForIndex)(&heading, column);
    heading.rect = QRect(header.sectionViewportPosition(column), 0, header.sectionSize(column),
                         header.height());
    QFont font = header.font();
    font.setBold((heading.state & QStyle::State_On) != 0);
    return header.style()->subElementRect(QStyle::SE_HeaderLabel, &heading, &header).width() -
           QFontMetricsF(font).horizontalAdvance(heading.text);
}

}  // namespace shown_text_detail

// The pixels to spare beside a cell's text, or with row -1 its column's
// heading, at its column's width: negative where the text is cut.
inline qreal room_to_spare(const QTableView& view, int row, int column) {
    return row < 0 ? shown_text_detail::heading_room_to_spare(view, column)
                   : shown_text_detail::cell_room_to_spare(view, row, column);
}

// Whether a cell's text, or with row -1 its column's heading, shows whole.
inline bool shows_whole(const QTableView& view, int row, int column) {
    return room_to_spare(view, row, column) >= 0;
}

// The tooltip that pointing at a cell, or with row -1 at its column's
// heading, shows: empty where none shows.
inline QString tooltip_of(const QTableView& view, int row, int column) {
    const QHeaderView& header = *view.horizontalHeader();
    QWidget* area = row < 0 ? header.viewport() : view.viewport();
    const QRect rect = row < 0 ? QRect(header.sectionViewportPosition(column), 0,
                                       header.sectionSize(column), header.height())
                               : view.visualRect(view.model()->index(row, column));
    QHelpEvent event(QEvent::ToolTip, rect.center(), area->mapToGlobal(rect.center()));
    QApplication::sendEvent(area, &event);
    return event.isAccepted() ? QToolTip::text() : QString();
}

}  // namespace sorvelle::testing
