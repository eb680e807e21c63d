#pragma once
// Child widgets that the operator moves by dragging their inside and resizes by dragging
// their edges and three corners, always inside fixed bounds of the parent; and a few other
// small pieces screens build on.
#include <QFrame>
#include <QGraphicsView>
#include <QRect>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

class CFramelessWidget : public QWidget
{
    Q_OBJECT
public:
    enum Direction {
        None = 0,
        Left = 1,
        Right = 2,
        Top = 3,
        Bottom = 4,
        BottomLeft = 6,
        BottomRight = 7,
        TopRight = 8
    };
    enum { Margin = 3, MinimumSide = 25 };

    CFramelessWidget(const QRect &bounds, QWidget *parent = nullptr, bool closeButton = false);

    QRect bounds() const { return m_bounds; }
    QToolButton *closeButton() const { return m_closeButton; }
    int direction() const { return m_direction; }
    Qt::CursorShape cursorShape() const { return Qt::CursorShape(m_cursorShape); }

    // The resize direction for a point in widget coordinates of a widget of the size.
    static Direction hitTest(const QPoint &pos, const QSize &size);
    static Qt::CursorShape cursorFor(Direction direction);

public slots:
    void onClose();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void dragTo(const QPoint &globalPos);
    void resizeTo(const QPoint &globalPos);

    QToolButton *m_closeButton = nullptr;
    bool m_pressed = false;
    int m_cursorShape = Qt::ArrowCursor;
    int m_direction = None;
    QPoint m_pressPoint;
    QPoint m_pressPosition;
    QRect m_startGeometry;
    QRect m_bounds;
};

// A white frameless widget with a close button that marks a covered region.
class CRegionalCoverageWidget : public CFramelessWidget
{
    Q_OBJECT
public:
    explicit CRegionalCoverageWidget(const QRect &bounds, QWidget *parent = nullptr);
    void setCoverageRect(const QRect &rect);
};

// A row of operation widgets for one item of a list.
class CItemOperationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CItemOperationWidget(QWidget *parent = nullptr);
    void addOperation(QWidget *widget, int itemNumber);

private:
    QHBoxLayout *m_layout;
    int m_itemNumber = -1;
};

// A frame showing the skin's speed picture.
class CLeftTopDock : public QFrame
{
    Q_OBJECT
public:
    explicit CLeftTopDock(QWidget *parent = nullptr);
};

// The graphics view of a TV-wall scene; drops go to the scene.
class QTVWall : public QGraphicsView
{
    Q_OBJECT
public:
    explicit QTVWall(QWidget *parent = nullptr);

protected:
    void dropEvent(QDropEvent *event) override;
};
