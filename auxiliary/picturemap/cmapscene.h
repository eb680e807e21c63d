#pragma once
// The graphics scene of one picture map: the downloaded picture as background, the markers
// of the map's element, drops and removals.
#include <QGraphicsScene>
#include <QMap>
#include <QPixmap>

#include <atomic>
#include <memory>

class CEMapView;
class CMapLabelItem;
struct FetchedPicture;
class QGraphicsPixmapItem;
class QGraphicsWidget;
class TiXmlElement;

class CMapScene : public QGraphicsScene
{
    Q_OBJECT
public:
    CMapScene(QObject *parent, bool movable);
    CMapScene(const QString &pictureName, QObject *parent, bool movable);
    ~CMapScene() override;

    // Downloads the picture into the maps folder off the GUI thread and shows it when it has
    // come; always null.
    QPixmap *loadPicture(const QString &name);
    QPixmap picture() const { return m_picture; }
    QMap<QString, QGraphicsWidget *> &items() { return m_items; }
    void setMapElement(TiXmlElement *element) { loadItems(element); }
    void loadItems(TiXmlElement *element);
    TiXmlElement *mapElement() const { return m_mapElement; }
    void removeMapElement();
    // Forgets every element inside root (root is about to be deleted elsewhere).
    void dropElementsWithin(const TiXmlElement *root);
    void addLabel(const QString &text, const QPointF &pos);
    void addLabel(const QString &text, int x, int y) { addLabel(text, QPointF(x, y)); }
    bool addNode(TiXmlElement *element, const QPoint &pos) { return addNode(element, pos.x(), pos.y()); }
    bool addNode(TiXmlElement *element, int x, int y);

    QString mapId() const { return m_mapId; }
    void setMapId(const QString &id) { m_mapId = id; }
    int m_alarmCount = 0;

signals:
    void itemClicked();
    void itemRClicked();
    void itemDoubleClicked();
    void itemClicked(QString index);
    void itemRClicked(QString index);
    void itemDoubleClicked(QString index);
    void itemClicked(void *item);
    void itemRClicked(void *item);
    void itemDoubleClicked(void *item);
    void itemChanged();
    void updateItems(QMap<QString, QGraphicsWidget *> &items);
    // The picture came (or came again) after the scene was made.
    void pictureChanged();

public slots:
    void done(QString path);
    void removeItem(QString index);
    void removeItem(QGraphicsItem *item);
    void removeAll();

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;

private:
    void pictureFetched(const FetchedPicture &fetched);
    void pictureFailed(int result);
    void tellFailure(const char *key);
    void setPicture(const QPixmap &picture);
    void place(CMapLabelItem *marker, const QString &id, const QPointF &pos);

    QPixmap m_picture;
    QGraphicsPixmapItem *m_background = nullptr;
    TiXmlElement *m_mapElement = nullptr;
    QMap<QString, QGraphicsWidget *> m_items;
    CEMapView *m_view = nullptr;
    bool m_movable = false;
    // Set when the scene goes: a fetch of its picture not yet started is not made.
    std::shared_ptr<std::atomic<bool>> m_gone;
    QString m_mapId;
    QList<TiXmlElement *> m_orphans;
};
