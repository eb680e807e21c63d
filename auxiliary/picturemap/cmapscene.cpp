#include "cmapscene.h"

#include "cdevicemanager.h"
#include "cemapview.h"
#include "cinitlanguage.h"
#include "cmaplabelitem.h"
#include "httpfile.h"
#include "mapdocument.h"
#include "modalseam.h"
#include "picturemaplog.h"
#include "poolhandoff.h"

#include <tinyxml.h>

#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneDragDropEvent>
#include <QImageReader>
#include <QTimer>
#include <QCoreApplication>
#include <QFile>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QThreadPool>

#include <functional>

// What a fetch of a map's picture gave: its result and the picture read from its file.
struct FetchedPicture
{
    int result = HTTP_FILE_TIMEOUT;
    QImage image;
};

namespace {

// Map pictures are fetched on a worker of their own, one after another (maps may share a file
// name in the maps folder), never on the GUI thread: the map stays usable while they come.
QThreadPool *picturePool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        // The application's child: it waits for the fetch under way when the program ends.
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return pool;
}

// Fetches pass to the pool through a queue whose lock orders the hand-over.
PoolHandOff g_fetches;

void handOff(std::function<void()> fetch)
{
    handOffTo(picturePool(), g_fetches, std::move(fetch));
}

const char *failureKey(int result)
{
    switch (result) {
    case HTTP_FILE_OK:
        return nullptr;
    case HTTP_FILE_OPEN_FAILED:
        return LANGKEY("Tip.Open map file failed!");
    case HTTP_FILE_TIMEOUT:
        return LANGKEY("Tip.Download map file timeout!");
    case HTTP_FILE_INVALID_URL:
        return LANGKEY("Tip.Http file invalid url!");
    case HTTP_FILE_CONNECT_FAILED:
        return LANGKEY("Tip.Connect web server failed!");
    case HTTP_FILE_OTHER_SERVER:
        return LANGKEY("Tip.Http file other server!");
    case HTTP_FILE_SEND_FAILED:
        return LANGKEY("Tip.Http file send failed!");
    case HTTP_FILE_BAD_STATUS:
        return LANGKEY("Tip.Http file error status!");
    case HTTP_FILE_CLOSED:
        return LANGKEY("Tip.Http file connection closed!");
    case HTTP_FILE_BROKEN_ANSWER:
        return LANGKEY("Tip.Http file broken answer!");
    default:
        return LANGKEY("Tip.Download map file unknown failed!");
    }
}

} // namespace

CMapScene::CMapScene(QObject *parent, bool movable)
    : QGraphicsScene(parent), m_view(qobject_cast<CEMapView *>(parent)), m_movable(movable),
      m_gone(std::make_shared<std::atomic<bool>>(false))
{
}

CMapScene::CMapScene(const QString &pictureName, QObject *parent, bool movable) : CMapScene(parent, movable)
{
    loadPicture(pictureName);
}

CMapScene::~CMapScene()
{
    // A fetch not yet started for this scene is not made.
    *m_gone = true;
    // Links made while the scene had no map element belong to nobody else.
    for (QGraphicsItem *item : QGraphicsScene::items()) {
        if (auto *marker = dynamic_cast<CMapLabelItem *>(item)) {
            if (m_orphans.contains(marker->element()))
                marker->dropElement();
        }
    }
    qDeleteAll(m_orphans);
}

