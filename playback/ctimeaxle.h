#pragma once
// The zoomable, draggable ruler of the time line: hours and minutes across the usable width.
#include <QDateTime>
#include <QFrame>
#include <QList>

class CTimeAxle : public QFrame
{
    Q_OBJECT
public:
    explicit CTimeAxle(QWidget *parent = nullptr);

    void setDate(const QDate &date);
    // The ruler's own columns: the first whole second of column x, and the column a time falls
    // in, each the other's inverse and both as the ticks stand. A widget beside the ruler (a row
    // of the time line) maps its columns through where it stands against the ruler.
    QDateTime xToTime(int x) const;
    int timeToX(const QDateTime &time) const;
    void pan(double dx);
    void zoomIn(int x);
    void zoomOut(int x);

    double span() const { return m_dSpan; }
    double tickSeconds() const { return m_dTickSeconds; }
    int offset() const { return m_nOffset; }
    QDateTime centerTime() const { return m_centerTime; }
    QDateTime anchorTime() const { return m_anchorTime; }

    // The pieces of timeToX for a row that maps many times at once:
    // x = floor((t - base) / spp + add + kEdge), t and base in seconds since 1970.
    qint64 baseSecs() const { return m_anchorSecs; }
    double secsPerPixel() const { return m_dSecsPerPixel; }
    double xAddend() const;
    // Keeps a time that falls on a column's first instant in that column, where the division
    // leaves a hair less than the whole number.
    static constexpr double kEdge = 1e-6;

    // The ticks the ruler draws, left to right: where the label's text begins, where the tick
    // line stands, and the label (empty on ticks that leave theirs out for room).
    struct Tick
    {
        double textX = 0;
        int lineX = 0;
        QString text;
    };
    QList<Tick> ticks() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    int halfLabel() const;
    double usableWidth() const;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void updateScale(bool repaint);
    double correction(double d) const;
    void setCenter(const QDateTime &time);
    void fitScale();
    void centerOn(const QDateTime &time);
    static QDateTime midday(const QDate &date);

    static constexpr int kMostZoom = 4; // 1/16 of the day: 5400 s on most days

    double m_dWidth = 0;
    double m_dHalfLabel = 0;
    int m_nOffset = 0;
    double m_dCenter = 0;
    int m_nTickPixels = 0;
    double m_dSecsPerPixel = 1;
    QDateTime m_anchorTime;
    qint64 m_anchorSecs = 0;
    QDateTime m_centerTime;
    double m_dSpan = 86400;
    double m_dTickSeconds = 7200;
    double m_dCorrection = 0;
    qint64 m_centerSecs = 0;
    int m_nZoom = 0; // halvings of the whole day
};
