#include "cemapview.h"

#include "cdevicemanager.h"
#include "clistwidgetwithdrag.h"
#include "cmaplabelitem.h"
#include "cmapscene.h"
#include "cthumbnail.h"
#include "mapdocument.h"
#include "modalseam.h"
#include "xmlread.h"
#include "picturemaplog.h"
#include "ui_contralpanel.h"

#include <tinyxml.h>

#include <QDataStream>
#include <QDropEvent>
#include <QMimeData>
#include <QTime>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

CEMapView::CEMapView(QWidget *parent) : QGraphicsView(parent), m_editable(true)
{
    initView();
}

CEMapView::CEMapView(const QString &pictureName, QWidget *parent) : QGraphicsView(parent), m_editable(true)
{
    initView();
    setMapPicture(QString(), pictureName);
}

CEMapView::CEMapView(bool editable, QWidget *parent) : QGraphicsView(parent), m_editable(editable)
{
    initView();
}

CEMapView::~CEMapView()
{
    setScene(nullptr);
    delete m_ui;
}

void CEMapView::initView()
{
    setMouseTracking(true);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setAcceptDrops(true);
    setStyleSheet(QStringLiteral("QGraphicsView{border-top:1px solid rgb(176, 176, 176);}"));
    m_currentScene = nullptr;
    m_currentPicture = nullptr;
    m_panel = new QWidget(this);
    m_ui = new Ui_ContralPanel;
    m_ui->setupUi(m_panel);
    m_panel->move(10, 10);
    m_thumbnail = new CThumbnail(this);
    m_zoom = 50;
    m_ui->slider->setRange(1, 100);
    m_ui->slider->setValue(50);
    connect(m_ui->up, &QToolButton::clicked, this, &CEMapView::on_moveCenterUp);
    connect(m_ui->right, &QToolButton::clicked, this, &CEMapView::on_moveCenterRight);
    connect(m_ui->down, &QToolButton::clicked, this, &CEMapView::on_moveCenterDown);
    connect(m_ui->left, &QToolButton::clicked, this, &CEMapView::on_moveCenterLeft);
    connect(m_ui->larger, &QToolButton::clicked, this, &CEMapView::on_zoomLarger);
    connect(m_ui->smaller, &QToolButton::clicked, this, &CEMapView::on_zoomSmaller);
    connect(m_ui->slider, &QSlider::valueChanged, this, &CEMapView::on_zoomChanged);
    connect(m_thumbnail, &CThumbnail::translateto, this, &CEMapView::translateto);
}

// ---- maps

void CEMapView::setMapSource(TiXmlElement *maps, TiXmlElement *images)
{
    // Pictures that do not come are told once the document is in place: a box in the walk over
    // its maps would let the document come again (a report) and take the maps and scenes from
    // under the walk, and would stand once per map.
    const ModalSeam::Hold boxes;
    clearMaps(false);
    m_picturesTold.clear();
    m_mapsElement = maps;
    m_imagesElement = images;
    if (!maps || !images)
        return;
    QString root = MapDoc::textAttribute(images, "imgRoot");
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_pictureRoot = QUrl::fromLocalFile(root);
    m_pictureRootPath = root;
    for (TiXmlElement *map : MapDoc::maps(maps))
        setMapScene(map, false, false);
    // Alarms still on (started before this document came, and not ended) blink on its maps.
    for (const QString &id : qAsConst(m_alarmsOn)) {
        for (CMapScene *scene : qAsConst(m_scenes)) {
            auto *marker = qobject_cast<CMapLabelItem *>(scene->items().value(id));
            if (!marker)
                continue;
            if (marker->blinkTimerId() == 0) {
                marker->start();
                ++scene->m_alarmCount;
            }
            break;
        }
    }
}

