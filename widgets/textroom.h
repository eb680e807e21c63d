#pragma once
// Room for a control's text. A form gives many controls a fixed or least width or height; in the
// skin's font at 120 or 144 DPI, or in a longer translation, their text needs more. The size set
// now stays the least the control keeps, and it grows to what its style asks for its text:
// measured when it is shown, and again at each change of its font or style.
#include <QSize>
#include <QString>
#include <Qt>

class QAbstractItemView;
class QLineEdit;
class QWidget;

void keepTextRoom(QWidget *control, Qt::Orientations directions = Qt::Horizontal | Qt::Vertical);

// A width a form gives in pixels for the letters of a 96 DPI screen, grown as far as the
// control's font draws larger on its screen (120 or 144 DPI); px itself up to 100 DPI.
int fontScaled(const QWidget *control, int px);
// The width of a side tree that follows its names (`need`): never narrower than its form's
// `usual` width, and at most half as wide again, grown with the view's letters at larger fonts.
// A longer name is cut or scrolled to; the page beside the tree keeps its room.
int boundedNamesWidth(const QWidget *view, int usual, int need);
// A window's size from its form, grown the same way as far as its screen's free area allows (a
// screen smaller than the form itself bounds nothing): the style's sizes inside it (a header's
// default section, margins) grow with the letters too, and would not fit the form's pixels.
QSize fontScaledSize(const QWidget *window, const QSize &form);
// The fixed width px of a control, grown with its font: applied now, when it is shown and again
// at each change of its font or style.
void keepScaledWidth(QWidget *control, int px);
// The same for a column of a table or tree: its width px grown with the view's font.
void keepScaledColumn(QAbstractItemView *view, int column, int px);
// A cell whose text its column cuts shows the whole text as its tool tip (a cell's own tip
// stays as it is). The view keeps its elision mode: the cut text ends in an ellipsis.
void tipCutTexts(QAbstractItemView *view);
// The same for a line edit: a text longer than its field (a file's path) shows whole as its tip
// (a tip of the field's own stays as it is), disabled or not.
void tipCutText(QLineEdit *edit);
// A tip that shows the text as written. Qt takes a tip that looks like markup for rich text: a
// name from the server or a device holding a tag would lose it, and one holding an image would
// have the file it names read (a device file that never ends holds the program). Ordinary texts
// come back as they are.
QString plainTip(const QString &text);
// A window's layouts, the nested ones too, measured again in the letters its controls have now
// (the skin's font, taken while it was hidden): called as it is shown, it opens at the size it
// keeps instead of growing once drawn.
void settleLayouts(QWidget *window);
// A top-level window moved as little as it takes to lie whole on its screen's free area (at its
// top-left corner where it is larger).
void keepOnScreen(QWidget *window);
