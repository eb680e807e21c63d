#pragma once
// The red selection rectangle of a local zoom, drawn over the picture of a play window while
// the operator drags; it lets every mouse event through to the window beneath.
#include <QLine>
#include <QList>
#include <QPoint>
#include <QWidget>

class CLiveZoomOverlay : public QWidget
{
    Q_OBJECT
public:
    // Covers the picture widget; start and cur are in the coordinates of the window's surface.
    CLiveZoomOverlay(QWidget *picture, QWidget *surface);

    void setCorners(QPoint start, QPoint cur);
    void clear();
    bool hasRectangle() const { return m_drawn; }
    // The four edges as drawn, in the overlay's coordinates.
    QList<QLine> edges() const;
    static QColor penColor() { return QColor(255, 0, 0); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QWidget *m_surface;
    QPoint m_start;
    QPoint m_cur;
    bool m_drawn = false;
};