int CEMapView::setMapScene(TiXmlElement *nodeInfo, bool bNew, bool bset)
{
    if (!nodeInfo)
        return 0;
    auto *scene = new CMapScene(this, m_editable);
    if (!MapDoc::hasId(nodeInfo))
        return -1;
    if (bNew)
        m_picturesTold.clear(); // a map the operator adds tells its own picture's failure
    const QString id = MapDoc::id(nodeInfo);
    scene->setMapId(id);
    TiXmlElement *source = findImage(id);
    if (!source)
        return -1;
    scene->loadPicture(MapDoc::textAttribute(source, "image"));
    m_currentPicture = nullptr;
    scene->setMapElement(nodeInfo);
    if (bset) {
        setScene(scene);
        m_currentScene = scene;
    }
    m_scenes.insert(id, scene);
    if (bNew && m_mapsElement)
        m_mapsElement->LinkEndChild(nodeInfo);
    connect(scene, qOverload<QString>(&CMapScene::itemClicked), this, qOverload<QString>(&CEMapView::itemClicked));
    connect(scene, qOverload<void *>(&CMapScene::itemClicked), this, qOverload<void *>(&CEMapView::itemClicked));
    connect(scene, qOverload<QString>(&CMapScene::itemDoubleClicked), this, qOverload<QString>(&CEMapView::itemDoubleClicked));
    connect(scene, qOverload<void *>(&CMapScene::itemDoubleClicked), this, qOverload<void *>(&CEMapView::itemDoubleClicked));
    connect(scene, qOverload<QString>(&CMapScene::itemRClicked), this, qOverload<QString>(&CEMapView::itemRClicked));
    connect(scene, qOverload<void *>(&CMapScene::itemRClicked), this, qOverload<void *>(&CEMapView::itemRClicked));
    // The one overview stands for the map shown: another map's changes and picture wait until
    // that map is shown.
    connect(scene, &CMapScene::updateItems, this, [this, scene](QMap<QString, QGraphicsWidget *> &items) {
        if (scene == m_currentScene)
            m_thumbnail->updateItems(items);
    });
    connect(scene, &CMapScene::pictureChanged, this, [this, scene] { pictureArrived(scene); });
    connect(scene, &CMapScene::itemChanged, this, &CEMapView::mapChanged);
    return 0;
}

int CEMapView::setMapPicture(const QString &id, const QString &pictureName)
{
    auto *scene = new CMapScene(this, m_editable);
    scene->setMapId(id);
    return scene->loadPicture(pictureName) ? 0 : -1;
}

void CEMapView::setCurrentPicture(CMapScene *scene)
{
    m_pictureCopy = scene->picture();
    m_currentPicture = &m_pictureCopy;
}

void CEMapView::showMap(const QString &id)
{
    CMapScene *scene = m_scenes.value(id);
    if (!scene || scene == m_currentScene)
        return;
    setScene(scene);
    setCurrentPicture(scene);
    m_center = QPoint(scene->picture().width() / 2, scene->picture().height() / 2);
    m_centreAwaitsPicture = scene->picture().isNull();
    moveCenter(m_center);
    m_currentScene = scene;
    showOnThumbnail(scene->picture());
    m_thumbnail->setItems(scene->items());
}

void CEMapView::pictureArrived(CMapScene *scene)
{
    if (scene != m_currentScene)
        return;
    // Shown before its picture came: the map is centred now that it has a size, unless the
    // view was put on a place of it meanwhile (an alarm's marker, the arrows, a drag).
    setCurrentPicture(scene);
    if (m_centreAwaitsPicture)
        m_center = QPoint(scene->picture().width() / 2, scene->picture().height() / 2);
    m_centreAwaitsPicture = false;
    moveCenter(m_center);
    showOnThumbnail(scene->picture());
    m_thumbnail->setItems(scene->items());
    m_thumbnail->update();
}

void CEMapView::showOnThumbnail(const QPixmap &picture)
{
    m_thumbnail->setPixmap(picture);
    // The view's rectangle on the new map: its size at the kept zoom, its place at the new centre.
    if (m_currentPicture && !picture.isNull() && width() > 0)
        m_thumbnail->scaled(thumbnailScale());
    m_thumbnail->translate(m_center);
    m_thumbnail->update();
}

bool CEMapView::switchMapScene(TiXmlElement *mapSource)
{
    if (!mapSource)
        return false;
    CMapScene *scene = m_scenes.value(MapDoc::id(mapSource));
    if (scene) {
        setScene(scene);
        m_currentScene = scene;
        setCurrentPicture(scene);
        m_center = QPoint(scene->picture().width() / 2, scene->picture().height() / 2);
        m_centreAwaitsPicture = scene->picture().isNull();
        moveCenter(m_center);
        delete mapSource;
    } else {
        setMapScene(mapSource, true, true);
    }
    showOnThumbnail(m_currentPicture ? *m_currentPicture : QPixmap());
    if (m_currentScene)
        m_thumbnail->setItems(m_currentScene->items());
    return true;
}

