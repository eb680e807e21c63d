/*
 * Draws and drives a map marker. The text comes from the device registry according to the
 * element's tag, and the icon from kind (0 is the alarm icon, anything else the camera). All
 * geometry hangs off the text width, measured with the font the marker had at construction. A left
 * press either arms the close mark or starts a drag, and the release writes the new position into
 * the element; clicks leave through queued signals, which connectToScene wires to the scene. start
 * and stop drive a blink between yellow and green that ends white. CMapImageItem is the link
 * marker, with a fixed icon and a map prefix on its text.
 */
#include "cmaplabelitem.h"

#include "cdevicemanager.h"
#include "cnode.h"
#include "cinitlanguage.h"
#include "cmapscene.h"
#include "mapdocument.h"

#include <tinyxml.h>

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this global function; it registers the
// bundled images so the ":/images" paths resolve, and every marker's construction calls it.
static void initImages()
{
    Q_INIT_RESOURCE(picturemap_images);
}

CMapLabelItem::CMapLabelItem(const QString &text, bool movable, QGraphicsItem *parent)
    : QGraphicsWidget(parent)
{
    init(movable);
    m_text = text;
}

CMapLabelItem::CMapLabelItem(TiXmlElement *element, bool movable, QGraphicsItem *parent)
    : QGraphicsWidget(parent)
{
    init(movable);
    m_element = element;
    m_text = QStringLiteral("new item");
    // A tag other than the four known ones keeps the placeholder text and kind 1.
    updateLabel();
}

void CMapLabelItem::init(bool movable)
{
    initImages();
    m_movable = movable;
    m_timerId = 0;
    m_textColor = Qt::white;
    m_fontMetrics = new QFontMetrics(font());
    setAcceptHoverEvents(true);
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    // setFlags replaces every flag, so only ItemIgnoresTransformations is on: the marker keeps its
    // pixel size at any zoom, and dragging is done by hand in the mouse handlers rather than
    // through ItemIsMovable.
    setFlags(QGraphicsItem::ItemIgnoresTransformations);
}

CMapLabelItem::~CMapLabelItem()
{
    delete m_fontMetrics;
}

void CMapLabelItem::updateLabel()
{
    // Markers made from a bare text have no element and keep their text.
    if (!m_element)
        return;
    const QString tag = QString::fromUtf8(m_element->Value());
    const QString id = MapDoc::id(m_element);
    if (tag == QLatin1String("AlarmDev")) {
        m_kind = 0;
        m_text = CDeviceManager::getChannelFullName(id);
    } else if (tag == QLatin1String("Camera")) {
        m_kind = 1;
        m_text = CDeviceManager::getChannelFullName(id);
    } else if (tag == QLatin1String("Device")) {
        m_kind = 1;
        m_text = CDeviceManager::getDeviceName(id);
    } else if (tag == QLatin1String("IDEV")) {
        // A dropped channel: "id" is its device, "channel" the channel itself.
        const QString channelId = MapDoc::textAttribute(m_element, "channel");
        const CChannel *channel = CDeviceManager::getChannel(channelId);
        // A channel the registry does not know counts as a camera.
        m_kind = channel && channel->isAlarmInput() ? 0 : 1;
        m_text = CDeviceManager::getChannelFullName(channelId);
    }
}

int CMapLabelItem::textWidth() const
{
    return m_fontMetrics->horizontalAdvance(m_text);
}

QRect CMapLabelItem::textRect() const
{
    return QRect(12, -20, textWidth(), 21);
}

QRect CMapLabelItem::closeRect() const
{
    // A fixed marker gets an empty rectangle, so no press can hit the close mark.
    return m_movable ? QRect(textWidth() + 10, -18, 16, 16) : QRect(0, 0, 0, 0);
}

void CMapLabelItem::drawIcon(QPainter *painter)
{
    painter->drawPixmap(iconPos(), QPixmap(m_kind != 0 ? QStringLiteral(":/images/map_camera.png")
                                                       : QStringLiteral(":/images/map_Alarm.png")));
}

QRectF CMapLabelItem::boundingRect() const
{
    // For text 60 pixels wide, the box runs from x -10 to 90 and y -21 to 5, holding the text at
    // 12–72 and the close mark at 70–86.
    return QRectF(-10, -21, textWidth() + 40, 26);
}

