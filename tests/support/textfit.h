#pragma once
// Whether a widget shows its whole text: measured with the widget's own font and the size the
// style asks for, so a fixed size that the skin's padding or a longer translation outgrows is
// found.
#include <QString>

class QAbstractItemView;
class QLabel;
class QPoint;
class QTreeView;
class QWidget;

namespace clienttest {
// An empty text when the label's text fits inside its contents (one line, or wrapped within its
// height where it wraps); else what does not fit.
QString labelFit(const QLabel *label);
// The same for buttons, combo boxes, spin boxes and line edits: the widget is at least as large
// as the size its style asks for its text, and lies inside each of its parents.
QString widgetFit(const QWidget *widget);
// The same for the columns of a table or tree view: each shown column is as wide as its header's
// text and as the rows' texts ask.
QString viewFit(const QAbstractItemView *view);
// The same for a tree of names: every row that shows ends inside the tree (nothing scrolls
// sideways), and a name its row cuts ends in an ellipsis and shows whole as its tip.
QString treeNamesFit(QTreeView *tree);
// The tip `target` shows for the pointer resting at `at` (in its own coordinates), as the
// operator's pointer asks it; empty when it shows none. The tip is hidden again.
QString tipAt(QWidget *target, const QPoint &at);
// The same, read as the tip shows it (the words a screen reader hears), not as it was given.
QString shownTipAt(QWidget *target, const QPoint &at);
// widgetFit, labelFit or viewFit for every visible widget under `screen` that shows a text;
// the first that does not fit, or empty.
QString screenFit(const QWidget *screen);
// Whether a text holds Chinese characters (on an English screen only data may).
bool hasChinese(const QString &text);
} // namespace clienttest
