#include "ctimeaxle.h"

#include <QDebug>
#include <QEvent>
#include "clock.h"
#include "playbacklog.h"
#include <QPainter>
#include <QResizeEvent>
#include <cmath>


CTimeAxle::CTimeAxle(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TimeAxle"));
    setMouseTracking(true);
    m_dHalfLabel = halfLabel();
    // Noon of today.
    const QDateTime start(platform::clock()->now().date(), QTime(12, 0));
    m_anchorTime = start;
    m_anchorSecs = start.toSecsSinceEpoch();
    setCenter(start);
    fitScale();
    centerOn(midday(start.date()));
}

namespace {
// Seconds from the date's first moment to the next date's: 90000 or 82800 on the days the
// clocks change, also where a day begins at 01:00 because its midnight is skipped.
qint64 dayLength(const QDate &date)
{
    const qint64 length = date.startOfDay().secsTo(date.addDays(1).startOfDay());
    return length > 0 ? length : 86400;
}
} // namespace

QDateTime CTimeAxle::midday(const QDate &date)
{
    return date.startOfDay().addSecs(dayLength(date) / 2);
}

void CTimeAxle::fitScale()
{
    // Each zoom level shows the same part of the centre's day, whatever its length, with the
    // ticks at whole clock intervals.
    const double scale = double(1 << m_nZoom);
    m_dSpan = dayLength(m_centerTime.date()) / scale;
    m_dTickSeconds = 7200 / scale;
    m_dWidth = usableWidth();
    updateScale(false);
}

void CTimeAxle::centerOn(const QDateTime &time)
{
    // The anchor stays on a tick: the offset in whole pixels brings the time near the centre.
    m_nOffset = int(std::lround(double(time.secsTo(m_anchorTime)) / m_dSecsPerPixel));
    m_dCorrection = correction(m_nOffset);
    setCenter(m_anchorTime.addSecs(qint64(-m_dSecsPerPixel * m_nOffset - m_dCorrection)));
}

int CTimeAxle::halfLabel() const
{
    // Half a label, rounded up, and two pixels more: the rounding of the tick spacing and the
    // panel's frame would otherwise cut the last label at the right edge.
    return (fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 1) / 2 + 2;
}

double CTimeAxle::usableWidth() const
{
    // A whole number of pixels for each tick interval (twelve on most days): a rounded spacing
    // would move the outer ticks by up to half a pixel an interval, and the first and the last
    // label of the day past the edges. What is left over stays free at the right.
    const double intervals = m_dSpan / m_dTickSeconds;
    const double room = width() - 2 * m_dHalfLabel;
    return intervals * qMax(1.0, std::floor(room / intervals));
}

void CTimeAxle::setCenter(const QDateTime &time)
{
    m_centerTime = time;
    m_centerSecs = time.toSecsSinceEpoch();
}

void CTimeAxle::setDate(const QDate &date)
{
    m_anchorTime.setDate(date);
    m_anchorSecs = m_anchorTime.toSecsSinceEpoch();
    QDateTime center = m_centerTime;
    center.setDate(date);
    setCenter(center);
    fitScale();
    // The whole day shows the whole of the new day, also one of 23 or 25 hours.
    centerOn(m_nZoom == 0 ? midday(date) : center);
    update();
}

void CTimeAxle::updateScale(bool repaint)
{
    m_dCenter = std::floor(m_dWidth / 2 + 0.5);
    m_dSecsPerPixel = m_dSpan / m_dWidth;
    m_nTickPixels = int(m_dTickSeconds / m_dSecsPerPixel + 0.5);
    if (repaint)
        update();
}

double CTimeAxle::correction(double d) const
{
    if (d == 0 || m_nTickPixels == 0)
        return 0;
    const double n = std::floor(d / m_nTickPixels);
    return n * m_dTickSeconds - n * m_nTickPixels * m_dSecsPerPixel;
}

double CTimeAxle::xAddend() const
{
    // Where the anchor's tick line stands, with the share of a second the whole-pixel offset
    // leaves (none while the ticks are whole pixels apart).
    return m_dCenter + m_nOffset + m_dHalfLabel - 1 + m_dCorrection / m_dSecsPerPixel;
}