QPixmap *CMapScene::loadPicture(const QString &name)
{
    CInitLanguage *lang = CInitLanguage::instance();
    const QString folder = lang->appPath() + QStringLiteral("/maps");
    QDir().mkpath(folder);
    // The picture is written only into the maps folder, under its file-name part.
    const QString local = CPicFileDownload::localPathIn(folder, MapDoc::pictureFileName(name));
    if (local.isEmpty()) {
        pictureFailed(HTTP_FILE_OPEN_FAILED);
        return nullptr;
    }
    const QString root = m_view ? m_view->pictureRootPath() : QString();
    // The name is a file's: a "%", "?" or "#" in it is part of the name, not of the address.
    QString file = name;
    file.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('?'), QLatin1String("%3F"))
        .replace(QLatin1Char('#'), QLatin1String("%23"));
    const QByteArray url = (root + file).toLocal8Bit();
    const QByteArray path = local.toLocal8Bit();

    QFutureInterface<FetchedPicture> fetch;
    fetch.reportStarted();
    // The end reaches the scene on the GUI thread, and only while the scene lives.
    auto *watcher = new QFutureWatcher<FetchedPicture>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0)
            pictureFetched(watcher->future().result());
    });
    watcher->setFuture(fetch.future());
    const std::shared_ptr<std::atomic<bool>> gone = m_gone;
    handOff([fetch, url, path, gone]() mutable {
        FetchedPicture fetched;
        if (!*gone) {
            CPicFileDownload download;
            fetched.result = download.downloadFile(url, path);
            // Read now: a later fetch of another map may write a file of the same name.
            if (fetched.result == HTTP_FILE_OK)
                fetched.image.load(QFile::decodeName(path));
        }
        fetch.reportResult(fetched);
        fetch.reportFinished();
    });
    return nullptr;
}

void CMapScene::pictureFetched(const FetchedPicture &fetched)
{
    if (fetched.result != HTTP_FILE_OK) {
        pictureFailed(fetched.result);
        return;
    }
    if (fetched.image.isNull()) {
        qCDebug(lcPictureMap) << "Load picture of map" << m_mapId << "false!";
        tellFailure(LANGKEY("Tip.Map file is not a picture!"));
        return;
    }
    setPicture(QPixmap::fromImage(fetched.image));
}

void CMapScene::pictureFailed(int result)
{
    if (const char *key = failureKey(result))
        tellFailure(key);
}

void CMapScene::tellFailure(const char *key)
{
    CInitLanguage *lang = CInitLanguage::instance();
    const QString text = lang->translate(QString::fromLatin1(key));
    // A map's picture comes in a report: the box is told once the report has ended, and a text
    // the view has told for the maps of this document is not told again.
    if (m_view && !m_view->firstPictureFailure(text))
        return;
    const ModalSeam::Hold boxes;
    ModalSeam::messageBox(QMessageBox::Critical, lang->translate(QStringLiteral("System.LoadWedServer")), text,
                          QMessageBox::Ok, nullptr);
}

void CMapScene::done(QString path)
{
    QPixmap picture;
    picture.load(path);
    if (picture.isNull()) {
        qCDebug(lcPictureMap) << "Load picture from" << path << "false!";
        // Arrived whole but no picture: told as a failed download is.
        tellFailure(LANGKEY("Tip.Map file is not a picture!"));
        return;
    }
    setPicture(picture);
}

void CMapScene::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    if (m_background)
        removeItem(static_cast<QGraphicsItem *>(m_background));
    setSceneRect(-500, -500, m_picture.width() + 1000, m_picture.height() + 1000);
    m_background = addPixmap(m_picture);
    m_background->setPos(0, 0);
    m_background->setZValue(-1);
    emit pictureChanged();
}

void CMapScene::place(CMapLabelItem *marker, const QString &id, const QPointF &pos)
{
    marker->setPosition(pos);
    addItem(marker);
    marker->connectToScene();
    m_items.insert(id, marker);
    marker->setIndex(id);
}

void CMapScene::loadItems(TiXmlElement *element)
{
    for (TiXmlElement *child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (!MapDoc::hasId(child))
            continue;
        const QString id = MapDoc::id(child);
        const QString tag = QString::fromUtf8(child->Value());
        if (tag == QLatin1String("Map")) {
            TiXmlElement *source = m_view ? m_view->findImage(id) : nullptr;
            auto *marker = new CMapImageItem(MapDoc::sourceName(source), m_movable);
            marker->setElement(child);
            place(marker, id, MapDoc::readPos(child, "linkPos"));
            if (m_view)
                m_view->setMapScene(child, false, false);
            continue;
        }
        bool known = false;
        if (tag == QLatin1String("Device"))
            CDeviceManager::getDeviceName(id, &known);
        else if (tag == QLatin1String("Camera") || tag == QLatin1String("AlarmDev"))
            CDeviceManager::getChannelFullName(id, &known);
        if (!known)
            continue;
        place(new CMapLabelItem(child, m_movable), id, MapDoc::readPos(child, "pos"));
    }
    m_mapElement = element;
}

