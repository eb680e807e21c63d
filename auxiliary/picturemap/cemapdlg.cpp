#include "cemapdlg.h"

#include "calarmmanager.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cdisplay.h"
#include "cemapdisplay.h"
#include "cemapview.h"
#include "cglobalregistry.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "cmaplabelitem.h"
#include "cmapscene.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "currentrowfollower.h"
#include "fancymessagebox.h"
#include "ctitlebar.h"
#include "filterwidget.h"
#include "modalseam.h"
#include "picturemaplog.h"
#include "programend.h"
#include "savedfile.h"
#include "skincolors.h"

#include <tinyxml.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include <utility>

namespace {

QString configFile()
{
    return CInitLanguage::instance()->appPath() + QStringLiteral("/Config.ini");
}

bool isPreviewType(int type)
{
    switch (type) {
    case 1: case 2: case 3: case 4: case 7: case 19:
        return true;
    default:
        return false;
    }
}

} // namespace

CEMapDlg::CEMapDlg(QWidget *parent)
    : QDialog(parent)
{
    setupForm();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_structureTree->setModel(&m_treeModel);
    // The map in sight is the one the tree highlights, whatever moved the highlight (the keys,
    // any mouse button); a left click on the highlighted row takes it to that map or camera
    // again.
    CurrentRowFollower *rows = m_structureTree->rows();
    connect(rows, &CurrentRowFollower::currentRowChanged, this, [this](const QModelIndex &row) {
        if (row.isValid() && !m_followingView)
            onTreeItemClicked(row);
    });
    connect(rows, &CurrentRowFollower::currentRowClickedAgain, this, &CEMapDlg::onTreeItemClicked);

    CInitLanguage *lang = CInitLanguage::instance();
    m_title->setTitle(lang->translate(QStringLiteral("Title.Map")));
    m_title->setFixedHeight(25);
    m_title->setBackgroundColor(titleColor());
    m_title->setSkinPath(lang->skinPath());
    m_ckShowWnd->setText(lang->translate(QStringLiteral("Map.Show preview when get Alarm")));
    m_lbMaxWnd->setText(lang->translate(QStringLiteral("Map.MaxWndCount")));

    initIcons();
    m_structureTree->setVisible(true);

    connect(this, &CEMapDlg::sig_emapAlarm, this, &CEMapDlg::onEmapAlarm);
    // The document text lives only during the emission: the connection stays direct.
    connect(CClient::instance(), &CClient::updateEMap, this, &CEMapDlg::onUpdateMap, Qt::DirectConnection);
    if (auto *alarms = qobject_cast<CAlarmManager *>(CGlobalRegistry::findObject(QStringLiteral("AlarmManager"))))
        connect(alarms, &CAlarmManager::emapAlarm, this, &CEMapDlg::onEmapAlarm);
    connect(m_filterWidget, &FilterWidget::filterChanged, m_structureTree, &CMyFilterTreeView::searchActived);

    // A request the server refuses leaves the tree empty: told, so it is not taken for no maps.
    const int requested = CClient::instance()->updateEmapInfo();
    if (requested < 0)
        FancyMessageBox::showMessage(QStringLiteral("%1 (%2)").arg(lang->translate(QStringLiteral(LANGKEY("Tip.Map document not fetched"))),
                                                                  QString::number(requested)));

    const QString maps = lang->appPath() + QStringLiteral("/maps/");
    if (!QDir(maps).exists())
        QDir().mkpath(maps);

    {
        CIniSettings ini(configFile());
        m_ckShowWnd->setChecked(ini.value(QStringLiteral("MapSet/ShowWnd")).toBool());
        m_spWndCount->setValue(int(qMin(ini.value(QStringLiteral("MapSet/WndCount")).toUInt(), 5u)));
    }
    m_savedShowWnd = m_ckShowWnd->isChecked();
    m_savedWndCount = m_spWndCount->value();

    connect(m_ckShowWnd, &QCheckBox::clicked, this, &CEMapDlg::onShowWndChanged);
    // A setting is written when it changes: the program may end with the map open.
    connect(m_ckShowWnd, &QCheckBox::toggled, this, &CEMapDlg::onSave);
    connect(m_spWndCount, qOverload<int>(&QSpinBox::valueChanged), this, &CEMapDlg::onSave);
    connect(m_title, &CDialogTitle::closed, this, &CEMapDlg::onSave);
}