void CEMapView::showScene(CMapScene *scene, const QPointF &center)
{
    setScene(scene);
    m_currentScene = scene;
    setCurrentPicture(scene);
    if (center == QPointF(0, 0)) {
        m_center = QPoint(scene->picture().width() / 2, scene->picture().height() / 2);
        m_centreAwaitsPicture = scene->picture().isNull();
    } else {
        m_center = center.toPoint();
        m_centreAwaitsPicture = false;
    }
    moveCenter(m_center);
    showOnThumbnail(scene->picture());
    m_thumbnail->setItems(scene->items());
}

bool CEMapView::switchMapScene(CMapScene *scene, QPointF center)
{
    if (!scene)
        return false;
    showScene(scene, center);
    return true;
}

bool CEMapView::switchMapScene(QString ID, QPointF center)
{
    return switchMapScene(m_scenes.value(ID), center);
}

void CEMapView::dropElementsWithin(const TiXmlElement *root)
{
    if (!root)
        return;
    for (CMapScene *scene : findChildren<CMapScene *>())
        scene->dropElementsWithin(root);
}

void CEMapView::removeMap(const QString &id)
{
    CMapScene *scene = m_scenes.value(id);
    if (!scene)
        return;
    if (scene == m_currentScene) {
        m_currentScene = nullptr;
        m_currentPicture = nullptr;
        m_thumbnail->setPixmap(QPixmap());
    }
    scene->removeMapElement();
    if (QGraphicsView::scene() == scene)
        setScene(nullptr);
    m_scenes.remove(id);
    delete scene;
}

void CEMapView::clearMaps(bool removeElements)
{
    while (!m_scenes.isEmpty()) {
        const QString id = m_scenes.firstKey();
        CMapScene *scene = m_scenes.take(id);
        if (removeElements)
            scene->removeMapElement();
        if (QGraphicsView::scene() == scene)
            setScene(nullptr);
        delete scene;
    }
    // Scenes that were replaced or never registered hold elements of the same tree.
    for (CMapScene *scene : findChildren<CMapScene *>()) {
        if (QGraphicsView::scene() == scene)
            setScene(nullptr);
        delete scene;
    }
    m_currentPicture = nullptr;
    m_currentScene = nullptr;
    m_thumbnail->setPixmap(QPixmap());
}

bool CEMapView::firstPictureFailure(const QString &text)
{
    if (m_picturesTold.contains(text))
        return false;
    m_picturesTold.insert(text);
    return true;
}

TiXmlElement *CEMapView::findImage(const QString &id) const
{
    return MapDoc::findImage(m_imagesElement, id);
}

// ---- markers

bool CEMapView::addNode(TiXmlElement *element, int x, int y)
{
    if (!MapDoc::hasId(element) || !m_currentScene)
        return false;
    const QString id = MapDoc::id(element);
    CMapScene *target = m_scenes.value(id);
    if (target && target->items().contains(m_currentScene->mapId()))
        return false; // two maps never link each other
    const bool added = m_currentScene->addNode(element, x, y);
    if (added)
        emit mapChanged();
    return added;
}

void CEMapView::addLabel(const QString &text, const QPointF &pos)
{
    if (!m_currentScene)
        return;
    m_currentScene->addLabel(text, pos);
    emit mapChanged();
}

// ---- position and zoom

void CEMapView::moveCenter(const QPoint &point)
{
    centerOn(point);
    m_thumbnail->translate(point);
}

void CEMapView::centerAt(qreal x, qreal y)
{
    // The view stands there: the arrows, a drag and the picture's arrival go on from it.
    m_center = QPoint(int(x), int(y));
    m_centreAwaitsPicture = false;
    moveCenter(m_center);
}

void CEMapView::translateto(QPoint point)
{
    m_center = point;
    m_centreAwaitsPicture = false;
    moveCenter(m_center);
}

