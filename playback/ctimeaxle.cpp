#include "ctimeaxle.h"

#include <QDebug>
#include <QEvent>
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
    const QDateTime start(QDate::currentDate(), QTime(12, 0));
    m_anchorTime = start;
    setCenter(start);
    m_dWidth = usableWidth();
    updateScale(false);
}

int CTimeAxle::halfLabel() const
{
    // Half a label, rounded up, and two pixels more: the rounding of the tick spacing and the
    // panel's frame would otherwise cut the last label at the right edge.
    return (fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 1) / 2 + 2;
}

double CTimeAxle::usableWidth() const
{
    // A whole number of pixels for each of the twelve tick intervals: a rounded spacing would
    // move the outer ticks by up to half a pixel an interval, and the first and the last label
    // of the day past the edges. What is left over stays free at the right.
    const double room = width() - 2 * m_dHalfLabel;
    return qMax(12.0, 12 * std::floor(room / 12));
}

void CTimeAxle::setCenter(const QDateTime &time)
{
    m_centerTime = time;
    m_centerSecs = time.toSecsSinceEpoch();
}

qint64 CTimeAxle::centerMidnightSecs() const
{
    return QDateTime(m_centerTime.date(), QTime(0, 0)).toSecsSinceEpoch();
}

void CTimeAxle::setDate(const QDate &date)
{
    m_anchorTime.setDate(date);
    QDateTime center = m_centerTime;
    center.setDate(date);
    setCenter(center);
    update();
}

void CTimeAxle::updateScale(bool repaint)
{
    m_dCenter = std::floor(m_dWidth / 2 + 0.5);
    m_nTickPixels = int(m_dWidth / 12 + 0.5);
    m_dSecsPerPixel = m_dSpan / m_dWidth;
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

QDateTime CTimeAxle::xToTime(int x) const
{
    const double d = x - m_dCenter - m_nOffset - m_dHalfLabel + 1;
    return m_anchorTime.addSecs(qint64(d * m_dSecsPerPixel + correction(d)));
}

int CTimeAxle::timeToX(const QDateTime &time) const
{
    QDateTime t = time;
    if (!t.isValid())
        t = QDateTime(m_centerTime.date(), QTime(0, 0));
    return int(double(m_centerTime.secsTo(t)) / m_dSecsPerPixel + m_dCenter + m_dHalfLabel - 3);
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
    if (m_dSpan >= 86400)
        return;
    const QDateTime t = xToTime(x);
    qCDebug(lcPlayback) << "zoom out at" << t;
    m_dSpan *= 2;
    m_dTickSeconds *= 2;
    updateScale(true);
    m_nOffset /= 2;
    pan(x - timeToX(t));
    update();
}

void CTimeAxle::zoomIn(int x)
{
    if (m_dSpan <= 5400)
        return;
    const QDateTime t = xToTime(x);
    qCDebug(lcPlayback) << "zoom in at" << t;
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
}

void CTimeAxle::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_dHalfLabel = halfLabel();
        m_dWidth = usableWidth();
        updateScale(true);
    }
}

void CTimeAxle::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.translate(0, 10);
    p.translate(0, 10);
    p.setPen(Qt::gray);
    const int daySecs = 86400;
    const int anchor = QTime(0, 0).secsTo(m_anchorTime.time());
    const int step = int(m_dTickSeconds);
    // Ticks closer than a label and a gap label every second (third, ...) tick only, counted
    // from the anchor, so that the labels never run into each other on a narrow window.
    const int labelRoom = fontMetrics().horizontalAdvance(QStringLiteral("00:00 "));
    const int labelEvery = m_nTickPixels > 0 ? qMax(1, (labelRoom + m_nTickPixels - 1) / m_nTickPixels) : 1;
    auto drawTick = [&](int secs, double x, int n) {
        if (n % labelEvery == 0) {
            const QTime t = QTime(0, 0).addSecs(((secs % daySecs) + daySecs) % daySecs);
            p.drawText(QPointF(x, 0), t.toString(QStringLiteral("hh:mm")));
        }
        const int xt = int(x + m_dHalfLabel - 1);
        p.drawLine(xt, 1, xt, 10);
        return xt;
    };
    const double start = int(m_dCenter + m_nOffset);
    if (m_nTickPixels > 0) {
        int secs = anchor;
        double x = start;
        int lastX = 0;
        int n = 0;
        do {
            lastX = drawTick(secs, x, n++);
            secs = (secs + step) % daySecs;
            x += m_nTickPixels;
        } while (lastX < width());
        secs = anchor;
        x = start;
        n = 0;
        do {
            lastX = drawTick(secs, x, n++);
            secs = ((secs - step) % daySecs + daySecs) % daySecs;
            x -= m_nTickPixels;
        } while (lastX >= 0);
    }
}

void CTimeAxle::mousePressEvent(QMouseEvent *event) { QWidget::mousePressEvent(event); }
void CTimeAxle::mouseMoveEvent(QMouseEvent *event) { QWidget::mouseMoveEvent(event); }
void CTimeAxle::mouseReleaseEvent(QMouseEvent *event) { QWidget::mouseReleaseEvent(event); }
void CTimeAxle::wheelEvent(QWheelEvent *event) { QWidget::wheelEvent(event); }
