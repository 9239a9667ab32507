#pragma once

#include <QHeaderView>
#include <QStyleOptionHeaderV2>
#include <QStyledItemDelegate>

namespace sorvelle {

// Draws a table's cells as Qt does; a cell whose text is cut to its column's
// width shows the whole text as its tooltip, a whole one shows none. Which
// is which is decided when the tooltip is asked for, from the room the
// style gives the text then.
class CutCellTips final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

// A table's horizontal header as QTableView makes it; a heading cut to its
// section's width shows the whole heading as its tooltip, a whole one none.
class CutHeadingTips final : public QHeaderView {
public:
    explicit CutHeadingTips(QWidget* parent);

    // The style option that the header draws `section`'s heading with, over
    // the section's place in the viewport.
    QStyleOptionHeaderV2 heading_option(int section) const;

protected:
    bool viewportEvent(QEvent* event) override;
};

}  // namespace sorvelle