void CEMapView::on_moveCenterUp()
{
    m_center.ry() -= 50;
    m_centreAwaitsPicture = false;
    moveCenter(m_center);
}

void CEMapView::on_moveCenterDown()
{
    m_center.ry() += 50;
    m_centreAwaitsPicture = false;
    moveCenter(m_center);
}

// "right" brings into sight what lies right of the view, "left" what lies left of it.
void CEMapView::on_moveCenterRight()
{
    m_center.rx() += 50;
    m_centreAwaitsPicture = false;
    moveCenter(m_center);
}

void CEMapView::on_moveCenterLeft()
{
    m_center.rx() -= 50;
    m_centreAwaitsPicture = false;
    moveCenter(m_center);
}

void CEMapView::on_zoomLarger()
{
    m_ui->slider->setValue(int(m_zoom) + 1);
}

void CEMapView::on_zoomSmaller()
{
    m_ui->slider->setValue(int(m_zoom) - 1);
}

double CEMapView::thumbnailScale() const
{
    const QPixmap picture = m_currentScene ? m_currentScene->picture() : m_pictureCopy;
    return width() > 0 ? picture.width() * std::pow(1.125, m_zoom - 50) / width() : 0;
}

void CEMapView::on_zoomChanged(int val)
{
    if (val == m_zoom || val < 1 || val > 100 || !m_currentPicture) {
        // A refused step leaves the slider at the zoom that is shown.
        const QSignalBlocker quiet(m_ui->slider);
        m_ui->slider->setValue(int(m_zoom));
        return;
    }
    const double factor = std::pow(1.125, val - m_zoom);
    scale(factor, factor);
    m_zoom = val;
    m_thumbnail->scaled(thumbnailScale());
    m_thumbnail->translate(m_center);
    emit zoomChanged(int(m_zoom));
}

void CEMapView::wheelEvent(QWheelEvent *event)
{
    // A notch is 120; a finer wheel's parts add up to one. Away from the user zooms out.
    m_wheelDelta += event->angleDelta().y();
    const int steps = m_wheelDelta / 120;
    m_wheelDelta -= steps * 120;
    if (steps != 0)
        m_ui->slider->setValue(int(m_zoom) - steps);
    event->accept();
}

void CEMapView::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->pos();
    QGraphicsView::mousePressEvent(event);
    // A press a marker took drags the marker, not the map.
    m_panning = event->button() == Qt::LeftButton && dragMode() == QGraphicsView::ScrollHandDrag
        && !(scene() && scene()->mouseGrabberItem());
}

void CEMapView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_panning)
        return;
    m_panning = false;
    // The pointer's way in view pixels is a shorter or longer way on the zoomed map.
    const qreal scale = transform().m11() > 0 ? transform().m11() : 1.0;
    m_center += (QPointF(m_pressPos - event->pos()) / scale).toPoint();
    m_centreAwaitsPicture = false;
    m_thumbnail->translate(m_center);
}

void CEMapView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    if (w > 0)
        m_thumbnail->setAspect(double(h) / w);
    // The markers' dots on the overview's new scale.
    if (m_currentScene)
        m_thumbnail->setItems(m_currentScene->items());
    m_thumbnail->move(w - m_thumbnail->width(), h - m_thumbnail->height());
    moveCenter(m_center);
    const QPixmap picture = m_currentScene ? m_currentScene->picture() : m_pictureCopy;
    if (m_currentPicture && !picture.isNull() && w > 0)
        m_thumbnail->scaled(picture.width() * std::pow(1.125, m_zoom - 50) / w);
    m_thumbnail->translate(m_center);
}

// ---- drops

void CEMapView::dragEnterEvent(QDragEnterEvent *event)
{
    QGraphicsView::dragEnterEvent(event);
}

