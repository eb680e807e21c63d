#pragma once
// Markers of a picture map: an icon and a text in a translucent box, a close icon when the
// map is editable, dragging, blinking while an alarm is shown, and click signals.
#include <QGraphicsWidget>

class QFontMetrics;
class TiXmlElement;

class CMapLabelItem : public QGraphicsWidget
{
    Q_OBJECT
public:
    CMapLabelItem(const QString &text, bool movable, QGraphicsItem *parent = nullptr);
    CMapLabelItem(TiXmlElement *element, bool movable, QGraphicsItem *parent = nullptr);
    ~CMapLabelItem() override;

    virtual TiXmlElement *element() const { return m_element; }
    virtual void updateLabel();
    virtual QPoint iconPos() const { return QPoint(-8, -18); }
    virtual QRect textRect() const;
    virtual QRect closeRect() const;
    virtual void drawIcon(QPainter *painter);

    void setPosition(const QPointF &pos) { setPos(pos); }
    void setPosition(qreal x, qreal y) { setPos(x, y); }
    void connectToScene();
    // Takes the element out of the document with its children.
    void removeElement();
    // Forgets the element without touching it (it is being deleted elsewhere).
    void dropElement() { m_element = nullptr; }
    // The element a link marker stands for, without changing its text.
    void setElement(TiXmlElement *element) { m_element = element; }

    QString text() const { return m_text; }
    QString index() const { return m_index; }
    void setIndex(const QString &index) { m_index = index; }
    int kind() const { return m_kind; }
    int textColor() const { return m_textColor; }
    int blinkTimerId() const { return m_timerId; }
    bool isMovable() const { return m_movable; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void Clicked();
    void RClicked();
    void DoubleClicked();
    void Clicked(QString index);
    void RClicked(QString index);
    void DoubleClicked(QString index);
    void Clicked(void *item);
    void RClicked(void *item);
    void DoubleClicked(void *item);
    void itemRmoved(QString index);
    void itemMoved();

public slots:
    void start(int loopCount = 0);
    void stop(int loopCount = 1);

protected:
    void timerEvent(QTimerEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

    QString m_index;
    int m_kind = 1;
    TiXmlElement *m_element = nullptr;
    QFontMetrics *m_fontMetrics = nullptr;
    QString m_text;
    bool m_pressed = false;
    // The left press was on the close mark: the release over it removes the marker.
    bool m_closePressed = false;
    bool m_movable = false;
    QPointF m_pressItemPos;
    QPointF m_pressScenePos;
    int m_textColor = Qt::white;
    int m_timerId = 0;

private:
    enum class Click { Left, Right, Double };
    // The click's three signals, sent once the mouse event has returned.
    void sendAfterTheEvent(Click click);
    void init(bool movable);
    int textWidth() const;
};

// Marker of a link to another map.
class CMapImageItem : public CMapLabelItem
{
    Q_OBJECT
public:
    CMapImageItem(const QString &name, bool movable, QGraphicsItem *parent = nullptr);
    CMapImageItem(TiXmlElement *element, bool movable, QGraphicsItem *parent = nullptr);
    void drawIcon(QPainter *painter) override;
};
