#pragma once
// The view of the picture maps: one scene per map, one shown at a time, pan and zoom with a
// control panel, the wheel and dragging, an overview in step, drops turned into markers and
// alarms that bring their marker into view.
#include <QGraphicsView>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QUrl>

class CMapScene;
class CThumbnail;
class TiXmlElement;
class Ui_ContralPanel;

class CEMapView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit CEMapView(QWidget *parent = nullptr);
    CEMapView(const QString &pictureName, QWidget *parent);
    CEMapView(bool editable, QWidget *parent);
    ~CEMapView() override;

    void initView();
    void setMapSource(TiXmlElement *maps, TiXmlElement *images);
    int setMapPicture(const QString &id, const QString &pictureName);
    void showMap(const QString &id);
    void removeMap(const QString &id);
    void clearMaps(bool removeElements);
    TiXmlElement *findImage(const QString &id) const;
    bool addNode(TiXmlElement *element, const QPoint &pos) { return addNode(element, pos.x(), pos.y()); }
    bool addNode(TiXmlElement *element, int x, int y);
    void addLabel(const QString &text, const QPointF &pos);
    void addLabel(const QString &text, int x, int y) { addLabel(text, QPointF(x, y)); }
    void moveCenter(const QPoint &point);
    void centerAt(qreal x, qreal y);
    // Every scene and marker lets go of the elements inside root, which is about to go.
    void dropElementsWithin(const TiXmlElement *root);
    // True the first time a map's picture fails with this text since the document came (or a
    // map was added): each text is told once, however many maps it stands for.
    bool firstPictureFailure(const QString &text);

    QUrl pictureRoot() const { return m_pictureRoot; }
    // The "imgRoot" text with forward slashes: picture URLs are this followed by the name.
    QString pictureRootPath() const { return m_pictureRootPath; }
    double zoom() const { return m_zoom; }
    QPoint center() const { return m_center; }
    CMapScene *currentScene() const { return m_currentScene; }
    QMap<QString, CMapScene *> scenes() const { return m_scenes; }
    // Sources with an alarm on, and the types on of one.
    QStringList alarmsOn() const { return m_alarmsOn; }
    QSet<int> alarmTypesOn(const QString &sId) const { return m_alarmTypesOn.value(sId); }
    CThumbnail *thumbnail() const { return m_thumbnail; }
    QWidget *panel() const { return m_panel; }
    Ui_ContralPanel *panelUi() const { return m_ui; }
    bool hasCurrentPicture() const { return m_currentPicture != nullptr; }

signals:
    void mapChanged();
    void zoomChanged(int zoom);
    void itemClicked(QString index);
    void itemRClicked(QString index);
    void itemDoubleClicked(QString index);
    void itemClicked(void *item);
    void itemRClicked(void *item);
    void itemDoubleClicked(void *item);

public slots:
    void on_moveCenterUp();
    void on_moveCenterRight();
    void on_moveCenterDown();
    void on_moveCenterLeft();
    void translateto(QPoint point);
    void on_zoomLarger();
    void on_zoomSmaller();
    void on_zoomChanged(int val);
    int on_emapAlarm(QString sId, int nType, int Status);
    void AllAlarmMiss(QString lDevId);
    int setMapScene(TiXmlElement *nodeInfo, bool bNew = true, bool bset = true);
    bool switchMapScene(TiXmlElement *mapSource);
    bool switchMapScene(CMapScene *scene, QPointF center);
    bool switchMapScene(QString ID, QPointF center);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showScene(CMapScene *scene, const QPointF &center);
    // The overview takes the shown map's picture with the view's rectangle on it.
    void showOnThumbnail(const QPixmap &picture);
    // A picture that came for scene after it was made: the overview takes it if scene is shown.
    void pictureArrived(CMapScene *scene);
    void setCurrentPicture(CMapScene *scene);
    double thumbnailScale() const;

    Ui_ContralPanel *m_ui = nullptr;
    double m_zoom = 50;
    // Wheel turns not yet a whole notch (120), kept until they add up to one.
    int m_wheelDelta = 0;
    QMap<QString, CMapScene *> m_scenes;
    QPixmap *m_currentPicture = nullptr;
    QWidget *m_panel = nullptr;
    CThumbnail *m_thumbnail = nullptr;
    TiXmlElement *m_mapsElement = nullptr;
    TiXmlElement *m_imagesElement = nullptr;
    QPoint m_pressPos;
    bool m_panning = false;
    bool m_editable = true;
    CMapScene *m_currentScene = nullptr;
    QPoint m_center;
    // The map on show has no picture yet and the centre is its picture's: the centre follows
    // the picture when it comes (a centre the view was put on stays).
    bool m_centreAwaitsPicture = false;
    QUrl m_pictureRoot;
    QString m_pictureRootPath;
    QPixmap m_pictureCopy; // what m_currentPicture points to
    // Sources whose alarm started and has not ended, in the order they started, with the
    // types on of each (a covered camera also sees motion: each type ends by itself).
    QStringList m_alarmsOn;
    QHash<QString, QSet<int>> m_alarmTypesOn;
    // Texts of picture failures told for the maps of this document.
    QSet<QString> m_picturesTold;
};
