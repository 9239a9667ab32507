#pragma once

class QStyleOptionHeader;
class QStyleOptionViewItem;
class QWidget;

namespace sorvelle {

// How wide the room is, in pixels, that the style of `view` gives the text of
// a cell that `cell` lays out in cell.rect: a text wider than that is elided.
// Measuring a column and deciding which texts are cut both ask this, so that
// they agree with each other and with how the style draws.
int text_room(const QStyleOptionViewItem& cell, const QWidget* view);

// ... and the style of `header` gives a heading that `heading` lays out in
// heading.rect: a wider heading runs into the section's margins, or is
// elided, as the Qt release draws it.
int text_room(const QStyleOptionHeader& heading, const QWidget* header);

}  // namespace sorvelle
