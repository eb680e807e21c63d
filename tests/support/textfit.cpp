/*
 * Fit checks for widget texts. Each returns an empty string when the text fits, otherwise a
 * one-line reason naming the widget's class and objectName. Labels are measured against their
 * contents rect, text-only buttons against the room their style's frame leaves, other widgets
 * against their size hint, and view columns against header and content hints. Tree rows may be cut
 * only with an ellipsis and a tooltip giving the full name. Tooltips are read by sending a ToolTip
 * help event. screenFit returns the first reason found among a screen's visible children.
 */
#include "textfit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QTableView>
#include <QTreeView>
#include <QRegularExpression>

namespace clienttest {

QString tipAt(QWidget *target, const QPoint &at)
{
    // Hiding first keeps a tip from an earlier event from being read as this one.
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
    QCoreApplication::sendEvent(target, &help);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return tip;
}

QString shownTipAt(QWidget *target, const QPoint &at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
    // Reads what the visible tooltip label reports as its accessible name, not the text handed to
    // QToolTip. If several such labels show, the last one found wins.
    QCoreApplication::sendEvent(target, &help);
    QString shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *tip = qobject_cast<QLabel *>(w);
        if (tip && tip->isVisible() && tip->objectName() == QLatin1String("qtooltip_label"))
            if (QAccessibleInterface *read = QAccessible::queryAccessibleInterface(tip))
                shown = read->text(QAccessible::Name);
    }
    QToolTip::hideText();
    return shown;
}

namespace {

QString where(const QWidget *w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// The part of the widget that its parents cut away, as a text; empty when none does.
QString clippedByParents(const QWidget *w)
{
    QRect r = w->rect();
    const QWidget *child = w;
    // r is moved into each parent's coordinates by the child's position, up to the window.
    // Example: a 100x20 label at (50,0) in a 120-wide parent gives r = (50,0,100,20). Its right
    // edge of 149 passes the parent's 119, so the label is cut.
    for (const QWidget *p = w->parentWidget(); p && !child->isWindow(); child = p, p = p->parentWidget()) {
        // What a scroll area's viewport hides is scrolled away, not cut.
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()))
            if (area->viewport() == p)
                return QString();
        r.translate(child->pos());
        if (!p->rect().contains(r))
            return QStringLiteral("%1 is cut by %2").arg(where(w), where(p));
    }
    return QString();
}

} // namespace

QString labelFit(const QLabel *label)
{
    const QString text = label->text();
    const int m = label->margin();
    // The margin is taken off every side of the contents rect.
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    const QFontMetrics fm(label->font());
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    // With word wrap set, the bounding rect's height covers every wrapped line.
    const QRect need = fm.boundingRect(room, flags, text);
    if (need.width() > room.width() || need.height() > room.height())
        return QStringLiteral("\"%1\" needs %2x%3, has %4x%5")
            .arg(text)
            .arg(need.width())
            .arg(need.height())
            .arg(room.width())
            .arg(room.height());
    // The text fits the label itself; what remains is whether its parents cut it.
    return clippedByParents(label);
}

namespace {

// A push or tool button that shows only its text: the room inside the frame and padding its style
// draws around it. An empty size where the button shows an icon too.
QSize textRoom(const QAbstractButton *button)
{
    QSize frame;
    if (auto *tool = qobject_cast<const QToolButton *>(button)) {
        // A button that also shows an icon gets an invalid size, so widgetFit falls back to the
        // size-hint check.
        if (!tool->icon().isNull() && tool->toolButtonStyle() != Qt::ToolButtonTextOnly)
            return QSize();
        QStyleOptionToolButton option;
        option.initFrom(tool);
        option.toolButtonStyle = tool->toolButtonStyle();
        // Measuring zero contents gives the style's frame and padding alone. A button of 80x24
        // with a frame of 16x10 leaves 64x14 for text.
        frame = tool->style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(0, 0), tool);
    } else if (qobject_cast<const QPushButton *>(button) && button->icon().isNull()) {
        QStyleOptionButton option;
        option.initFrom(button);
        frame = button->style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, 0), button);
    } else {
        return QSize();
    }
    // When the frame is larger than the button, a side goes negative and the size is invalid,
    // which also falls back to the size-hint check.
    return button->size() - frame;
}

} // namespace

