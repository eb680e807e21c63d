/*
 * The playback time line: a CTimeAxle ruler along the top and a tree with one row per playback
 * window, each row a caption beside a CTimePanelItem bar. Every bar maps its columns through the
 * one shared axle, shifted by where the bar stands against it, so a pan or zoom of the axle moves
 * all bars together. The panel filters mouse events from the axle and from each bar: a left drag
 * pans, the wheel zooms around the pointer, and a short left click on a bar emits
 * currentTimeChanged with that bar's row and time. Each bar keeps its spans twice, as date-time
 * pairs and as seconds since 1970, appended in step, so painting and hit tests need no date
 * conversion.
 */
#include "ctimepanel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QWheelEvent>
#include <cmath>

#include "cinitlanguage.h"
#include "ctimeaxle.h"
#include "skincolors.h"

namespace {

// Height of the ruler strip; the tree is placed below it, and paintEvent fills and underlines the
// strip.
constexpr int kAxleHeight = 30;
// The caption column starts one pixel wider than this (71 px); m_captionWidth is the column width
// less one, and the axle starts at that x.
constexpr int kCaptionWidth = 70;

} // namespace

// ---------------------------------------------------------------- CTimePanelItem

CTimePanelItem::CTimePanelItem(CTimeAxle *axle, int index, QWidget *parent)
    : QFrame(parent)
    , m_axle(axle)
    , m_index(index)
{
    // paintEvent draws the bars from y 1 with height()-3 pixels, so 21 px in a 24 px row.
    setFixedHeight(24);
    // Moves without a button still reach the panel's filter, which keeps the hover time and line
    // up to date.
    setMouseTracking(true);
}

// Converts once per span, so paintSpans and clickedTime compare plain integers.
CTimePanelItem::Secs CTimePanelItem::toSecs(const TimeSpan &span)
{
    // Example: 22:00 to 00:00 of the same date becomes 22:00 to 23:59:59; 22:00 to the next date's
    // 00:00 lies after the begin and stays.
    QDateTime end = span.second;
    // A span ending at midnight of its own date is drawn to the end of that date; one ending at
    // a later midnight stops there.
    if (end.isValid() && end.time() == QTime(0, 0) && (!span.first.isValid() || end <= span.first))
        end.setTime(QTime(23, 59, 59));
    return {span.first.toSecsSinceEpoch(), end.toSecsSinceEpoch()};
}

void CTimePanelItem::addTime(const QDateTime &begin, const QDateTime &end)
{
    // Both lists grow together, so index i names the same span in m_times and m_timeSecs;
    // clickedTime returns m_times.at(i) for a match found in m_timeSecs.
    m_times.append(qMakePair(begin, end));
    m_timeSecs.append(toSecs(m_times.last()));
}

void CTimePanelItem::setTimes(const QList<TimeSpan> &spans)
{
    // Replaces every span; none of the span or highlight setters call update, so the change shows
    // at the next repaint.
    m_times = spans;
    m_timeSecs.clear();
    m_timeSecs.reserve(spans.size());
    for (const TimeSpan &s : spans)
        m_timeSecs.append(toSecs(s));
}

void CTimePanelItem::addHighlight(const QDateTime &begin, const QDateTime &end)
{
    m_highlights.append(qMakePair(begin, end));
    m_highlightSecs.append(toSecs(m_highlights.last()));
}

void CTimePanelItem::clearHighlight()
{
    m_highlights.clear();
    m_highlightSecs.clear();
}

void CTimePanelItem::setCurrentTime(const QDateTime &time)
{
    // Only the current time repaints the bar at once.
    m_currentTime = time;
    update();
}

int CTimePanelItem::axleOffset() const
{
    // The bar's left edge in the axle's coordinates, taken through global coordinates: if the bar
    // starts 1 px right of the axle, bar column 10 is axle column 11.
    return m_axle->mapFromGlobal(mapToGlobal(QPoint(0, 0))).x();
}

QDateTime CTimePanelItem::xToTime(int x) const
{
    return m_axle->xToTime(x + axleOffset());
}

int CTimePanelItem::timeToX(const QDateTime &time) const
{
    return m_axle->timeToX(time) - axleOffset();
}

// Example at 60 s a pixel: a column covering 10:00:00 to 10:01:00, inside no span but with a span
// beginning 10:00:30, returns 10:00:30, so a click just before a span starts it from its
// beginning.
QDateTime CTimePanelItem::clickedTime(int x) const
{
    const QDateTime start = xToTime(x);
    const qint64 from = start.toSecsSinceEpoch();
    const qint64 to = xToTime(x + 1).toSecsSinceEpoch();
    int later = -1;
    for (int i = 0; i < m_timeSecs.size(); ++i) {
        const Secs &s = m_timeSecs.at(i);
        // A column whose first second lies inside a span returns that second at once, before any
        // later span is considered.
        if (s.begin <= from && from < s.end)
            return start;
        // Of several spans beginning inside the column, the earliest wins.
        if (s.begin > from && s.begin < to && (later < 0 || s.begin < m_timeSecs.at(later).begin))
            later = i;
    }
    return later < 0 ? start : m_times.at(later).first;
}

