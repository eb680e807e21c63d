/*
 * Widgets that the operator moves and resizes with the mouse inside a fixed rectangle of parent
 * coordinates. While no button is held, each mouse move hit-tests the pointer against a 3-pixel
 * border and sets both the resize direction and the cursor. A left press records the pointer's
 * global position and the widget's position and geometry. Later moves either drag, when the cursor
 * shape is the move cursor, or resize from that recorded start. The file also holds a white
 * coverage widget, a row container for item operations, a picture frame and a graphics view.
 */
#include "cframelesswidget.h"

#include "cinitlanguage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

CFramelessWidget::CFramelessWidget(const QRect &bounds, QWidget *parent, bool closeButton)
    : QWidget(parent)
    , m_bounds(bounds)
{
    setMouseTracking(true);
    if (closeButton) {
        m_closeButton = new QToolButton(this);
        m_closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_closeButton->setFixedSize(20, 20);
        m_closeButton->setStyleSheet(
            QStringLiteral("QToolButton{border:0px;border-image:url(%1/buttons/sys_cls.png)}")
                .arg(CInitLanguage::instance()->skinPath()));
        connect(m_closeButton, &QToolButton::clicked, this, &CFramelessWidget::onClose);
    }
    // The widget starts as 100x100 at the top-left corner of the bounds.
    setGeometry(bounds.x(), bounds.y(), 100, 100);
}

void CFramelessWidget::onClose()
{
    close();
}

CFramelessWidget::Direction CFramelessWidget::hitTest(const QPoint &pos, const QSize &size)
{
    const int x = pos.x(), y = pos.y(), w = size.width(), h = size.height();
    const int m = Margin;
    // Side edges exclude the corner squares: for a 100x80 widget, (2,40) is Left, while (98,78)
    // fails both edge tests and becomes BottomRight. The top-left corner has no direction and
    // gives None, which means a drag.
    if ((x <= m || x >= w - m) && y >= m && y <= h - m)
        return x <= m ? Left : Right;
    if ((y <= m || y >= h - m) && x >= m && x <= w - m)
        return y <= m ? Top : Bottom;
    if (x >= w - m && y >= h - m)
        return BottomRight;
    if (x <= m && y >= h - m)
        return BottomLeft;
    if (x >= w - m && y <= m)
        return TopRight;
    return None;
}

Qt::CursorShape CFramelessWidget::cursorFor(Direction direction)
{
    switch (direction) {
    case Left:
    case Right:
        return Qt::SizeHorCursor;
    case Top:
    case Bottom:
        return Qt::SizeVerCursor;
    case BottomLeft:
    case TopRight:
        return Qt::SizeBDiagCursor;
    case BottomRight:
        return Qt::SizeFDiagCursor;
    case None:
        break;
    }
    // mouseMoveEvent takes this move cursor as the sign to drag instead of resize.
    return Qt::SizeAllCursor;
}

void CFramelessWidget::mousePressEvent(QMouseEvent *event)
{
    // Other buttons leave no press state, so later moves keep hit-testing.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_pressed = true;
    m_pressPoint = event->globalPos();
    m_pressPosition = pos();
    m_startGeometry = geometry();
    QWidget::mousePressEvent(event);
}

void CFramelessWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    setCursor(Qt::ArrowCursor);
    m_cursorShape = Qt::ArrowCursor;
    m_startGeometry = geometry();
    QWidget::mouseReleaseEvent(event);
}

void CFramelessWidget::mouseMoveEvent(QMouseEvent *event)
{
    // While pressed, the direction is not tested again, so a resize keeps the edge chosen before
    // the press even if the pointer crosses the middle.
    if (m_pressed) {
        if (m_cursorShape == Qt::SizeAllCursor)
            dragTo(event->globalPos());
        else
            resizeTo(event->globalPos());
    } else {
        const Direction d = hitTest(event->pos(), size());
        m_direction = d;
        m_cursorShape = cursorFor(d);
        setCursor(Qt::CursorShape(m_cursorShape));
    }
    QWidget::mouseMoveEvent(event);
}

void CFramelessWidget::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void CFramelessWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_closeButton)
        m_closeButton->move(0, 0);
}

void CFramelessWidget::dragTo(const QPoint &globalPos)
{
    // Example: bounds (0,0,500,400) have right() 499, so a 100-wide widget dragged to x 450 is
    // pulled back to 399. Left and top are clamped first, so a widget larger than the bounds ends
    // on the right and bottom limits.
    const QPoint d = globalPos - m_pressPoint;
    const QRect &b = m_bounds;
    QPoint q = m_pressPosition + d;
    if (q.x() < b.left())
        q.setX(b.left());
    if (q.y() < b.top())
        q.setY(b.top());
    if (q.x() + width() > b.right())
        q.setX(b.right() - width());
    if (q.y() + height() > b.bottom())
        q.setY(b.bottom() - height());
    move(q);
}

