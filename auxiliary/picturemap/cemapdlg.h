#pragma once
// Window of the picture maps: the maps of the server's e-map document in a tree with the
// cameras, alarm inputs, devices and linked maps of each, the map view, alarms that make
// their markers blink and may play their camera in alarm pop-ups, and a camera pop-up with
// PTZ for a double-clicked marker.
#include "mapdocument.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QMap>
#include <QSet>
#include <QStandardItemModel>

class CDialogTitle;
class CDisplay;
class CEMapDisplay;
class CEMapView;
class CMyFilterTreeView;
class FilterWidget;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QSpinBox;
class TiXmlElement;

class CEMapDlg : public QDialog
{
    Q_OBJECT
public:
    // Item data roles of the map tree.
    enum TreeRole {
        KindRole = Qt::UserRole + 4,  // "Map" or the element's tag
        MapIdRole = Qt::UserRole + 5, // id of a map entry
        XRole = Qt::UserRole + 6,
        YRole = Qt::UserRole + 7,
        MissingMapRole = Qt::UserRole + 8, // id of a map the document holds no picture for
    };

    explicit CEMapDlg(QWidget *parent = nullptr);
    ~CEMapDlg() override;

    void raiseAlarm(const QString &id, int type, int status);
    void clearAlarm(const QString &id);

    CEMapView *mapView() const { return m_mapView; }
    QStandardItemModel *treeModel() { return &m_treeModel; }
    CMyFilterTreeView *tree() const { return m_structureTree; }
    FilterWidget *filterWidget() const { return m_filterWidget; }
    CDialogTitle *titleBar() const { return m_title; }
    QCheckBox *showWndCheck() const { return m_ckShowWnd; }
    QSpinBox *wndCountSpin() const { return m_spWndCount; }
    CEMapDisplay *devicePopup() const { return m_devicePopup; }
    QMap<int, CDisplay *> alarmPopups() const { return m_alarmPopups; }
    int nextPopup() const { return m_nextPopup; }

signals:
    void sig_emapAlarm(QString id, int nType, int Status);

public slots:
    void onTreeItemClicked(const QModelIndex &index);
    void onEmapAlarm(QString id, int nType, int Status);
    void onUpdateMap(char *data);
    void onItemDoubleClicked(QString id);
    void onShowWndChanged(bool checked);
    void onWndCountChanged(int count);
    void onSave();

protected:
    // Closed by Escape or by the window system, the map hides as its title's close does: it
    // stays to take alarms and comes up with the next one. It goes with the program.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupForm();
    void initIcons();
    void loadMapDocument(const char *text);
    void clearTree();
    // The tree's highlight follows the map the view shows, whoever changed it.
    void followShownMap();
    void buildMapTree();
    void addMapChildren(TiXmlElement *map, QStandardItem *parent);
    // For an alarm input, the video channel with its number on its device; for a one-channel
    // device, its camera; other ids stay.
    // False when an alarm input's channel does not exist, or (known) the id is unknown.
    static bool videoChannelOf(QString &id, bool mustBeKnown);
    // An alarm of a pop-up's kind is on whose video is this channel.
    bool videoAlarmOn(const QString &videoId);
    // A marker of this id is on one of the maps.
    bool mapsHold(const QString &id) const;
    // An alarm, under the id of the marker that stands for it, to the view and the pop-ups.
    void showEmapAlarm(QString id, int nType, int Status);
    // A double-clicked marker's id names a channel (else a linked map).
    bool namesAChannel(const QString &id) const;
    // An alarm that comes before the view is kept while it is on; the view, once made, takes
    // the kept ones in the order they started.
    void keepUntilTheView(const QString &id, int nType, int Status);
    void alarmsBeforeTheView();

    CDialogTitle *m_title = nullptr;
    FilterWidget *m_filterWidget = nullptr;
    CMyFilterTreeView *m_structureTree = nullptr;
    QCheckBox *m_ckShowWnd = nullptr;
    QLabel *m_lbMaxWnd = nullptr;
    QSpinBox *m_spWndCount = nullptr;
    // What the two settings showed as read or last written: only a change is written.
    bool m_savedShowWnd = false;
    int m_savedWndCount = 0;
    QWidget *m_mapWidget = nullptr;
    QHBoxLayout *m_mapLayout = nullptr;

    CEMapView *m_mapView = nullptr;
    CPictureMapDocument m_xmlDoc;
    TiXmlElement *m_mapsElement = nullptr;
    int m_iconMap = 0;
    int m_iconCamera = 1;
    int m_iconDevice = 2;
    QList<QIcon> m_icons;
    CEMapDisplay *m_devicePopup = nullptr;
    QMap<int, CDisplay *> m_alarmPopups;
    // Alarms on (source id and type) that came before there was a view.
    QList<QPair<QString, int>> m_alarmsBeforeView;
    // A one-channel device's alarms that are on (device, type), with the ids their starts were
    // shown under: the end ends those.
    QHash<QPair<QString, int>, QSet<QString>> m_singleAlarmShownAs;
    int m_nextPopup = 0;
    // The tree's highlight is being put on the map in sight: nothing to show from it.
    bool m_followingView = false;
    QStandardItemModel m_treeModel;
};
