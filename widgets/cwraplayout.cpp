/*
 * Lays out the groups through place(), which both setGeometry and heightForWidth call. place()
 * first breaks the groups into lines by their minimum widths, then, only when asked to apply, sets
 * each group's geometry line by line. sizeHint instead puts every visible group on one line at its
 * preferred width, and minimumSize needs only the largest single group. The layout owns its items
 * and deletes them when it is destroyed.
 */
#include "cwraplayout.h"

#include <QWidget>

CWrapLayout::CWrapLayout(QWidget *parent, int spacing)
    : QLayout(parent)
    , m_spacing(spacing)
{
}

CWrapLayout::~CWrapLayout()
{
    // takeAt removes each item from m_items, so index 0 keeps yielding the next one until the list
    // is empty and takeAt returns null.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void CWrapLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *CWrapLayout::takeAt(int index)
{
    // An index out of range gives null instead of failing, which is what ends the destructor's
    // loop.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize CWrapLayout::minimumSize() const
{
    QSize size;
    // expandedTo takes each dimension's maximum, giving the widest minimum width and the tallest
    // minimum height, not their sum.
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize CWrapLayout::sizeHint() const
{
    // Every group on one line.
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // Spacing goes only between groups: preferred widths 100 and 80 with spacing 6 give 186.
        width += (width ? m_spacing : 0) + item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void CWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int CWrapLayout::place(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // The groups of each line, each at its preferred width where the line has room for it.
    QList<QList<QLayoutItem *>> lines;
    int used = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const int w = item->minimumSize().width();
        // used > 0 lets a group wider than the area still start its own line. With no such check,
        // an empty line would come before it. With an area of 200 and spacing 6, groups of 120 and
        // 80 need 206, so the 80 goes to a second line.
        if (lines.isEmpty() || (used > 0 && used + m_spacing + w > area.width())) {
            lines.append(QList<QLayoutItem *>());
            used = 0;
        }
        used += (used ? m_spacing : 0) + w;
        lines.last().append(item);
    }
    int y = area.top();
    for (int l = 0; l < lines.size(); ++l) {
        const QList<QLayoutItem *> &line = lines.at(l);
        int height = 0;
        int least = 0;
        for (QLayoutItem *item : line) {
            height = qMax(height, item->sizeHint().height());
            least += item->minimumSize().width();
        }
        // A line of n groups has n - 1 gaps.
        least += m_spacing * (line.size() - 1);
        if (apply) {
            // Room beyond the least widths goes to the first group; the last stands at the right.
            const int extra = qMax(0, area.width() - least);
            int x = area.left();
            for (int i = 0; i < line.size(); ++i) {
                QLayoutItem *item = line.at(i);
                int w = item->minimumSize().width();
                if (i == 0)
                    w = qMin(w + extra, qMax(w, item->maximumSize().width()));
                if (i == line.size() - 1 && i > 0)
                    x = qMax(x, area.right() + 1 - w);
                item->setGeometry(QRect(x, y, w, height));
                x += w + m_spacing;
            }
        }
        // Spacing is added only between lines, not after the last one.
        y += height + (l + 1 < lines.size() ? m_spacing : 0);
    }
    // The result includes the margins. heightForWidth passes a zero-height rect, and only its
    // width matters here.
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}
