/*
 * Sets up the download table. A delegate paints column 2's progress number as a status text, and
 * setUp fixes the header, the column widths and the model. deleteRows removes the selected rows
 * through the client facade in ascending row order. Menus run through execMenu, where a stored
 * chooser can answer in place of a person. CBottomFrame filters its own top handle's mouse events
 * so it can resize itself from the top.
 */
#include "cdownloadlist.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "cclient.h"
#include "cinitlanguage.h"
#include "playbacktask.h"
#include "textroom.h"

namespace {

downloadlist::MenuChooser g_chooser;

} // namespace

// The tests run in order: 0 is waiting, 100 and above are finished, -1 is failed, -2 shows 0%, the
// converting value shows its text, and anything else shows its number, so 57 gives "57%".
QString CDownloadListDelegate::progressText(int v)
{
    if (v == 0)
        return CInitLanguage::text(LANGKEY("Playback.Waiting"));
    if (v >= 100)
        return CInitLanguage::text(LANGKEY("Playback.Finished"));
    if (v == -1)
        return CInitLanguage::text(LANGKEY("Playback.download failed"));
    if (v == -2)
        return QStringLiteral("0%");
    if (v == PlaybackTask::ConvertingProgress)
        return CInitLanguage::text(LANGKEY("Playback.Converting"));
    return QString::number(v) + QLatin1Char('%');
}

void CDownloadListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // Only the progress column is painted as text; every other column keeps the default painting.
    if (index.column() != 2) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->drawText(option.rect, Qt::AlignHCenter | Qt::AlignVCenter,
                      progressText(index.data(Qt::DisplayRole).toInt()));
}

namespace downloadlist {

void setUp(CTableView *view, const QFont &font)
{
    view->setItemDelegate(new CDownloadListDelegate(view));
    view->setAlternatingRowColors(true);
    QHeaderView *header = view->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultSectionSize(40);
    header->setMinimumSectionSize(40);
    QFont headerFont = font;
    headerFont.setPixelSize(12);
    header->setFont(headerFont);
    // One line per row: a name wrapped at its spaces would show only its first word.
    view->setWordWrap(false);
    // Names of one range differ at their end ("_2" before the extension): cut in the middle.
    view->setTextElideMode(Qt::ElideMiddle);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->setHidden(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setModel(CClient::instance()->downloadModel());
    // The number's width grows with the letters (120 or 144 DPI); the progress is as wide as
    // its title and its usual texts; the name takes the rest of the list's width, and a name
    // cut in the middle shows whole as its cell's tip.
    keepScaledColumn(view, 0, 50);
    header->ensurePolished();
    const QFontMetrics fm(view->font());
    int progress = header->sectionSizeHint(2);
    // Column 2 becomes as wide as the widest of a waiting, a finished, a midway and a converting
    // text plus 12 px, and never narrower than the header's own hint.
    for (int v : {0, 100, 57, PlaybackTask::ConvertingProgress})
        progress = qMax(progress, fm.horizontalAdvance(CDownloadListDelegate::progressText(v)) + 12);
    header->resizeSection(2, progress);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setMinimumSectionSize(40);
    tipCutTexts(view);
}

// This is an insertion sort: each index goes after every entry whose row is equal or lower, so
// equal rows keep their arrival order, and rows 5, 2, 5 give 2, 5, 5. Other columns are dropped,
// so a row selected across three columns counts once.
void selectedDownloadItemSort(const QList<QModelIndex> &source, QList<QModelIndex> &dest)
{
    for (const QModelIndex &index : source) {
        if (index.column() != 0)
            continue;
        auto it = dest.begin();
        while (it != dest.end() && it->row() <= index.row())
            ++it;
        dest.insert(it, index);
    }
}

int deleteRows(const QModelIndexList &selected)
{
    QList<QModelIndex> sorted;
    selectedDownloadItemSort(selected, sorted);
    int removed = 0;
    // The rows go top down, each passed with the count already removed; the count grows only when
    // deleteDownload returns true.
    for (const QModelIndex &index : qAsConst(sorted))
        if (CClient::instance()->deleteDownload(index, removed))
            ++removed;
    return removed;
}

bool execDeleteMenu(QWidget *parent, bool enabled)
{
    QMenu menu(parent);
    QAction *remove = menu.addAction(CInitLanguage::text(LANGKEY("Playback.Delete")));
    remove->setEnabled(enabled);
    QAction *chosen = execMenu(menu);
    // A chooser can hand back the disabled action, and that does not count as choosing delete.
    return chosen == remove && remove->isEnabled();
}

QAction *execMenu(QMenu &menu)
{
    // A set chooser replaces the popup entirely; with no chooser set, the menu opens at the cursor
    // and blocks until it closes.
    return g_chooser ? g_chooser(menu) : menu.exec(QCursor::pos());
}

void setMenuChooser(MenuChooser chooser)
{
    g_chooser = std::move(chooser);
}

} // namespace downloadlist

CBottomFrame::CBottomFrame(QWidget *parent)
    : QFrame(parent)
{
    setStyleSheet(QStringLiteral("border:0px;"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_handle = new QFrame(this);
    m_handle->setFixedHeight(2);
    m_layout->addWidget(m_handle);
    m_handle->installEventFilter(this);
}

bool CBottomFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_handle)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // The press records the pointer's global y and the frame's geometry, and each move is
        // computed from these rather than from the previous move.
        m_pressGlobalY = e->globalPos().y();
        m_pressGeometry = geometry();
        m_dragging = true;
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint inFrame = m_handle->mapTo(this, e->pos());
        const QPoint inParent = parentWidget() ? mapToParent(inFrame) : inFrame;
        // A pointer within 30 px of the parent's top is refused and the event is eaten, so the top
        // edge cannot be dragged higher than that.
        if (inParent.y() < 30)
            return true;
        // A drag upward makes d negative, so the top rises and the height grows by the same amount
        // while the bottom edge stays put: top 400 and height 200, dragged up 50, give top 350 and
        // height 250.
        const int d = e->globalPos().y() - m_pressGlobalY;
        const QRect next(m_pressGeometry.x(), m_pressGeometry.y() + d, m_pressGeometry.width(),
                         m_pressGeometry.height() - d);
        if (next.height() < 130)
            return true;
        setGeometry(next);
        break;
    }
    case QEvent::Enter:
        setCursor(Qt::SizeVerCursor);
        break;
    case QEvent::Leave:
        unsetCursor();
        m_dragging = false;
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
