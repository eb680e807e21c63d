#pragma once
// The time line under the playback grid: a ruler and one bar per play window with its record
// spans, highlighted spans and current time. Clicking a bar tells the time under the pointer.
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QStringList>
#include <QVector>

class CTimeAxle;
class QTreeWidget;
class QTreeWidgetItem;

using TimeSpan = QPair<QDateTime, QDateTime>;

// The bar of one row.
class CTimePanelItem : public QFrame
{
    Q_OBJECT
public:
    CTimePanelItem(CTimeAxle *axle, int index, QWidget *parent = nullptr);

    int index() const { return m_index; }
    void addTime(const QDateTime &begin, const QDateTime &end);
    void setTimes(const QList<TimeSpan> &spans);
    QList<TimeSpan> times() const { return m_times; }
    void addHighlight(const QDateTime &begin, const QDateTime &end);
    void clearHighlight();
    QList<TimeSpan> highlights() const { return m_highlights; }
    void setCurrentTime(const QDateTime &time);
    QDateTime currentTime() const { return m_currentTime; }
    void clear();
    // The time of this row's column x and the column of a time, read off the ruler above it.
    QDateTime xToTime(int x) const;
    int timeToX(const QDateTime &time) const;
    // The time a click on column x asks for: the column's first second, or the begin of a span
    // drawn in the column that begins after it, so that a column drawn as recorded plays.
    QDateTime clickedTime(int x) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A span in seconds since 1970, kept beside the list so that a paint maps numbers only.
    struct Secs
    {
        qint64 begin;
        qint64 end;
    };
    static Secs toSecs(const TimeSpan &span);
    void paintSpans(QPainter &p, const QVector<Secs> &spans, const QColor &colour, int top, int height);
    // Where this row's column 0 stands among the ruler's columns.
    int axleOffset() const;

    QList<TimeSpan> m_times;
    QList<TimeSpan> m_highlights;
    QVector<Secs> m_timeSecs;
    QVector<Secs> m_highlightSecs;
    QDateTime m_currentTime;
    CTimeAxle *m_axle = nullptr;
    int m_index = 0;
    QColor m_lineColour = Qt::red;
};

class CTimePanel : public QFrame
{
    Q_OBJECT
public:
    // The parent is not used: the caller places the panel in its layout.
    CTimePanel(QWidget *parent, int rowCount);

    void setDate(const QDate &date);
    // Brings a window's day onto the line; a line that shows that day already stays as the
    // operator zoomed and dragged it.
    void showDay(const QDate &date);
    void setRowSpeedText(int row, const QString &text);
    // Texts that may follow a row's name (its speed): the caption column makes room for the
    // longest name with the longest of them, so that neither is cut.
    void setCaptionSuffixes(const QStringList &suffixes);
    int currentRow() const;
    void setTimes(int row, const QList<TimeSpan> &spans);
    QList<TimeSpan> times(int row) const;
    CTimeAxle *axle() const { return m_axle; }
    CTimePanelItem *row(int index) const { return m_rows.value(index, nullptr); }
    int rowCount() const { return m_rows.size(); }
    QString rowCaption(int row) const;

public slots:
    void clear(int index = -1);
    void addTime(int nIndex, QDateTime nStart, QDateTime nEnd);
    void clearHighlight(int index = -1);
    void addHighlight(int nIndex, QDateTime nStart, QDateTime nEnd);
    void setCurrentTime(int nIndex, QDateTime nTime);
    void setCurrentRow(int row);
    void onCurrentChuanged(QTreeWidgetItem *item);

signals:
    void currentTimeChanged(int row, QDateTime time);
    void currentRowChanged(int row, bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void placeChildren();
    void fitCaptions();
    int captionColumnHint();
    // A place on the ruler or a row as a place on this panel, and the ruler's column under it:
    // the rows stand a frame's width off the ruler, and a click takes the time drawn under it.
    QPointF onPanel(QObject *watched, const QPointF &local) const;
    int axleColumn(const QPointF &onPanel) const;

    int m_captionWidth = 70; // where the axle and the rows' bars start
    CTimeAxle *m_axle = nullptr;
    QTreeWidget *m_tree = nullptr;
    QList<CTimePanelItem *> m_rows;
    QStringList m_titles;
    QStringList m_captionSuffixes;
    QPointF m_lastPos;       // on the panel, as m_currentPos
    double m_pathLength = 0; // the way the pointer went since the left button's press
    bool m_leftPressed = false;
    int m_wheelDelta = 0;    // wheel turns short of a notch
    QPointF m_currentPos;
    QString m_hoverText;
    bool m_mouseInside = false;
};