void CTimePanelItem::clear()
{
    // An invalid time makes paintEvent skip the current-time line.
    m_currentTime = QDateTime();
    m_times.clear();
    m_timeSecs.clear();
    clearHighlight();
}

// Fills the spans that reach the visible width; neighbours that meet on the same pixel column
// without overlapping are drawn as one rectangle (the same pixels, fewer fills).
void CTimePanelItem::paintSpans(QPainter &p, const QVector<Secs> &spans, const QColor &colour, int top,
                                int height)
{
    const qint64 base = m_axle->baseSecs();
    const double spp = m_axle->secsPerPixel();
    // The axle's timeToX split into pieces so each span costs two divisions; the bar's offset and
    // kEdge are folded in, giving the same columns timeToX gives.
    const double add = m_axle->xAddend() - axleOffset() + CTimeAxle::kEdge;
    const int w = width();
    int runBegin = 0, runEnd = 0;
    bool run = false;
    for (const Secs &s : spans) {
        const int x1 = int(std::floor(double(s.begin - base) / spp + add));
        const int x2 = int(std::floor(double(s.end - base) / spp + add));
        // Spans lying wholly left or right of the bar are skipped.
        if (x2 < 0 || x1 > w)
            continue;
        // Spans are merged only with the one before them in list order: at 60 s a pixel, 10:00 to
        // 10:05 and 10:05 to 10:10 share a column and become one rectangle.
        if (run && x1 == runEnd && x2 >= x1) {
            runEnd = x2;
            continue;
        }
        if (run)
            p.fillRect(QRect(QPoint(runBegin, top), QPoint(runEnd, top + height - 1)).normalized(), colour);
        runBegin = x1;
        runEnd = x2;
        run = true;
    }
    if (run)
        p.fillRect(QRect(QPoint(runBegin, top), QPoint(runEnd, top + height - 1)).normalized(), colour);
}

void CTimePanelItem::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_axle)
        return;
    QPainter p(this);
    // Half opacity lets highlights, painted after the red spans, show what lies under them.
    p.setOpacity(0.5);
    const int top = 1;
    const int barHeight = height() - 2 - top;
    paintSpans(p, m_timeSecs, Qt::red, top, barHeight);
    paintSpans(p, m_highlightSecs, QColor(255, 235, 156), top, barHeight);
    // A row where nothing plays has no current time, and no line.
    if (!m_currentTime.isValid())
        return;
    p.setOpacity(1);
    p.setPen(m_lineColour);
    const int x = timeToX(m_currentTime);
    p.drawLine(x, 0, x, height());
}

// ---------------------------------------------------------------- CTimePanel