CEMapDlg::~CEMapDlg()
{
    // The view's scenes hold elements of the document: the view goes first.
    delete m_mapView;
    m_mapView = nullptr;
}

void CEMapDlg::setupForm()
{
    setObjectName(QStringLiteral("CEMapDlg"));
    resize(963, 700);
    setStyleSheet(QStringLiteral("QDialog{border:1px solid black;}"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(0);
    grid->setContentsMargins(1, 1, 1, 1);

    m_title = new CDialogTitle(this);
    m_title->setObjectName(QStringLiteral("m_title"));
    auto *titleGrid = new QGridLayout(m_title);
    titleGrid->setObjectName(QStringLiteral("gridLayout"));
    titleGrid->setSpacing(0);
    titleGrid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_title, 0, 0);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(1);
    grid->addWidget(splitter, 1, 0);

    auto *statusBar = new QWidget(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setFixedHeight(25);
    // A two-tone bar in the skin's panel colours (grey ones stand out light on a dark skin).
    const QColor upper = skinVariableColor(QStringLiteral("$panel"), QColor(161, 161, 161));
    const QColor lower = skinVariableColor(QStringLiteral("$window"), QColor(80, 80, 80));
    statusBar->setStyleSheet(QStringLiteral("background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
                                            "stop:0 %1, stop:0.49999 %2, stop:0.5 %3, stop:1 %4);")
                                 .arg(upper.name(), upper.darker(115).name(), lower.name(), lower.darker(115).name()));
    grid->addWidget(statusBar, 2, 0);

    auto *left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("layoutWidget"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setObjectName(QStringLiteral("verticalLayout"));
    leftLayout->setSpacing(0);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_filterWidget = new FilterWidget(left, 1);
    m_filterWidget->setObjectName(QStringLiteral("m_filterWidget"));
    leftLayout->addWidget(m_filterWidget);
    m_structureTree = new CMyFilterTreeView(left);
    m_structureTree->setObjectName(QStringLiteral("m_structureTree"));
    m_structureTree->setMinimumWidth(210);
    m_structureTree->setUniformRowHeights(true);
    m_structureTree->setHeaderHidden(true);
    m_structureTree->setStyleSheet(QStringLiteral(
        "QTreeWidget{border:none;border-right:1px solid gray;background:qlineargradient(spread:pad, "
        "x1:0, y1:0, x2:0, y2:1, stop:0 rgba(255, 255, 255, 255), stop:0.35 rgba(255, 255, 255, 255), "
        "stop:1 rgba(212, 212, 212, 255));}"));
    leftLayout->addWidget(m_structureTree);

    auto *bottom = new QWidget(left);
    bottom->setObjectName(QStringLiteral("widget"));
    bottom->setMinimumHeight(57);
    auto *bottomLayout = new QGridLayout(bottom);
    bottomLayout->setObjectName(QStringLiteral("m_leftBottomLayout"));
    m_ckShowWnd = new QCheckBox(bottom);
    m_ckShowWnd->setObjectName(QStringLiteral("m_ckShowWnd"));
    bottomLayout->addWidget(m_ckShowWnd, 0, 0, 1, 3);
    m_lbMaxWnd = new QLabel(bottom);
    m_lbMaxWnd->setObjectName(QStringLiteral("m_lbMaxWnd"));
    bottomLayout->addWidget(m_lbMaxWnd, 1, 0);
    m_spWndCount = new QSpinBox(bottom);
    m_spWndCount->setObjectName(QStringLiteral("m_spWndCount"));
    m_spWndCount->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_spWndCount->setRange(1, 5);
    bottomLayout->addWidget(m_spWndCount, 1, 1);
    auto *range = new QLabel(QStringLiteral("(1-5)"), bottom);
    range->setObjectName(QStringLiteral("label_2"));
    bottomLayout->addWidget(range, 1, 2);
    bottomLayout->setAlignment(Qt::AlignLeft);
    leftLayout->addWidget(bottom);

    m_mapWidget = new QWidget(splitter);
    m_mapWidget->setObjectName(QStringLiteral("m_mapWidget"));
    m_mapWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_mapWidget->setMinimumWidth(748);
    m_mapLayout = new QHBoxLayout(m_mapWidget);
    m_mapLayout->setObjectName(QStringLiteral("m_mapLayout"));
    m_mapLayout->setSpacing(0);
    m_mapLayout->setContentsMargins(0, 0, 0, 0);
}

void CEMapDlg::initIcons()
{
    const QString icons = CInitLanguage::instance()->skinPath() + QStringLiteral("/icon/");
    m_icons.clear();
    m_icons.append(QIcon(icons + QStringLiteral("map.png")));
    m_iconMap = m_icons.size() - 1;
    m_icons.append(QIcon(icons + QStringLiteral("CamearDisconnected.png")));
    m_iconCamera = m_icons.size() - 1;
    m_icons.append(QIcon(icons + QStringLiteral("DVRConnected.png")));
    m_iconDevice = m_icons.size() - 1;
}

void CEMapDlg::raiseAlarm(const QString &id, int type, int status)
{
    emit sig_emapAlarm(id, type, status);
}

void CEMapDlg::clearAlarm(const QString &id)
{
    emit sig_emapAlarm(id, -1, 0);
}

// ---- the document and the tree

void CEMapDlg::onUpdateMap(char *data)
{
    loadMapDocument(data);
}

void CEMapDlg::clearTree()
{
    while (m_treeModel.rowCount() > 0)
        qDeleteAll(m_treeModel.takeRow(0));
}

void CEMapDlg::loadMapDocument(const char *text)
{
    // The map in sight stays in sight at the same place.
    QString shownId;
    QPointF centre;
    if (m_mapView && m_mapView->currentScene()) {
        shownId = m_mapView->currentScene()->mapId();
        centre = m_mapView->center();
    }
    // The view lets go of the old elements before the old document goes; a text that does not
    // parse leaves both as they were, so the view keeps showing the maps it has.
    if (!m_xmlDoc.setText(text, m_mapView, CPictureMapDocument::KeepOld)) {
        qCDebug(lcPictureMap) << "e-map document not loaded:" << m_xmlDoc.errorText();
        FancyMessageBox::showMessage(
            CInitLanguage::instance()->translate(QStringLiteral(LANGKEY("Tip.Map document cannot be read!")))
            + QStringLiteral(" (") + m_xmlDoc.errorText() + QLatin1Char(')'));
        return; // the tree stays with the maps the view still shows
    }
    clearTree();
    m_mapsElement = m_xmlDoc.maps();
    const bool viewMade = !m_mapView;
    if (viewMade) {
        m_mapView = new CEMapView(false, this);
        m_mapLayout->addWidget(m_mapView, 0);
        m_mapView->setMapSource(m_mapsElement, m_xmlDoc.images());
        connect(m_mapView, qOverload<QString>(&CEMapView::itemDoubleClicked), this, &CEMapDlg::onItemDoubleClicked);
    } else if (!shownId.isEmpty()) {
        m_mapView->switchMapScene(shownId, centre);
    }
    buildMapTree();
    followShownMap();
    if (viewMade)
        alarmsBeforeTheView();
}

void CEMapDlg::keepUntilTheView(const QString &id, int nType, int Status)
{
    if (nType == -1)
        return; // the view does nothing with it
    // Each type of a source ends by itself; a marker blinks while any of them is on.
    const QPair<QString, int> alarm(id, nType);
    m_alarmsBeforeView.removeAll(alarm);
    if (Status == 1)
        m_alarmsBeforeView.append(alarm);
}

void CEMapDlg::alarmsBeforeTheView()
{
    // As if each had come now: its marker blinks, its map comes into sight, its pop-up opens.
    const QList<QPair<QString, int>> kept = std::exchange(m_alarmsBeforeView, {});
    for (const auto &alarm : kept)
        onEmapAlarm(alarm.first, alarm.second, 1);
}

void CEMapDlg::followShownMap()
{
    // The tree's highlight is on the map in sight, or on one of its rows; with no map in sight
    // (or its row filtered out) nothing is highlighted.
    const CMapScene *scene = m_mapView ? m_mapView->currentScene() : nullptr;
    const QString shown = scene ? scene->mapId() : QString();
    const QModelIndex current = m_structureTree->filterProxy()->mapToSource(m_structureTree->currentIndex());
    if (current.isValid() && !shown.isEmpty()) {
        const bool isMap = current.data(KindRole).toString() == QLatin1String("Map");
        const QString mapOfRow = isMap ? current.data(MapIdRole).toString() : current.parent().data(MapIdRole).toString();
        if (mapOfRow == shown)
            return;
    }
    QModelIndex target;
    for (int row = 0; row < m_treeModel.rowCount() && !shown.isEmpty(); ++row) {
        const QModelIndex map = m_treeModel.index(row, 0);
        if (map.data(MapIdRole).toString() == shown) {
            target = m_structureTree->filterProxy()->mapFromSource(map);
            break;
        }
    }
    m_followingView = true;
    m_structureTree->setCurrentIndex(target);
    m_followingView = false;
}

void CEMapDlg::buildMapTree()
{
    if (!m_mapsElement)
        return;
    for (TiXmlElement *map : MapDoc::maps(m_mapsElement)) {
        if (!MapDoc::hasId(map))
            continue;
        const QString id = MapDoc::id(map);
        TiXmlElement *image = m_mapView->findImage(id);
        if (!image)
            continue;
        auto *item = new QStandardItem(m_icons.value(m_iconMap), MapDoc::sourceName(image));
        item->setData(id, MapIdRole);
        item->setData(QStringLiteral("Map"), KindRole);
        m_treeModel.appendRow(item);
        addMapChildren(map, item);
    }
}

void CEMapDlg::addMapChildren(TiXmlElement *map, QStandardItem *parent)
{
    for (TiXmlElement *e = map->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (!MapDoc::hasId(e))
            continue;
        const QString id = MapDoc::id(e);
        const QString tag = QString::fromUtf8(e->Value());
        auto *item = new QStandardItem;
        if (tag == QLatin1String("Camera") || tag == QLatin1String("AlarmDev")) {
            const QString name = CDeviceManager::getChannelFullName(id);
            if (name == id) {
                delete item;
                continue;
            }
            item->setText(name);
            item->setIcon(m_icons.value(m_iconCamera));
        } else if (tag == QLatin1String("Device")) {
            const QString name = CDeviceManager::getDeviceName(id);
            if (name == id) {
                delete item;
                continue;
            }
            item->setText(name);
            item->setIcon(m_icons.value(m_iconDevice));
        } else if (tag == QLatin1String("Map")) {
            if (TiXmlElement *image = m_mapView->findImage(id)) {
                item->setText(MapDoc::sourceName(image));
                item->setData(id, MapIdRole);
                item->setIcon(m_icons.value(m_iconMap));
                addMapChildren(e, item);
            } else {
                item->setData(id, MissingMapRole);
            }
        }
        parent->appendRow(item);
        item->setData(tag, KindRole);
        const QPoint pos = MapDoc::readPos(e, "pos");
        item->setData(uint(pos.x()), XRole);
        item->setData(uint(pos.y()), YRole);
    }
}

void CEMapDlg::onTreeItemClicked(const QModelIndex &index)
{
    if (!m_mapView || !index.isValid())
        return;
    if (index.data(KindRole).toString() == QLatin1String("Map")) {
        const QString id = index.data(MapIdRole).toString();
        if (!m_mapView->scenes().contains(id)) {
            // Without its picture the map has no scene to show: say so instead of nothing.
            const QString named = id.isEmpty() ? index.data(MissingMapRole).toString() : id;
            FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(CInitLanguage::text(LANGKEY("Tip.Map has no picture")), named));
            return;
        }
        m_mapView->showMap(id);
        return;
    }
    m_mapView->showMap(index.parent().data(MapIdRole).toString());
    m_mapView->centerAt(index.data(XRole).toUInt(), index.data(YRole).toUInt());
}

// ---- pop-ups

bool CEMapDlg::videoChannelOf(QString &id, bool mustBeKnown)
{
    CChannel *node = CDeviceManager::getChannel(id);
    if (!node) {
        // A one-channel device (its own marker on a map): the video is its camera's.
        CDevice *device = CDeviceManager::getDevice(id);
        CChannel *camera = device && device->isSingleChannel() ? device->getChannel(0, KindChannel) : nullptr;
        if (device && device->isSingleChannel() && !camera)
            camera = device->getChannel(0, KindDigitalChannel);
        if (!camera)
            return !mustBeKnown;
        id = camera->id();
        return true;
    }
    if (node->channelType() != 2)
        return true;
    CDevice *device = node->parent() ? node->parent()->asDevice() : nullptr;
    if (!device)
        return false;
    const int kind = device->digitalChannelCount() > 0 ? KindDigitalChannel : KindChannel;
    CChannel *video = device->getChannel(node->number(), kind);
    if (!video)
        return false;
    id = video->id();
    return true;
}

bool CEMapDlg::namesAChannel(const QString &id) const
{
    // The marker's kind decides, whatever its id's length: a link names a map; a camera or an
    // alarm input names a channel. An id with no marker in sight is a channel when the
    // organisation knows it as one.
    CMapScene *scene = m_mapView ? m_mapView->currentScene() : nullptr;
    QGraphicsWidget *item = scene ? scene->items().value(id) : nullptr;
    if (qobject_cast<CMapImageItem *>(item))
        return false;
    auto *marker = qobject_cast<CMapLabelItem *>(item);
    if (marker && marker->element()) {
        const QByteArray tag(marker->element()->Value());
        return tag == "Camera" || tag == "AlarmDev" || tag == "IDEV";
    }
    return CDeviceManager::getChannel(id) != nullptr;
}

void CEMapDlg::onItemDoubleClicked(QString id)
{
    if (!m_devicePopup)
        m_devicePopup = new CEMapDisplay(this);
    if (namesAChannel(id)) {
        if (!videoChannelOf(id, false))
            return;
        m_devicePopup->openVideo(id);
        m_devicePopup->show();
        return;
    }
    if (m_mapView) {
        m_mapView->showMap(id);
        followShownMap();
    }
}

void CEMapDlg::onEmapAlarm(QString id, int nType, int Status)
{
    // The alarm of a one-channel device's camera names the device: its camera's marker stands
    // for it (unless a map shows the device itself). Its end goes where its start went, though a
    // document read since adds the device's own marker or takes it out.
    if (CDevice *device = CDeviceManager::getDevice(id); device && device->isSingleChannel()) {
        const QPair<QString, int> alarm(id, nType);
        if (Status != 1 && m_singleAlarmShownAs.contains(alarm)) {
            for (const QString &shown : m_singleAlarmShownAs.take(alarm))
                showEmapAlarm(shown, nType, Status);
            return;
        }
        if (!mapsHold(id)) {
            CChannel *camera = device->getChannel(0, KindChannel);
            if (!camera)
                camera = device->getChannel(0, KindDigitalChannel);
            if (camera)
                id = camera->id();
        }
        if (Status == 1 && nType != -1)
            m_singleAlarmShownAs[alarm].insert(id);
    }
    showEmapAlarm(id, nType, Status);
}

void CEMapDlg::showEmapAlarm(QString id, int nType, int Status)
{
    if (!m_mapView) {
        // The document has not come yet: its markers blink once it has.
        keepUntilTheView(id, nType, Status);
        return;
    }
    // A camera that does not open is told once this alarm has its pop-up: the next alarm inside
    // the box would take the same pop-up before it names this camera.
    const ModalSeam::Hold boxes;
    const int found = m_mapView->on_emapAlarm(id, nType, Status);
    followShownMap(); // the alarm may have taken the view to its marker's map
    if (found < 0 || !isPreviewType(nType)) {
        show();
        return;
    }
    if (Status == 1 && m_ckShowWnd->isChecked()) {
        // An alarm input's pop-up plays its camera: a second start of the input finds it there.
        QString videoId = id;
        const bool known = videoChannelOf(videoId, nType == 2);
        // With preview on, the start brings the map up (closed or not) with its pop-up.
        if (known)
            show();
        for (CDisplay *popup : qAsConst(m_alarmPopups)) {
            if (known && popup->isChannel(videoId)) {
                popup->onAlarmStart(videoId);
                return;
            }
        }
        CDisplay *popup = nullptr;
        for (CDisplay *p : qAsConst(m_alarmPopups)) {
            if (p->isIdle()) {
                popup = p;
                break;
            }
        }
        if (!popup && m_alarmPopups.contains(m_nextPopup) && m_alarmPopups.size() < m_spWndCount->value()) {
            // Fewer pop-ups than the count allows (it was raised, or the index went back to 0
            // with preview off): a new one is made before a playing one is taken.
            m_nextPopup = 0;
            while (m_alarmPopups.contains(m_nextPopup))
                ++m_nextPopup;
        }
        if (!popup)
            popup = m_alarmPopups.value(m_nextPopup);
        if (!popup) {
            popup = new CDisplay(m_nextPopup, this);
            m_alarmPopups.insert(m_nextPopup, popup);
            // ">=": a count lowered below the next index still wraps.
            if (++m_nextPopup >= m_spWndCount->value())
                m_nextPopup = 0;
        }
        if (!known)
            return;
        popup->openVideo(videoId);
        show();
        return;
    }
    if (!m_alarmPopups.isEmpty() && !videoChannelOf(id, nType == 2))
        return;
    // A camera's video stays while another of its alarms is on (another type, or its alarm
    // input's): the last end starts the countdown.
    if (Status != 1 && videoAlarmOn(id)) {
        show();
        return;
    }
    for (CDisplay *popup : qAsConst(m_alarmPopups))
        popup->onAlarmStop(id);
    show();
}

bool CEMapDlg::mapsHold(const QString &id) const
{
    if (!m_mapView)
        return false;
    for (CMapScene *scene : m_mapView->scenes()) {
        if (scene->items().contains(id))
            return true;
    }
    return false;
}

bool CEMapDlg::videoAlarmOn(const QString &videoId)
{
    for (const QString &source : m_mapView->alarmsOn()) {
        bool preview = false;
        for (int type : m_mapView->alarmTypesOn(source))
            preview = preview || isPreviewType(type);
        QString video = source;
        if (preview && videoChannelOf(video, true) && video == videoId)
            return true;
    }
    return false;
}

void CEMapDlg::onShowWndChanged(bool checked)
{
    if (checked)
        return;
    for (CDisplay *popup : qAsConst(m_alarmPopups)) {
        popup->onClosed();
        // One whose stop was refused still plays: it stays in sight.
        if (popup->isIdle())
            popup->hide();
    }
    m_nextPopup = 0;
}

void CEMapDlg::onWndCountChanged(int) {}

void CEMapDlg::reject()
{
    if (ProgramEnd::closing()) {
        QDialog::reject();
        return;
    }
    hide();
}

void CEMapDlg::closeEvent(QCloseEvent *event)
{
    if (ProgramEnd::closing()) {
        QDialog::closeEvent(event);
        return;
    }
    // Hidden, not closed: a window that is deleted on close would take no further alarm.
    hide();
    event->ignore();
}

void CEMapDlg::onSave()
{
    // A setting the operator left as shown keeps what the file holds, a value the box cannot
    // show (or a spelling of its own) included.
    const bool showWnd = m_ckShowWnd->isChecked();
    const int count = m_spWndCount->value();
    if (showWnd == m_savedShowWnd && count == m_savedWndCount)
        return;
    CIniSettings ini(configFile());
    if (showWnd != m_savedShowWnd)
        ini.setValue(QStringLiteral("MapSet/ShowWnd"), showWnd);
    if (count != m_savedWndCount)
        ini.setValue(QStringLiteral("MapSet/WndCount"), count);
    if (!ini.commit()) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              SavedFile::failureText(ini.fileName()), QMessageBox::Ok, this);
        return;
    }
    m_savedShowWnd = showWnd;
    m_savedWndCount = count;
}