void CEMapView::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime)
        return;
    const QPoint point = mapToScene(event->pos()).toPoint();
    if (mime->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"))) {
        QByteArray data = mime->data(QStringLiteral("application/x-qabstractitemmodeldatalist"));
        QDataStream stream(&data, QIODevice::ReadOnly);
        while (!stream.atEnd()) {
            int row = 0;
            int column = 0;
            QMap<int, QVariant> roles;
            stream >> row >> column >> roles;
            if (stream.status() != QDataStream::Ok)
                break;
            const QString channelId = roles.value(Qt::UserRole + 2).toString();
            CChannel *channel = CDeviceManager::getChannel(channelId);
            if (!channel)
                continue;
            auto *element = new TiXmlElement("IDEV");
            const XmlRead::Encoding encoding = MapDoc::encoding(m_imagesElement);
            element->SetAttribute("id", XmlRead::bytes(channel->deviceId(), encoding).constData());
            element->SetAttribute("channel", XmlRead::bytes(channelId, encoding).constData());
            MapDoc::writeInt(element, "channelType", channel->channelType());
            if (!addNode(element, point))
                delete element;
        }
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    } else if (mime->hasFormat(QStringLiteral("mydata"))) {
        if (auto *mine = qobject_cast<const MyMimeData *>(mime)) {
            if (CMyListWidgetItem *item = mine->item())
                addNode(item->element(), point);
        }
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

// ---- alarms

int CEMapView::on_emapAlarm(QString sId, int nType, int Status)
{
    if (nType == -1) {
        AllAlarmMiss(sId);
        return 0;
    }
    qCDebug(lcPictureMap) << "getAlarm:" << sId << "nStaus:" << Status;
    const QString now = QTime::currentTime().toString(QStringLiteral("mm:ss"));
    if (Status != 1) {
        // The marker blinks while any alarm of its source is on: the end of one type leaves it
        // blinking while another type is on.
        const auto types = m_alarmTypesOn.find(sId);
        if (types != m_alarmTypesOn.end()) {
            types->remove(nType);
            if (!types->isEmpty())
                return 0;
            m_alarmTypesOn.erase(types);
        }
        m_alarmsOn.removeAll(sId);
        // The end stops the markers its start lit, on whichever map they are (not the marker
        // of the map in sight); each map counts one alarm less.
        for (CMapScene *scene : qAsConst(m_scenes)) {
            auto *marker = qobject_cast<CMapLabelItem *>(scene->items().value(sId));
            if (!marker || marker->blinkTimerId() == 0)
                continue;
            marker->stop();
            qCDebug(lcPictureMap) << now << "Alarm miss" << scene->mapId();
            if (scene->m_alarmCount > 0)
                --scene->m_alarmCount;
        }
        return 0;
    }
    // An alarm that blinks, or whose marker no map holds yet, is kept: the maps of a document that
    // comes later show it blinking.
    if (!m_alarmsOn.contains(sId))
        m_alarmsOn.append(sId);
    m_alarmTypesOn[sId].insert(nType);
    CMapLabelItem *marker = m_currentScene ? qobject_cast<CMapLabelItem *>(m_currentScene->items().value(sId)) : nullptr;
    CMapScene *holder = marker ? m_currentScene : nullptr;
    if (!marker) {
        for (CMapScene *scene : qAsConst(m_scenes)) {
            marker = qobject_cast<CMapLabelItem *>(scene->items().value(sId));
            if (marker) {
                holder = scene;
                break;
            }
        }
        // The view goes to the marker's map only from a map that shows no alarm; otherwise the
        // marker blinks on its own map, which shows it when the operator opens it.
        if (m_currentScene)
            qCDebug(lcPictureMap) << QStringLiteral("on_emapAlarm():m_currentScene->m_alarmCount = %1").arg(m_currentScene->m_alarmCount);
        if (marker && (!m_currentScene || m_currentScene->m_alarmCount <= 0))
            switchMapScene(holder, marker->pos());
    }
    if (!marker)
        return -1;
    qCDebug(lcPictureMap) << "find item";
    // The map's count is the number of its markers blinking: a repeated start changes nothing.
    const bool blinking = marker->blinkTimerId() != 0;
    marker->start();
    qCDebug(lcPictureMap) << now << "Alarm accept";
    if (!blinking)
        ++holder->m_alarmCount;
    // The view stands on the marker: the arrows, a drag and the picture's arrival go on from it.
    if (m_currentScene == holder) {
        m_center = marker->pos().toPoint();
        m_centreAwaitsPicture = false;
        moveCenter(m_center);
    }
    return 0;
}

void CEMapView::AllAlarmMiss(QString) {}