CTimePanel::CTimePanel(QWidget *, int rowCount)
    : QFrame(nullptr)
{
    m_axle = new CTimeAxle(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TimeLinePanel"));
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setIndentation(0);
    m_tree->header()->setHidden(true);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setColumnCount(2);
    m_tree->setColumnWidth(0, kCaptionWidth + 1);
    m_tree->setTextElideMode(Qt::ElideMiddle);
    // The ruler's own mouse events go through eventFilter too, so dragging or wheeling there works
    // as on the bars.
    m_axle->installEventFilter(this);
    for (int i = 0; i < rowCount; ++i) {
        // A single row is just "Window"; more rows are numbered from 1.
        const QString caption = rowCount == 1 ? CInitLanguage::text(LANGKEY("Window"))
                                              : QStringLiteral("%1 %2").arg(CInitLanguage::text(LANGKEY("Window"))).arg(i + 1);
        auto *item = new QTreeWidgetItem(m_tree);
        item->setText(0, caption);
        item->setTextAlignment(0, Qt::AlignHCenter | Qt::AlignVCenter);
        // Created without a parent; setItemWidget reparents it into the tree. The index is the row
        // reported with each click.
        auto *bar = new CTimePanelItem(m_axle, i);
        bar->setObjectName(caption);
        bar->setMouseTracking(true);
        bar->installEventFilter(this);
        m_tree->setItemWidget(item, 1, bar);
        m_rows.append(bar);
        // The plain captions, from which setRowSpeedText and captionColumnHint rebuild the shown
        // texts.
        m_titles.append(caption);
    }
    if (rowCount > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Every change of current row is emitted as currentRowChanged with true as its second
    // argument.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { onCurrentChuanged(item); });
}

QString CTimePanel::rowCaption(int row) const
{
    QTreeWidgetItem *item = m_tree->topLevelItem(row);
    return item ? item->text(0) : QString();
}

void CTimePanel::setDate(const QDate &date)
{
    m_axle->setDate(date);
}

void CTimePanel::showDay(const QDate &date)
{
    // Unlike setDate, the axle's zoom and position are left alone when the date is already shown.
    if (date != m_axle->anchorTime().date())
        m_axle->setDate(date);
}

void CTimePanel::setRowSpeedText(int row, const QString &text)
{
    QTreeWidgetItem *item = m_tree->topLevelItem(row);
    // Rows out of range are ignored.
    if (!item || row >= m_titles.size())
        return;
    // An empty text restores the plain caption.
    item->setText(0, text.isEmpty() ? m_titles.at(row) : QStringLiteral("%1 %2").arg(m_titles.at(row), text));
}

void CTimePanel::setCaptionSuffixes(const QStringList &suffixes)
{
    m_captionSuffixes = suffixes;
    fitCaptions();
}

int CTimePanel::currentRow() const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    return item ? m_tree->indexOfTopLevelItem(item) : -1;
}

void CTimePanel::setTimes(int row, const QList<TimeSpan> &spans)
{
    // value() with a null default makes every per-row call ignore a row out of range.
    if (CTimePanelItem *bar = m_rows.value(row, nullptr))
        bar->setTimes(spans);
}

QList<TimeSpan> CTimePanel::times(int row) const
{
    CTimePanelItem *bar = m_rows.value(row, nullptr);
    return bar ? bar->times() : QList<TimeSpan>();
}

void CTimePanel::clear(int index)
{
    // A valid index clears that row; any other, such as -1, clears every row.
    if (CTimePanelItem *bar = m_rows.value(index, nullptr)) {
        bar->clear();
        return;
    }
    for (CTimePanelItem *bar : qAsConst(m_rows))
        bar->clear();
}

void CTimePanel::addTime(int nIndex, QDateTime nStart, QDateTime nEnd)
{
    if (CTimePanelItem *bar = m_rows.value(nIndex, nullptr))
        bar->addTime(nStart, nEnd);
}

void CTimePanel::clearHighlight(int index)
{
    if (CTimePanelItem *bar = m_rows.value(index, nullptr))
        bar->clearHighlight();
}

void CTimePanel::addHighlight(int nIndex, QDateTime nStart, QDateTime nEnd)
{
    if (CTimePanelItem *bar = m_rows.value(nIndex, nullptr))
        bar->addHighlight(nStart, nEnd);
}

void CTimePanel::setCurrentTime(int nIndex, QDateTime nTime)
{
    if (CTimePanelItem *bar = m_rows.value(nIndex, nullptr))
        bar->setCurrentTime(nTime);
}

void CTimePanel::setCurrentRow(int row)
{
    if (QTreeWidgetItem *item = m_tree->topLevelItem(row))
        m_tree->setCurrentItem(item);
}

void CTimePanel::onCurrentChuanged(QTreeWidgetItem *item)
{
    emit currentRowChanged(m_tree->indexOfTopLevelItem(item), true);
}

void CTimePanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeChildren();
}

void CTimePanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    fitCaptions();
}

void CTimePanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitCaptions();
}

void CTimePanel::placeChildren()
{
    // The axle begins where the bars do, so its columns match theirs after axleOffset.
    m_axle->setGeometry(m_captionWidth, 0, width() - m_captionWidth, kAxleHeight);
    m_tree->setGeometry(0, kAxleHeight, width(), height() - kAxleHeight);
}

void CTimePanel::fitCaptions()
{
    // The caption column keeps its 71 px unless the font the skin gives the rows needs more for
    // "Window N"; the axle starts where the rows' bars do.
    m_tree->ensurePolished();
    const int column = qMax(kCaptionWidth + 1, captionColumnHint());
    // Unchanged width: no relayout.
    if (column - 1 == m_captionWidth)
        return;
    m_captionWidth = column - 1;
    m_tree->setColumnWidth(0, column);
    placeChildren();
    update();
}

