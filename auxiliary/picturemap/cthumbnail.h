#pragma once
// Overview of the map in the view's bottom-right corner: the picture reduced to a fixed
// width, the shown part as a green rectangle, markers as red dots. A left click or drag
// asks the view to centre there.
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

class QGraphicsWidget;
class QToolButton;

class CThumbnail : public QWidget
{
    Q_OBJECT
public:
    explicit CThumbnail(QWidget *parent = nullptr);
    CThumbnail(const QPixmap &picture, QWidget *parent = nullptr);

    void reset();
    void setPixmap(const QPixmap &picture);
    void setAspect(double ratio);
    QPoint toThumbnail(const QPoint &p) const;
    QPoint fromThumbnail(const QPoint &p) const;
    void setItems(const QMap<QString, QGraphicsWidget *> &items);

    int thumbWidth() const { return m_thumbWidth; }
    int thumbHeight() const { return m_thumbHeight; }
    QPoint offset() const { return m_offset; }
    QPoint rectCorner(int i) const { return m_rect[i]; }
    QList<QPoint> points() const { return m_points; }
    double scale() const { return m_scale; }
    QToolButton *toggle() const { return m_toggle; }

signals:
    void translateto(QPoint pos);

public slots:
    void scaled(double zoom);
    void translate(int x, int y);
    void translate(QPoint pos) { translate(pos.x(), pos.y()); }
    void showHide(bool open);
    void updateItems(QMap<QString, QGraphicsWidget *> &items);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void askCentre(const QPoint &pos);

    int m_thumbWidth = 200;
    int m_thumbHeight = 150;
    QPixmap m_thumbPicture;
    QPixmap m_picture; // the map picture as given
    double m_scale = 1;
    double m_ratioX = 1;
    double m_ratioY = 1;
    QPoint m_offset;
    QPoint m_rect[4];
    QList<QPoint> m_points;
    QToolButton *m_toggle = nullptr;
};