QString widgetFit(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return labelFit(label);
    if (auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        const QSize room = textRoom(button);
        if (room.isValid()) {
            // Across, the text's advance; up and down, its glyphs' own height (the style centres
            // the line, so the font's leading may reach into the padding).
            const QFontMetrics fm = button->fontMetrics();
            // TextShowMnemonic keeps a mnemonic '&' out of the width.
            const QSize text(fm.size(Qt::TextShowMnemonic, button->text()).width(),
                             fm.tightBoundingRect(button->text()).height());
            if (text.width() > room.width() || text.height() > room.height())
                return QStringLiteral("%1 \"%2\" leaves %3x%4 inside its frame, its text needs %5x%6")
                    .arg(where(widget), button->text())
                    .arg(room.width())
                    .arg(room.height())
                    .arg(text.width())
                    .arg(text.height());
            return clippedByParents(widget);
        }
    }
    // Every other widget must be at least as large as its size hint in both directions.
    const QSize hint = widget->sizeHint();
    if (widget->width() < hint.width() || widget->height() < hint.height())
        return QStringLiteral("%1 is %2x%3, its text needs %4x%5")
            .arg(where(widget))
            .arg(widget->width())
            .arg(widget->height())
            .arg(hint.width())
            .arg(hint.height());
    return clippedByParents(widget);
}

QString viewFit(const QAbstractItemView *view)
{
    const QHeaderView *header = nullptr;
    if (auto *tree = qobject_cast<const QTreeView *>(view))
        header = tree->isHeaderHidden() ? nullptr : tree->header();
    else if (auto *table = qobject_cast<const QTableView *>(view))
        header = table->horizontalHeader()->isVisible() ? table->horizontalHeader() : nullptr;
    // Only trees and tables with a visible header and a model are checked. Every other view
    // passes.
    if (!header || !view->model())
        return QString();
    // Hidden sections are skipped. Each column needs the larger of its header hint and its content
    // hint, and the first column that is too narrow is reported.
    for (int c = 0; c < view->model()->columnCount(view->rootIndex()); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int width = header->sectionSize(c);
        const int need = qMax(header->sectionSizeHint(c), view->sizeHintForColumn(c));
        if (width < need)
            return QStringLiteral("%1 column %2 (\"%3\") is %4 wide, its texts need %5")
                .arg(where(view))
                .arg(c)
                .arg(view->model()->headerData(c, Qt::Horizontal).toString())
                .arg(width)
                .arg(need);
    }
    return QString();
}

QString treeNamesFit(QTreeView *tree)
{
    const QRect shown = tree->viewport()->rect();
    // A horizontal scroll bar counts as a fault by itself.
    if (tree->horizontalScrollBar()->isVisible())
        return QStringLiteral("%1 scrolls sideways").arg(where(tree));
    // Walks the shown rows downward from the top, through expanded rows only, and stops at the
    // first row below the viewport.
    for (QModelIndex row = tree->indexAt(QPoint(1, 1)); row.isValid(); row = tree->indexBelow(row)) {
        const QRect cell = tree->visualRect(row);
        if (cell.top() > shown.bottom())
            break;
        const QString name = row.data(Qt::DisplayRole).toString();
        if (cell.right() > shown.right())
            return QStringLiteral("%1: \"%2\" ends at %3 in a tree of %4 px").arg(where(tree), name).arg(cell.right()).arg(shown.width());
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        option.font = tree->font();
        option.fontMetrics = tree->fontMetrics();
        option.rect = cell;
        // A delegate hint wider than the cell means the name is cut. That is accepted only when
        // the tree elides and the tooltip gives the full name.
        if (tree->itemDelegate(row)->sizeHint(option, row).width() <= cell.width())
            continue;
        if (tree->textElideMode() == Qt::ElideNone)
            return QStringLiteral("%1: \"%2\" is cut with no ellipsis").arg(where(tree), name);
        const QString tip = tipAt(tree->viewport(), cell.center());
        if (tip != name)
            return QStringLiteral("%1: the cut \"%2\" shows the tip \"%3\"").arg(where(tree), name, tip);
    }
    return QString();
}

QString screenFit(const QWidget *screen)
{
    for (const QWidget *w : screen->findChildren<QWidget *>()) {
        // Hidden widgets are skipped, and so are widgets in another window, such as dialogs
        // parented to the screen.
        if (!w->isVisibleTo(screen) || w->window() != screen->window())
            continue;
        QString why;
        if (auto *view = qobject_cast<const QAbstractItemView *>(w))
            why = viewFit(view);
        else if (auto *label = qobject_cast<const QLabel *>(w))
            why = label->text().isEmpty() ? QString() : labelFit(label);
        else if (auto *button = qobject_cast<const QAbstractButton *>(w))
            why = button->text().isEmpty() ? QString() : widgetFit(w);
        else if (qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
            why = widgetFit(w);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

bool hasChinese(const QString &text)
{
    // One character from the CJK Unified Ideographs block (U+4E00 to U+9FFF) is enough.
    static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return text.contains(han);
}

} // namespace clienttest