// The width the caption column needs for every row's name, and for every name followed by each
// suffix, as the rows' own delegate measures them.
int CTimePanel::captionColumnHint()
{
    // Called through the base, where sizeHintForColumn is public.
    auto *view = static_cast<QAbstractItemView *>(m_tree);
    int hint = view->sizeHintForColumn(0);
    if (m_captionSuffixes.isEmpty())
        return hint;
    QStringList shown;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        shown << m_tree->topLevelItem(i)->text(0);
    // The texts set below are temporary; blocking keeps the tree from emitting item changes for
    // them.
    const QSignalBlocker quiet(m_tree);
    for (const QString &suffix : qAsConst(m_captionSuffixes)) {
        for (int i = 0; i < shown.size() && i < m_titles.size(); ++i)
            m_tree->topLevelItem(i)->setText(0, QStringLiteral("%1 %2").arg(m_titles.at(i), suffix));
        hint = qMax(hint, view->sizeHintForColumn(0));
    }
    // Puts back the texts the rows showed, speed suffixes included.
    for (int i = 0; i < shown.size(); ++i)
        m_tree->topLevelItem(i)->setText(0, shown.at(i));
    return hint;
}

void CTimePanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.fillRect(QRect(1, 1, width(), kAxleHeight), skinColor(SkinCtrlBack));
    p.setPen(Qt::gray);
    p.drawLine(0, kAxleHeight, width(), kAxleHeight);
    // The dashed hover line and time show only while the pointer is inside the panel.
    if (!m_mouseInside)
        return;
    p.setPen(QPen(Qt::white, 1, Qt::DashDotLine));
    const int x = int(m_currentPos.x());
    p.drawText(QPoint(x + 2, kAxleHeight), m_hoverText);
    p.drawLine(x, kAxleHeight, x, height());
}

void CTimePanel::enterEvent(QEvent *event)
{
    m_mouseInside = true;
    QFrame::enterEvent(event);
}

void CTimePanel::leaveEvent(QEvent *event)
{
    m_mouseInside = false;
    update();
    QFrame::leaveEvent(event);
}

// The watched child's local point in the panel's coordinates, so moves on the axle and on bars
// compare with one another.
QPointF CTimePanel::onPanel(QObject *watched, const QPointF &local) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget ? local + QPointF(widget->mapTo(this, QPoint(0, 0))) : local;
}

int CTimePanel::axleColumn(const QPointF &onPanel) const
{
    return int(std::floor(onPanel.x())) - m_axle->x();
}

bool CTimePanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        m_currentPos = onPanel(watched, e->localPos());
        const double dx = m_currentPos.x() - m_lastPos.x();
        const double dy = m_currentPos.y() - m_lastPos.y();
        // The whole way the pointer went while held: out and back again is no click.
        if (m_leftPressed)
            m_pathLength += std::hypot(dx, dy);
        m_lastPos = m_currentPos;
        // The pan is the pointer's horizontal move in pixels since the last event, only while the
        // left button alone is held.
        if (e->buttons() == Qt::LeftButton)
            m_axle->pan(dx);
        m_hoverText = m_axle->xToTime(axleColumn(m_currentPos)).toString(QStringLiteral("hh:mm:ss"));
        update();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // a second click soon after the first is a press too
        auto *e = static_cast<QMouseEvent *>(event);
        // Resets the last position so the first move after a press adds no jump from an older
        // pointer position.
        m_lastPos = onPanel(watched, e->localPos());
        if (e->button() == Qt::LeftButton) {
            m_leftPressed = true;
            m_pathLength = 0;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        // Only a click of the left button moves the playback, where it was let go.
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        // Under 5 px of travel counts as a click; a drag that returns to its start does not.
        const bool click = m_leftPressed && m_pathLength < 5;
        m_leftPressed = false;
        if (click) {
            // Only a release on a bar moves playback; a release on the ruler emits nothing.
            if (auto *bar = qobject_cast<CTimePanelItem *>(watched))
                emit currentTimeChanged(bar->index(), bar->clickedTime(int(std::floor(e->localPos().x()))));
        }
        break;
    }
    case QEvent::Wheel: {
        // A notch is 120; a finer wheel's parts add up to one, and a sideways turn is none.
        // Away from the user zooms out, towards the user in.
        auto *e = static_cast<QWheelEvent *>(event);
        // Example: three events of 40 give steps 0, 0, then 1 with nothing left; integer division
        // keeps -80 pending until -120 is reached.
        m_wheelDelta += e->angleDelta().y();
        const int steps = m_wheelDelta / 120;
        m_wheelDelta -= steps * 120;
        const int x = axleColumn(onPanel(watched, e->position()));
        // Each step zooms at the same column; the axle ignores steps past whole day or its deepest
        // zoom.
        for (int i = 0; i < qAbs(steps); ++i) {
            if (steps > 0)
                m_axle->zoomOut(x);
            else
                m_axle->zoomIn(x);
        }
        if (steps != 0)
            update();
        break;
    }
    default:
        break;
    }
    // The base filter's answer is returned, so the bars and the axle still receive every event.
    return QFrame::eventFilter(watched, event);
}