void CMapScene::removeMapElement()
{
    TiXmlElement *e = m_mapElement;
    if (!e)
        return;
    if (m_view)
        m_view->dropElementsWithin(e);
    else
        dropElementsWithin(e);
    MapDoc::removeElement(e);
}

void CMapScene::dropElementsWithin(const TiXmlElement *root)
{
    if (m_mapElement && MapDoc::isWithin(m_mapElement, root))
        m_mapElement = nullptr;
    const QList<QGraphicsItem *> all = QGraphicsScene::items();
    for (QGraphicsItem *item : all) {
        auto *marker = dynamic_cast<CMapLabelItem *>(item);
        if (marker && marker->element() && MapDoc::isWithin(marker->element(), root))
            marker->dropElement();
    }
}

void CMapScene::addLabel(const QString &text, const QPointF &pos)
{
    auto *label = new CMapLabelItem(text, m_movable);
    label->setPosition(pos);
    addItem(label);
    label->connectToScene();
}

bool CMapScene::addNode(TiXmlElement *element, int x, int y)
{
    if (element) {
        if (!MapDoc::hasId(element))
            return false;
        const QString id = MapDoc::id(element);
        const QString tag = QString::fromUtf8(element->Value());
        // A dropped channel's marker is known by its channel: "id" names its device, which
        // other channels of the same device share.
        const char *channel = tag == QLatin1String("IDEV") ? element->Attribute("channel") : nullptr;
        const QString key = channel && *channel ? QString::fromUtf8(channel) : id;
        if (m_items.contains(key))
            return false;
        CMapLabelItem *marker = nullptr;
        if (tag == QLatin1String("IDEV")) {
            MapDoc::writeInt(element, "posx", x);
            MapDoc::writeInt(element, "posy", y);
            marker = new CMapLabelItem(element, m_movable);
            marker->setPosition(x, y);
            addItem(marker);
            marker->connectToScene();
            if (m_mapElement)
                m_mapElement->LinkEndChild(element);
        } else if (tag == QLatin1String("IMG")) {
            if (m_mapElement && MapDoc::id(m_mapElement) == id)
                return false;
            auto *link = new TiXmlElement("IIMG");
            link->SetAttribute("id", element->Attribute("id"));
            MapDoc::writeInt(link, "posx", x);
            MapDoc::writeInt(link, "posy", y);
            if (const char *name = element->Attribute("name"))
                link->SetAttribute("name", name);
            marker = new CMapImageItem(link, m_movable);
            marker->setPosition(x, y);
            addItem(marker);
            marker->connectToScene();
            if (m_mapElement)
                m_mapElement->LinkEndChild(link);
            else
                m_orphans.append(link);
        }
        if (marker) {
            m_items.insert(key, marker);
            marker->setIndex(key);
        }
    }
    emit updateItems(m_items);
    return true;
}

void CMapScene::removeItem(QString index)
{
    removeItem(static_cast<QGraphicsItem *>(m_items.value(index)));
}

void CMapScene::removeItem(QGraphicsItem *item)
{
    if (item) {
        if (auto *marker = dynamic_cast<CMapLabelItem *>(item)) {
            if (TiXmlElement *e = marker->element()) {
                marker->dropElement();
                // Nested maps' scenes and their markers let go of the subtree first.
                if (m_view)
                    m_view->dropElementsWithin(e);
                else
                    dropElementsWithin(e);
                m_orphans.removeAll(e);
                MapDoc::removeElement(e);
            }
            if (m_items.value(marker->index()) == marker)
                m_items.remove(marker->index());
        }
        if (item == m_background)
            m_background = nullptr;
        QGraphicsScene::removeItem(item);
        // A marker's own press may be delivering this removal: delete it once that is done.
        if (auto *object = dynamic_cast<QGraphicsObject *>(item))
            object->deleteLater();
        else
            delete item;
    }
    emit itemChanged();
    emit updateItems(m_items);
}

void CMapScene::removeAll()
{
    while (!m_items.isEmpty())
        removeItem(static_cast<QGraphicsItem *>(m_items.first()));
}

void CMapScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    event->accept();
}

void CMapScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    event->accept();
}
