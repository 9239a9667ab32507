#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolTip>
#include <algorithm>
#include <functional>

namespace sorvelle::testing {

// What the user sees of a table's texts, judged by what Qt draws: a text shows
// whole at a width where Qt draws it with the same pixels as at a width with
// room for any text. Nothing here knows how much room a style gives a text.
namespace shown_text_detail {

// Qt initialises the style options and paints a heading in protected
// functions; these name them for a pointer to member.
struct View : QTableView {
    using QTableView::initViewItemOption;
};
struct Header : QHeaderView {
    using QHeaderView::initStyleOptionForIndex;
    using QHeaderView::paintSection;
    static auto init_style_option() {
        return static_cast<void (QHeaderView::*)(QStyleOptionHeader*) const>(
            &Header::initStyleOption);
    }
};

using Drawing = std::function<void(QPainter& painter, const QRect& rect)>;

// What `draw` draws over a transparent image of `size`.
inline QImage drawn(QSize size, const QFont& font, const Drawing& draw) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    draw(painter, image.rect());
    painter.end();
    return image;
}

// The pixels in which `with_text` differs from `without`, within the
// rectangle around them; a null image where they don't differ.
inline QImage text_pixels(const QImage& with_text, const QImage& without) {
    int left = with_text.width();
    int right = -1;
    int top = with_text.height();
    int bottom = -1;
    for (int y = 0; y < with_text.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(with_text.constScanLine(y));
        const auto* under = reinterpret_cast<const QRgb*>(without.constScanLine(y));
        for (int x = 0; x < with_text.width(); ++x) {
            if (line[x] != under[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QImage() : with_text.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
}

// A width with room for `text` whatever the style keeps around it, and a
// multiple of four pixels wider than `width`: a centred text moves by an even
// number of pixels, and so lies on the same fraction of a pixel at both, and
// over the same pixels of a background dithered in a two-pixel pattern, as
// the Windows style draws a selected column's heading.
inline int wide_width(int width, const QFont& font, const QString& text) {
    return width + 4 * (QFontMetrics(font).horizontalAdvance(text) + width);
}

// The pixels of a cell's text as the view's delegate draws it with its
// column `width` pixels wide. The delegate leaves an unselected cell's
// background as it finds it.
inline QImage cell_text_at(const QTableView& view, const QModelIndex& index, int width) {
    QStyleOptionViewItem option;
    (view.*&View::initViewItemOption)(&option);
    const QRect cell = view.visualRect(index);
    option.rect =
        QRect(0, 0, cell.width() + width - view.columnWidth(index.column()), cell.height());
    const QAbstractItemDelegate* delegate = view.itemDelegateForIndex(index);
    const QFont& font = view.viewport()->font();
    return text_pixels(
        drawn(option.rect.size(), font,
              [&](QPainter& painter, const QRect&) { delegate->paint(&painter, option, index); }),
        drawn(option.rect.size(), font, [](QPainter&, const QRect&) {}));
}

// ... and of a column's heading as the header paints it `width` pixels wide,
// less the section that the style draws behind it.
inline QImage heading_text_at(const QTableView& view, int column, int width) {
    const QHeaderView& header = *view.horizontalHeader();
    const QSize size(width, header.sizeHint().height());
    const QFont& font = header.viewport()->font();
    return text_pixels(drawn(size, font,
                             [&](QPainter& painter, const QRect& rect) {
                                 (header.*&Header::paintSection)(&painter, rect, column);
                             }),
                       drawn(size, font, [&](QPainter& painter, const QRect& rect) {
                           QStyleOptionHeader section;
                           (header.*Header::init_style_option())(&section);
                           (header.*&Header::initStyleOptionForIndex)(&section, column);
                           section.rect = rect;
                           header.style()->drawControl(QStyle::CE_HeaderSection, &section, &painter,
                                                       &header);
                       }));
}

}  // namespace shown_text_detail

// Whether a cell's text shows whole with its column `width` pixels wide.
inline bool cell_shows_whole_at(const QTableView& view, int row, int column, int width) {
    using namespace shown_text_detail;
    const QModelIndex index = view.model()->index(row, column);
    const int wide =
        wide_width(width, view.font(), view.model()->data(index, Qt::DisplayRole).toString());
    return cell_text_at(view, index, width) == cell_text_at(view, index, wide);
}

// ... with its column as wide as it is.
inline bool cell_shows_whole(const QTableView& view, int row, int column) {
    return cell_shows_whole_at(view, row, column, view.columnWidth(column));
}

// Whether a column's heading shows whole with the column `width` pixels wide,
// in bold where the header draws it so.
inline bool heading_shows_whole_at(const QTableView& view, int column, int width) {
    using namespace shown_text_detail;
    QFont bold = view.horizontalHeader()->font();
    bold.setBold(true);
    const int wide = wide_width(
        width, bold, view.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    return heading_text_at(view, column, width) == heading_text_at(view, column, wide);
}

// ... with the column as wide as it is.
inline bool heading_shows_whole(const QTableView& view, int column) {
    return heading_shows_whole_at(view, column, view.columnWidth(column));
}

namespace shown_text_detail {

// The tooltip that pointing at the middle of `rect` in `area` shows: empty
// where none shows.
inline QString tooltip_at(QWidget* area, const QRect& rect) {
    QHelpEvent event(QEvent::ToolTip, rect.center(), area->mapToGlobal(rect.center()));
    QApplication::sendEvent(area, &event);
    return event.isAccepted() ? QToolTip::text() : QString();
}

}  // namespace shown_text_detail

// The tooltip that pointing at a cell shows: empty where none shows.
inline QString cell_tooltip(const QTableView& view, int row, int column) {
    return shown_text_detail::tooltip_at(view.viewport(),
                                         view.visualRect(view.model()->index(row, column)));
}

// ... and pointing at a column's heading.
inline QString heading_tooltip(const QTableView& view, int column) {
    const QHeaderView& header = *view.horizontalHeader();
    return shown_text_detail::tooltip_at(header.viewport(),
                                         QRect(header.sectionViewportPosition(column), 0,
                                               header.sectionSize(column), header.height()));
}

}  // namespace sorvelle::testing