QPainterPath CMapLabelItem::shape() const
{
    QPainterPath path;
    // Hits and hovers use the ellipse inscribed in the box, so clicks on the box's corners miss
    // the marker.
    path.addEllipse(boundingRect());
    return path;
}

void CMapLabelItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const bool sunken = option->state & QStyle::State_Sunken;
    const bool hover = option->state & QStyle::State_MouseOver;
    const QRectF box = boundingRect().adjusted(1, 1, -4, -4);
    painter->setPen(Qt::black);
    painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter->setOpacity(0.6);
    // The shift stays for the rest of the painting, so box, icon, text and close mark move
    // together: down-right when pressed, up-left when hovered.
    if (sunken)
        painter->translate(2, 2);
    else if (hover)
        painter->translate(-2, -2);
    painter->drawRoundedRect(box, 3, 3, Qt::AbsoluteSize);
    // Only the box is translucent; the icon and text are drawn opaque.
    painter->setOpacity(1);
    drawIcon(painter);
    // m_textColor holds a Qt::GlobalColor as an int.
    painter->setPen(QColor(Qt::GlobalColor(m_textColor)));
    painter->drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    if (m_movable && hover)
        painter->drawPixmap(closeRect().topLeft(), QPixmap(QStringLiteral(":/resources/icon/close_white.png")));
}

void CMapLabelItem::connectToScene()
{
    // scene() is null until the marker has been added, so this must follow addItem; a marker
    // outside a CMapScene stays unconnected.
    auto *s = qobject_cast<CMapScene *>(scene());
    if (!s)
        return;
    connect(this, qOverload<>(&CMapLabelItem::Clicked), s, qOverload<>(&CMapScene::itemClicked));
    connect(this, qOverload<QString>(&CMapLabelItem::Clicked), s, qOverload<QString>(&CMapScene::itemClicked));
    connect(this, qOverload<void *>(&CMapLabelItem::Clicked), s, qOverload<void *>(&CMapScene::itemClicked));
    connect(this, qOverload<>(&CMapLabelItem::DoubleClicked), s, qOverload<>(&CMapScene::itemDoubleClicked));
    connect(this, qOverload<QString>(&CMapLabelItem::DoubleClicked), s, qOverload<QString>(&CMapScene::itemDoubleClicked));
    connect(this, qOverload<void *>(&CMapLabelItem::DoubleClicked), s, qOverload<void *>(&CMapScene::itemDoubleClicked));
    connect(this, qOverload<>(&CMapLabelItem::RClicked), s, qOverload<>(&CMapScene::itemRClicked));
    connect(this, qOverload<QString>(&CMapLabelItem::RClicked), s, qOverload<QString>(&CMapScene::itemRClicked));
    connect(this, qOverload<void *>(&CMapLabelItem::RClicked), s, qOverload<void *>(&CMapScene::itemRClicked));
    // The close icon removes this marker, not whichever marker holds its id in the map.
    connect(this, &CMapLabelItem::itemRmoved, s,
            [s, this](const QString &) { s->removeItem(static_cast<QGraphicsItem *>(this)); });
    connect(this, &CMapLabelItem::itemMoved, s, &CMapScene::itemChanged);
}

void CMapLabelItem::removeElement()
{
    // The pointer is cleared before the element goes, so the marker never holds a freed element.
    TiXmlElement *e = m_element;
    m_element = nullptr;
    MapDoc::removeElement(e);
}

void CMapLabelItem::start(int)
{
    // A second start while blinking keeps the running timer; the loop count is ignored.
    if (m_timerId != 0)
        return;
    m_timerId = startTimer(400, Qt::CoarseTimer);
}

void CMapLabelItem::stop(int)
{
    // Even without a running timer, stop returns the text to white and repaints.
    if (m_timerId > 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    m_textColor = Qt::white;
    update();
}

void CMapLabelItem::timerEvent(QTimerEvent *event)
{
    // Timers other than the blink are passed on to the base class.
    if (event->timerId() != m_timerId) {
        QGraphicsWidget::timerEvent(event);
        return;
    }
    // From white, the first tick gives yellow, then green, then yellow again, every 400 ms.
    m_textColor = m_textColor == Qt::yellow ? Qt::green : Qt::yellow;
    update();
}

void CMapLabelItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    // Repaints to drop the hover shift and the close mark.
    update();
    QGraphicsWidget::hoverLeaveEvent(event);
}

void CMapLabelItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_closePressed = false;
    if (event->button() == Qt::LeftButton) {
        // Checked first, so a press on the mark neither drags nor reports a click.
        if (closeRect().contains(event->pos().toPoint()) && m_movable) {
            // As a button: the release over the mark removes the marker, a press dragged off it
            // and let go elsewhere leaves it.
            m_closePressed = true;
            return;
        }
        // A fixed marker still reports clicks but never moves.
        m_pressed = m_movable;
        m_pressItemPos = pos();
        m_pressScenePos = event->scenePos();
        sendAfterTheEvent(Click::Left);
    } else if (event->button() == Qt::RightButton) {
        sendAfterTheEvent(Click::Right);
    }
}

void CMapLabelItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // The marker moves by the cursor's scene offset since the press, keeping the grab point under
    // it: pressed at item (100,50), scene (110,55), and moved to scene (130,60), it goes to
    // (120,55).
    if (m_movable && m_pressed)
        setPos(event->scenePos() - m_pressScenePos + m_pressItemPos);
}

void CMapLabelItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_pressed = false;
    if (m_closePressed && event->button() == Qt::LeftButton) {
        m_closePressed = false;
        if (m_movable && closeRect().contains(event->pos().toPoint())) {
            // The scene deletes this marker within the emission: nothing of it is used after.
            emit itemRmoved(m_index);
            return;
        }
        // A release away from the mark only repaints.
        update();
        return;
    }
    // Every left release of a movable marker, even one that did not move, writes the position
    // rounded to whole pixels and emits itemMoved.
    if (m_movable && event->button() == Qt::LeftButton) {
        const QPoint p = pos().toPoint();
        if (m_element) {
            MapDoc::writeInt(m_element, "posx", p.x());
            MapDoc::writeInt(m_element, "posy", p.y());
        }
        emit itemMoved();
    }
    update();
}

void CMapLabelItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // The second press of a double-click arrives only here, because the base handler that would
    // forward it to mousePressEvent is not called; a double-click thus gives one Left click, then
    // Double.
    if (event->button() == Qt::LeftButton)
        sendAfterTheEvent(Click::Double);
    update();
}

void CMapLabelItem::sendAfterTheEvent(Click click)
{
    // A slot may open a box (a camera that may not be watched), in whose event loop the maps can
    // come again: every scene goes, this marker with it. The scene's mouse handling would go on
    // with its freed scene, and the next signal with a freed marker: the signals go once the
    // event is over, each only while the marker stands.
    QMetaObject::invokeMethod(this, [this, click] {
        const QPointer<CMapLabelItem> self(this);
        // The index and pointer are taken before the first emission, so the later signals read
        // nothing from a marker that may be gone.
        const QString index = m_index;
        void *item = static_cast<void *>(this);
        switch (click) {
        case Click::Left:
            emit Clicked();
            if (self)
                emit Clicked(index);
            if (self)
                emit Clicked(item);
            break;
        case Click::Right:
            emit RClicked();
            if (self)
                emit RClicked(index);
            if (self)
                emit RClicked(item);
            break;
        case Click::Double:
            emit DoubleClicked();
            if (self)
                emit DoubleClicked(index);
            if (self)
                emit DoubleClicked(item);
            break;
        }
    }, Qt::QueuedConnection);
}

// ---- CMapImageItem

namespace {
QString linkText(const QString &name)
{
    // The translated word for "Map", a colon, then the name.
    return CMapImageItem::tr("%1:%2").arg(CInitLanguage::instance()->translate(QStringLiteral("Map")), name);
}
} // namespace

CMapImageItem::CMapImageItem(const QString &name, bool movable, QGraphicsItem *parent)
    : CMapLabelItem(name, movable, parent)
{
    // Replaces the text the base constructor set.
    m_text = linkText(name);
}

CMapImageItem::CMapImageItem(TiXmlElement *element, bool movable, QGraphicsItem *parent)
    : CMapLabelItem(element, movable, parent)
{
    // The name as the document holds it, in the devices' encoding (as the map's picture entry).
    m_text = linkText(MapDoc::sourceName(element));
}

void CMapImageItem::drawIcon(QPainter *painter)
{
    // Link markers always draw the camera image, whatever their kind.
    painter->drawPixmap(iconPos(), QPixmap(QStringLiteral(":/images/map_camera.png")));
}
