#include "statements/cut_text_tips.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include "statements/text_room.h"

namespace sorvelle {

namespace {

// Shows `whole` as the tooltip asked for by `event` over `area` of `widget`,
// or hides the tooltip where `whole` is empty; accepts the event only for a
// tooltip shown, as Qt's own item delegates do.
bool show_tip(QHelpEvent* event, QWidget* widget, const QRect& area, const QString& whole) {
    QToolTip::showText(event->globalPos(), whole, widget,
                       QRect(widget->mapToGlobal(area.topLeft()), area.size()));
    event->setAccepted(!whole.isEmpty());
    return event->isAccepted();
}

}  // namespace

bool CutCellTips::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                            const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip ||
        !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const bool cut = QFontMetricsF(cell.font).horizontalAdvance(cell.text) > text_room(cell, view);
    return show_tip(event, view->viewport(), option.rect, cut ? cell.text : QString());
}

CutHeadingTips::CutHeadingTips(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // As QTableView sets up the header it makes itself.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QStyleOptionHeaderV2 CutHeadingTips::heading_option(int section) const {
    QStyleOptionHeaderV2 heading;
    initStyleOption(&heading);
    initStyleOptionForIndex(&heading, section);
    heading.rect = QRect(sectionViewportPosition(section), 0, sectionSize(section), height());
    return heading;
}

bool CutHeadingTips::viewportEvent(QEvent* event) {
    const int section = event->type() == QEvent::ToolTip
                            ? logicalIndexAt(static_cast<QHelpEvent*>(event)->pos())
                            : -1;
    if (section < 0) {
        return QHeaderView::viewportEvent(event);
    }
    const QStyleOptionHeaderV2 heading = heading_option(section);
    // The style draws a heading in bold while its column holds the selection.
    QFont font = this->font();
    font.setBold((heading.state & QStyle::State_On) != 0);
    const bool cut = QFontMetricsF(font).horizontalAdvance(heading.text) > text_room(heading, this);
    show_tip(static_cast<QHelpEvent*>(event), viewport(), heading.rect,
             cut ? heading.text : QString());
    return true;
}

}  // namespace sorvelle