QDateTime CTimeAxle::xToTime(int x) const
{
    return m_anchorTime.addSecs(qint64(std::ceil((x - xAddend()) * m_dSecsPerPixel - kEdge)));
}

int CTimeAxle::timeToX(const QDateTime &time) const
{
    QDateTime t = time;
    if (!t.isValid())
        t = m_centerTime.date().startOfDay();
    return int(std::floor(double(t.toSecsSinceEpoch() - m_anchorSecs) / m_dSecsPerPixel + xAddend() + kEdge));
}

void CTimeAxle::pan(double dx)
{
    m_nOffset = int(m_nOffset + dx);
    m_dCorrection = correction(m_nOffset);
    setCenter(m_anchorTime.addSecs(qint64(-m_dSecsPerPixel * m_nOffset - m_dCorrection)));
    update();
}

void CTimeAxle::zoomOut(int x)
{
    if (m_nZoom == 0)
        return;
    const QDateTime t = xToTime(x);
    qCDebug(lcPlayback) << "zoom out at" << t;
    --m_nZoom;
    m_dSpan *= 2;
    m_dTickSeconds *= 2;
    updateScale(true);
    m_nOffset /= 2;
    pan(x - timeToX(t));
    update();
}

void CTimeAxle::zoomIn(int x)
{
    if (m_nZoom == kMostZoom)
        return;
    const QDateTime t = xToTime(x);
    qCDebug(lcPlayback) << "zoom in at" << t;
    ++m_nZoom;
    m_dSpan /= 2;
    m_dTickSeconds /= 2;
    updateScale(true);
    m_nOffset *= 2;
    pan(x - timeToX(t));
    update();
}

void CTimeAxle::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The skin sets the font after construction: the labels are measured in the font they
    // are drawn in, so that the last one ends at the right edge instead of past it.
    m_dHalfLabel = halfLabel();
    m_dWidth = usableWidth();
    updateScale(false);
    centerOn(m_centerTime);
}

void CTimeAxle::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_dHalfLabel = halfLabel();
        m_dWidth = usableWidth();
        updateScale(true);
        centerOn(m_centerTime);
    }
}

QList<CTimeAxle::Tick> CTimeAxle::ticks() const
{
    QList<Tick> out;
    if (m_nTickPixels <= 0)
        return out;
    const qint64 step = qint64(m_dTickSeconds);
    // Ticks closer than a label and a gap label every second (third, ...) tick only, counted
    // from the anchor, so that the labels never run into each other on a narrow window.
    const int labelRoom = fontMetrics().horizontalAdvance(QStringLiteral("00:00 "));
    const int labelEvery = qMax(1, (labelRoom + m_nTickPixels - 1) / m_nTickPixels);
    const double start = int(m_dCenter + m_nOffset);
    auto tickAt = [&](int k) {
        Tick t;
        t.textX = start + double(k) * m_nTickPixels;
        t.lineX = int(t.textX + m_dHalfLabel - 1);
        // The clock time of the instant the tick stands for: a day that changes to or from
        // daylight saving time shows the change where it happens, as spans and clicks do.
        if (qAbs(k) % labelEvery == 0)
            t.text = m_anchorTime.addSecs(k * step).toString(QStringLiteral("hh:mm"));
        return t;
    };
    for (int k = 0;; ++k) {
        out.append(tickAt(k));
        if (out.last().lineX >= width())
            break;
    }
    for (int k = -1;; --k) {
        out.prepend(tickAt(k));
        if (out.first().lineX < 0)
            break;
    }
    return out;
}

void CTimeAxle::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.translate(0, 10);
    p.translate(0, 10);
    p.setPen(Qt::gray);
    for (const Tick &t : ticks()) {
        if (!t.text.isEmpty())
            p.drawText(QPointF(t.textX, 0), t.text);
        p.drawLine(t.lineX, 1, t.lineX, 10);
    }
}

void CTimeAxle::mousePressEvent(QMouseEvent *event) { QWidget::mousePressEvent(event); }
void CTimeAxle::mouseMoveEvent(QMouseEvent *event) { QWidget::mouseMoveEvent(event); }
void CTimeAxle::mouseReleaseEvent(QMouseEvent *event) { QWidget::mouseReleaseEvent(event); }
void CTimeAxle::wheelEvent(QWheelEvent *event) { QWidget::wheelEvent(event); }
