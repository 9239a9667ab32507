#include "statements/text_room.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace sorvelle {

namespace {

const QStyle* style_of(const QWidget* widget) {
    return widget != nullptr ? widget->style() : QApplication::style();
}

}  // namespace

int text_room(const QStyleOptionViewItem& cell, const QWidget* view) {
    const QStyle* style = style_of(view);
    // QCommonStyle, which Qt's own styles draw item views with, lays the text
    // out a focus frame's margin and a pixel in from each side of its rectangle.
    const int inset = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view).width() - 2 * inset;
}

int text_room(const QStyleOptionHeader& heading, const QWidget* header) {
    return style_of(header)->subElementRect(QStyle::SE_HeaderLabel, &heading, header).width();
}

}  // namespace sorvelle