void CFramelessWidget::resizeTo(const QPoint &globalPos)
{
    // Sizes come from the press geometry plus the total pointer offset, not from the previous
    // move.
    const QPoint d = globalPos - m_pressPoint;
    const QRect &s = m_startGeometry;
    const QRect &b = m_bounds;
    const int minSide = MinimumSide;
    int x = s.left(), y = s.top(), w = s.width(), h = s.height();

    // The left and top clamps pin the moving edge to the bounds and stretch the size to the
    // unchanged opposite edge; the right and bottom clamps only shorten the size.
    auto clampLeft = [&] {
        if (x < b.left()) {
            x = b.left();
            w = s.right() - b.left();
        }
    };
    auto clampTop = [&] {
        if (y < b.top()) {
            y = b.top();
            h = s.bottom() - b.top();
        }
    };
    auto clampRight = [&] {
        if (s.left() + w > b.right())
            w = b.right() - s.left();
    };
    auto clampBottom = [&] {
        if (s.top() + h > b.bottom())
            h = b.bottom() - s.top();
    };

    switch (m_direction) {
    case Left:
        x = s.left() + d.x();
        w = s.width() - d.x();
        clampLeft();
        // Example: the start is x 50, 200 wide, right() 249. Dragging the left edge by +190 gives
        // x 240 and w 10, so x is capped at 224 and w raised to 25. Dragging by -80 with a bounds
        // left of 0 gives x 0 and w 249.
        if (x > s.right() - minSide)
            x = s.right() - minSide;
        w = qMax(w, minSide);
        break;
    case Right:
        w = s.width() + d.x();
        clampRight();
        w = qMax(w, minSide);
        break;
    case Top:
        y = s.top() + d.y();
        h = s.height() - d.y();
        clampTop();
        h = qMax(h, minSide);
        if (y > s.bottom() - minSide)
            y = s.bottom() - minSide;
        break;
    case Bottom:
        h = s.height() + d.y();
        clampBottom();
        h = qMax(h, minSide);
        break;
    case BottomLeft:
        x = s.left() + d.x();
        w = s.width() - d.x();
        h = s.height() + d.y();
        clampLeft();
        clampBottom();
        w = qMax(w, minSide);
        h = qMax(h, minSide);
        if (x > s.right() - minSide)
            x = s.right() - minSide;
        break;
    case BottomRight:
        w = s.width() + d.x();
        h = s.height() + d.y();
        clampRight();
        clampBottom();
        w = qMax(w, minSide);
        h = qMax(h, minSide);
        break;
    case TopRight:
        y = s.top() + d.y();
        w = s.width() + d.x();
        h = s.height() - d.y();
        clampTop();
        clampRight();
        w = qMax(w, minSide);
        h = qMax(h, minSide);
        if (y > s.bottom() - minSide)
            y = s.bottom() - minSide;
        break;
    // None has no case here and leaves the geometry as it is.
    default:
        return;
    }
    setGeometry(x, y, w, h);
}

CRegionalCoverageWidget::CRegionalCoverageWidget(const QRect &bounds, QWidget *parent)
    : CFramelessWidget(bounds, parent, true)
{
    // Auto-fill with a white window colour paints an opaque white background.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(pal);
}

void CRegionalCoverageWidget::setCoverageRect(const QRect &rect)
{
    // Sets the geometry directly, without the bounds clamping used for mouse drags.
    setGeometry(rect);
}

CItemOperationWidget::CItemOperationWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setObjectName(QStringLiteral("ItemOperationWidget"));
}

void CItemOperationWidget::addOperation(QWidget *widget, int itemNumber)
{
    if (!widget)
        return;
    m_layout->addWidget(widget);
    widget->setParent(this);
    // Only the number passed with the latest widget is kept; a null widget changes nothing.
    m_itemNumber = itemNumber;
}

CLeftTopDock::CLeftTopDock(QWidget *parent)
    : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(this);
    // A fixed size sets both minimum and maximum, so the label stays 206x119 whatever its size
    // policy.
    label->setFixedSize(206, 119);
    label->setPixmap(QPixmap(CInitLanguage::instance()->skinPath() + "/image/Speed_over.bmp"));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(label);
}

QTVWall::QTVWall(QWidget *parent)
    : QGraphicsView(parent)
{
}

void QTVWall::dropEvent(QDropEvent *event)
{
    // Only forwards to the base view, which hands the drop on to the scene.
    QGraphicsView::dropEvent(event);
}
