#include "cplaybackpanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmytabwidget.h"
#include "cnode.h"
#include "cplaybackbar.h"
#include "cplaybackoption.h"
#include "cplaybackwallside.h"
#include "cplaywndinfo.h"
#include "csearchresultpanel.h"
#include "ctimepanel.h"
#include "ctitlebar.h"
#include "fancymessagebox.h"
#include "cvideownd.h"
#include "modalseam.h"
#include "playbacklog.h"
#include "qsubwidget.h"
#include "skincolors.h"

namespace {

constexpr int kRoleChannel = Qt::UserRole + 2;
constexpr int kRoleKind = Qt::UserRole + 4;
constexpr int kRoleBegin = Qt::UserRole + 8;
constexpr int kRoleEnd = Qt::UserRole + 9;
constexpr int kRoleFileName = Qt::UserRole + 20;
constexpr int kWindows = 4;
constexpr int kPictureKind = 6;

// Runs a menu at the cursor, or lets a test answer it.
QAction *runMenu(QMenu &menu)
{
    return downloadlist::execMenu(menu);
}

} // namespace

CZoomRectOverlay::CZoomRectOverlay(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Native, so that it stays above the native surface the SDK draws into.
    setAttribute(Qt::WA_NativeWindow);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::red);
    setPalette(p);
    hide();
}

void CZoomRectOverlay::setCorners(const QPoint &p1, const QPoint &p2)
{
    if (p1 == p2) {
        m_outline = QRect();
        hide();
        return;
    }
    m_outline = QRect(p1, p2).normalized();
    setGeometry(m_outline);
    // Only the one-pixel outline is left of the red surface.
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    QRegion outline(rect());
    if (inner.isValid())
        outline -= QRegion(inner);
    setMask(outline);
    raise();
    show();
}

CPlayBackPanel::CPlayBackPanel(QWidget *mainWindow)
    : QFrame(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
    , m_mainWindow(mainWindow)
    , m_client(CClient::instance())
{
    setObjectName(QStringLiteral("PlayBackPanel"));

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_titleBar = new CLogoTitle(this);
    m_titleBar->setFixedHeight(70);
    m_titleBar->setSkinPath(CInitLanguage::instance()->skinPath());
    m_titleBar->setBackgroundColor(titleColor());
    m_titleBar->setStyleSheet(QStringLiteral("color:white"));
    const QString title = tr("%1-%2").arg(CInitLanguage::text(LANGKEY("Top.Client")), CInitLanguage::text(LANGKEY("Title.PlayBack")));
    m_titleBar->setTitle(title);
    m_titleBar->setText(title);
    m_mainLayout->addWidget(m_titleBar);

    auto *content = new QFrame(this);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->setAlignment(Qt::AlignLeft);
    m_leftPanel = new CPlaybackLeftPanel(content);
    row->addWidget(m_leftPanel);
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    row->addLayout(m_column);
    m_mainLayout->addWidget(content, 1);

    m_grid = new CVideoWnd(4, content);
    m_grid->Init(2, kWindows, true);
    m_grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    for (int i = 0; i < kWindows; ++i) {
        void *hWnd = m_grid->GetWndHandle(i);
        if (!hWnd)
            continue;
        auto *info = new CPlayWndInfo(i);
        info->m_hWnd = hWnd;
        delete registry->m_playbackWnds.value(hWnd, nullptr);
        registry->m_playbackWnds.insert(hWnd, info);
        m_ownHandles << hWnd;
    }
    m_column->addWidget(m_grid);

    m_bar = new CPlayBackBar(content);
    m_column->addWidget(m_bar);

    buildBottom();

    m_option = new CPlaybackOption(m_leftPanel);
    m_result = new CSearchResultPanel(m_leftPanel);
    m_leftPanel->addTab(CInitLanguage::text(LANGKEY("Playback.Search")), m_option);
    m_leftPanel->addTab(CInitLanguage::text(LANGKEY("Playback.Result")), m_result);
    m_leftPanel->addTab(CInitLanguage::text(LANGKEY("Playback.Downloading")), m_downloadList);
    m_leftPanel->setCurrentIndex(0);

    m_result->m_btnSelAll->setText(CInitLanguage::text(LANGKEY("Select All")));
    m_result->m_btnPlayAll->setText(CInitLanguage::text(LANGKEY("Playback.Play")));
    m_result->m_btnDownLoad->setText(CInitLanguage::text(LANGKEY("Playback.Download")));
    for (QToolButton *b : {m_result->m_btnSelAll, m_result->m_btnPlayAll, m_result->m_btnDownLoad})
        b->setAutoRaise(true);

    connectAll();
}

CPlayBackPanel::~CPlayBackPanel()
{
    if (!m_client)
        return;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    for (void *hWnd : qAsConst(m_ownHandles)) {
        if (registry->m_activePlaybackWnd == hWnd)
            registry->m_activePlaybackWnd = nullptr;
        if (registry->m_playbackSoundWnd == hWnd)
            registry->m_playbackSoundWnd = nullptr;
        // A record still bound to a play handle (also one whose stop is not reported yet) stays
        // with the registry's handle maps.
        CPlayWndInfo *info = registry->m_playbackWnds.value(hWnd, nullptr);
        if (info && registry->playbackHandlesOf(info).isEmpty()) {
            registry->m_playbackWnds.remove(hWnd);
            delete info;
        }
    }
}

void CPlayBackPanel::buildBottom()
{
    m_bottom = new CBottomFrame(this);
    m_bottom->setObjectName(QStringLiteral("PlayBackBottom"));
    m_bottom->setMinimumHeight(90);
    m_bottom->hide();
    m_bottomStack = new QStackedWidget(m_bottom);
    m_bottom->contentLayout()->addWidget(m_bottomStack);

    m_bottomBar = new QFrame(this);
    m_bottomBar->setObjectName(QStringLiteral("PlayBackBottomTabBar"));
    m_bottomBar->setFixedHeight(25);
    m_mainLayout->addWidget(m_bottomBar);

    m_timeLine = new CTimePanel(this, kWindows);
    m_timeLine->setObjectName(QStringLiteral("TimeLine"));
    m_timeLine->setMinimumHeight(130);
    // A row's caption is its name and its speed: both stay readable.
    QStringList speeds;
    for (int step : {1, 2, 3, -1, -2, -3})
        speeds << speedText(step);
    m_timeLine->setCaptionSuffixes(speeds);
    m_column->addWidget(m_timeLine);

    m_downloadList = new CTableView(this);
    m_downloadList->setObjectName(QStringLiteral("DownloadList"));
    downloadlist::setUp(m_downloadList, font());
    m_bottomStack->addWidget(m_downloadList);
    m_downloadList->viewport()->installEventFilter(this);
}

void CPlayBackPanel::connectAll()
{
    CClient *client = CClient::instance();
    connect(client, &CClient::playProcess, this, &CPlayBackPanel::onPlayBackProcess);
    connect(client, &CClient::clearTimes, this, QOverload<int, void *>::of(&CPlayBackPanel::clearTimes));
    connect(client, &CClient::playPicture, this, &CPlayBackPanel::onPlayPicture);
    connect(client, &CClient::stopPicture, this, &CPlayBackPanel::onStopPicture);
    connect(client, &CClient::playbackPlayed, this, &CPlayBackPanel::onPlayPlayed);
    connect(client, &CClient::playbackSoundChanged, this, [this](void *hWnd) {
        CPlayWndInfo *info = record(hWnd);
        if (info && hWnd == m_grid->GetActiveWnd())
            m_bar->setSound(info->m_bSound, info->m_nVolume);
    });
    connect(client, &CClient::playBackClosed, this, &CPlayBackPanel::onPlayBackClosed);
    connect(client, &CClient::playBackFiled, this, &CPlayBackPanel::onPlayFailed);
    connect(client, &CClient::recordTimes, this, &CPlayBackPanel::updateTimes);
    connect(client, &CClient::playTimes, this, &CPlayBackPanel::onPlayTimes);
    connect(client, &CClient::clearPlayTimes, this, QOverload<int, void *>::of(&CPlayBackPanel::onClearPlayTimes));

    connect(m_bar, QOverload<int>::of(&CPlayBackBar::commanded), this,
            QOverload<int>::of(&CPlayBackPanel::onCommanded));
    connect(m_bar, QOverload<int, int>::of(&CPlayBackBar::commanded), this,
            QOverload<int, int>::of(&CPlayBackPanel::onCommanded));
    connect(m_grid, &CVideoWnd::sig_activeWnd, this, &CPlayBackPanel::onActiveWnd);
    connect(m_grid, &CVideoWnd::sig_OnRightMouseClick, this, &CPlayBackPanel::onRightClicked);
    connect(m_grid, &CVideoWnd::sig_SelectRegion, this,
            QOverload<void *, QPoint, QPoint, int, int>::of(&CPlayBackPanel::onLocalRange));
    connect(m_grid, &CVideoWnd::sig_RectanglePoint, this, &CPlayBackPanel::onRectanglePoint);
    connect(m_grid, &CVideoWnd::activeWnd, m_timeLine, &CTimePanel::setCurrentRow);
    connect(m_timeLine, &CTimePanel::currentRowChanged, m_grid,
            QOverload<int, bool>::of(&CVideoWnd::SetActiveWnd));
    connect(m_timeLine, &CTimePanel::currentTimeChanged, this, &CPlayBackPanel::onSetPlayPos);

    connect(m_option, &CPlaybackOption::searched, this, &CPlayBackPanel::onSearched);
    connect(m_option, &CPlaybackOption::multyPlay, this, &CPlayBackPanel::onMultyPlay);
    connect(m_option, &CPlaybackOption::playByTime, this, &CPlayBackPanel::onPlayByTime);
    connect(m_option, &CPlaybackOption::downloadByTime, this, &CPlayBackPanel::onDownloadByTime);
    connect(m_option, &CPlaybackOption::locationChanged, this, &CPlayBackPanel::onLocationChanged);

    connect(m_result->m_searchResultTable, &QTableView::clicked, this, &CPlayBackPanel::onResultTableClicked);
    connect(m_result->m_btnPlayAll, &QToolButton::clicked, this, &CPlayBackPanel::onPlay);
    connect(m_result->m_btnDownLoad, &QToolButton::clicked, this, &CPlayBackPanel::onDownload);
    connect(m_result->m_btnSelAll, &QToolButton::clicked, this, &CPlayBackPanel::onSelectAll);
    connect(m_result, &CSearchResultPanel::pageChanged, this, &CPlayBackPanel::cleanSelection);
}

void CPlayBackPanel::setWallSide(CPlaybackWallSide *wall)
{
    if (m_nLocation != 0)
        return;
    m_wall = wall;
    if (!wall)
        return;
    for (QWidget *w : {wall->wallView(), static_cast<QWidget *>(wall->wallTimeLine())})
        if (w)
            w->hide();
}

// ---- parts of the window ----------------------------------------------------------------

QStandardItemModel *CPlayBackPanel::resultModel() const
{
    return qobject_cast<QStandardItemModel *>(m_result->m_searchResultTable->model());
}

CPlayWndInfo *CPlayBackPanel::record(void *hWnd) const
{
    return ownRow(hWnd) >= 0 ? CGlobalRegistry::instance()->m_playbackWnds.value(hWnd, nullptr) : nullptr;
}

int CPlayBackPanel::ownRow(void *hWnd) const
{
    return hWnd ? m_grid->GetWndIndex(hWnd) : -1;
}

CPlayWndInfo *CPlayBackPanel::activeRecord() const
{
    return record(m_grid->GetActiveWnd());
}

QString CPlayBackPanel::resolveChannel(const QModelIndex &index) const
{
    const QString id = index.data(kRoleChannel).toString();
    if (index.data(kRoleKind).toInt() == 3)
        return CClient::instance()->getChannelId(id, 0, 4);
    return id;
}

QList<CPlayBackPanel::ChannelPick> CPlayBackPanel::picksOf(const QList<QModelIndex> &rows)
{
    QList<ChannelPick> picks;
    for (const QModelIndex &row : rows)
        picks << ChannelPick(row.data(kRoleChannel).toString(), row.data(kRoleKind).toInt());
    return picks;
}

PlaybackFileItem CPlayBackPanel::itemOfRow(const QModelIndex &index) const
{
    const QModelIndex first = index.sibling(index.row(), 0);
    PlaybackFileItem item;
    item.channelId = first.data(kRoleChannel).toString();
    item.begin = first.data(kRoleBegin).toDateTime();
    item.end = first.data(kRoleEnd).toDateTime();
    item.fileName = first.data(kRoleFileName).toString();
    return item;
}

// ---- search results and selection --------------------------------------------------------

void CPlayBackPanel::onSearched(QDate date, int source, int type, QStringList texts, bool found)
{
    m_nSource = source;
    m_nRecType = type;
    if (found)
        m_leftPanel->setCurrentIndex(1);
    m_searchTexts = texts;
    m_result->m_lbChannel->setText(texts.value(0));
    m_result->m_lbTime->setText(texts.value(1));
    m_timeLine->setDate(date);
    m_checkedItems.clear();
    m_downloadItems.clear();
    m_bSelectAll = false;
}

void CPlayBackPanel::onResultTableClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const PlaybackFileItem item = itemOfRow(index);
    const bool checked = index.sibling(index.row(), 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    if (checked) {
        if (m_checkedItems.contains(item))
            return;
        m_downloadItems.append(item);
        m_checkedItems.append(item);
    } else {
        m_bSelectAll = false;
        m_downloadItems.removeOne(item);
        m_checkedItems.removeOne(item);
    }
    const QAbstractItemModel *model = index.model();
    m_bSelectAll = model && model->rowCount() == m_downloadItems.size();
}

void CPlayBackPanel::onSelectAll()
{
    QStandardItemModel *model = resultModel();
    if (!model)
        return;
    m_downloadItems.clear();
    m_bSelectAll = !m_bSelectAll;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex i = model->index(r, 0);
        model->setData(i, m_bSelectAll ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        if (m_bSelectAll)
            m_downloadItems.append(itemOfRow(i));
    }
    m_checkedItems = m_downloadItems;
}

void CPlayBackPanel::cleanSelection()
{
    takeTicksFromModel();
    // The pages are those of the last search by file: rows shown again name it in the header.
    QStandardItemModel *model = resultModel();
    if (model && model->rowCount() > 0) {
        m_result->m_lbChannel->setText(m_searchTexts.value(0));
        m_result->m_lbTime->setText(m_searchTexts.value(1));
    }
}

void CPlayBackPanel::takeTicksFromModel()
{
    QStandardItemModel *model = resultModel();
    QList<PlaybackFileItem> ticked;
    for (int r = 0; model && r < model->rowCount(); ++r) {
        const QStandardItem *cell = model->item(r, 0);
        if (cell && cell->checkState() == Qt::Checked)
            ticked.append(itemOfRow(model->index(r, 0)));
    }
    // The order in which the operator ticked them, then rows ticked without a click.
    QList<PlaybackFileItem> chosen;
    for (const PlaybackFileItem &item : qAsConst(m_downloadItems))
        if (ticked.contains(item) && !chosen.contains(item))
            chosen.append(item);
    for (const PlaybackFileItem &item : qAsConst(ticked))
        if (!chosen.contains(item))
            chosen.append(item);
    m_downloadItems = chosen;
    m_checkedItems = chosen;
    m_bSelectAll = model && model->rowCount() > 0 && model->rowCount() == chosen.size();
}

// ---- downloads ---------------------------------------------------------------------------

void CPlayBackPanel::onDownloadByTime(QList<QModelIndex> &channels, QDateTime begin, QDateTime end, int source,
                                      int type)
{
    if (channels.size() != 1) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.please choose right channel")), QMessageBox::Ok, this);
        return;
    }
    const QString channel = resolveChannel(channels.first());
    if (channel.isEmpty())
        return;
    QPair<QDateTime, QDateTime> range(begin, end);
    CClient::instance()->addDownloadTask(channel, range, source, type, nullptr, QString());
    m_leftPanel->setCurrentIndex(2);
}

void CPlayBackPanel::onDownload()
{
    takeTicksFromModel();
    for (const PlaybackFileItem &item : qAsConst(m_downloadItems)) {
        QPair<QDateTime, QDateTime> range(item.begin, item.end);
        CClient::instance()->addDownloadTask(item.channelId, range, m_nSource, m_nRecType, nullptr, item.fileName);
    }
    m_leftPanel->setCurrentIndex(2);
}

void CPlayBackPanel::onDownloadRightClicked(QPoint, QModelIndexList indexes)
{
    if (downloadlist::execDeleteMenu(this, true))
        downloadlist::deleteRows(indexes);
}

void CPlayBackPanel::onDownloadRightClicked(QPoint pos)
{
    const QModelIndex index = m_downloadList->indexAt(pos);
    if (downloadlist::execDeleteMenu(this, index.isValid()))
        CClient::instance()->deleteDownload(index, 0);
}

void CPlayBackPanel::selectedDownloadItemSort(QList<QModelIndex> source, QList<QModelIndex> &dest)
{
    downloadlist::selectedDownloadItemSort(source, dest);
}

bool CPlayBackPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (m_downloadList && watched == m_downloadList->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::RightButton || e->button() == Qt::NoButton)
            onDownloadRightClicked(e->pos(), m_downloadList->selectionModel()->selectedIndexes());
    }
    return QFrame::eventFilter(watched, event);
}

void CPlayBackPanel::onMultyPlay(bool on)
{
    CGlobalRegistry::instance()->m_multiPlay = on;
}

void CPlayBackPanel::onTabTriggered(int page)
{
    if (page == 0) {
        m_bottom->hide();
        m_nBottomTab = 0;
        return;
    }
    if (page == m_nBottomTab) {
        m_bottom->setVisible(!m_bottom->isVisible());
        return;
    }
    m_bottomStack->setCurrentIndex(page - 1);
    m_nBottomTab = page;
    m_bottom->show();
    m_bottom->raise();
}

// ---- life cycle --------------------------------------------------------------------------

void CPlayBackPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int h = qMax(130, m_bottom->height());
    const int left = m_option->width();
    m_bottom->setGeometry(left, height() - m_bottomBar->height() - h, width() - left - 2, h);
}

void CPlayBackPanel::stopEverything()
{
    if (!m_client)
        return;
    CClient *client = CClient::instance();
    int refused = 0;
    for (int i = 0; i < m_grid->GetWndCount(); ++i) {
        void *hWnd = m_grid->GetWndHandle(i);
        CPlayWndInfo *info = record(hWnd);
        const int result = info && info->m_nOpenType != 0 ? client->stopPlayback(hWnd, false) : 0;
        if (result < 0 && refused == 0)
            refused = result;
    }
    if (refused < 0)
        CClient::tellRefusal(LANGKEY("Tip.Playback not stopped: %1"), refused);
    closeSoundOf(CGlobalRegistry::instance()->m_playbackSoundWnd);
    if (m_wall)
        m_wall->closeAllWallPlayback();
}

void CPlayBackPanel::closeEvent(QCloseEvent *event)
{
    stopEverything();
    QFrame::closeEvent(event);
}

void CPlayBackPanel::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // A minimise (or the system putting the window aside) is no end: what the windows play,
    // their sound and their recordings go on until the window is closed or left.
    if (event->spontaneous() || isMinimized())
        return;
    stopEverything();
}

void CPlayBackPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (m_nLocation == 1 && m_wall)
        m_wall->reloadWall();
}

// ---- the mode switch ---------------------------------------------------------------------

void CPlayBackPanel::swapColumn(QWidget *view, QWidget *line, bool local)
{
    QWidget *leaving[] = {local ? view : m_grid, local ? line : m_timeLine};
    for (QWidget *w : leaving) {
        m_column->removeWidget(w);
        w->hide();
    }
    m_column->removeWidget(m_bar);
    QWidget *coming[] = {local ? m_grid : view, m_bar, local ? m_timeLine : line};
    for (QWidget *w : coming) {
        m_column->addWidget(w);
        w->show();
    }
}

void CPlayBackPanel::onLocationChanged(int location)
{
    if (location < 0 || location == m_nLocation)
        return;
    // The window stays where it is (no TV-wall support, or the wall could not be entered, which
    // the wall side tells): so does the option page.
    if (!m_wall || !m_wall->wallView() || !m_wall->wallTimeLine()) {
        m_option->setLocation(m_nLocation);
        return;
    }
    if (location != 0) {
        // A local playback that will not stop (told) keeps the window local.
        if (!m_wall->enterWall() || !closeAllWindows()) {
            m_option->setLocation(m_nLocation);
            return;
        }
        swapColumn(m_wall->wallView(), m_wall->wallTimeLine(), false);
        m_wall->wallTimeLine()->clear(-1);
    } else {
        swapColumn(m_wall->wallView(), m_wall->wallTimeLine(), true);
        m_timeLine->clear(-1);
        m_wall->closeAllWallPlayback();
    }
    m_option->uncheckChannels();
    m_nLocation = location;
    // The bar is at once the bar of the new side's current window: the local active window,
    // or none of the wall's freshly loaded screens until one is clicked.
    if (location == 0)
        onActiveWnd(m_grid->GetActiveWnd());
    else
        m_bar->setControlsEnabled(false);
}

// ---- playing -----------------------------------------------------------------------------

void CPlayBackPanel::onPlay()
{
    bool ticked = false;
    if (QStandardItemModel *model = resultModel())
        for (int r = 0; r < model->rowCount() && !ticked; ++r)
            ticked = model->item(r, 0) && model->item(r, 0)->checkState() == Qt::Checked;
    if (!ticked) {
        ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Playback.Tick the records to play.")), QMessageBox::Ok,
                              this);
        return;
    }
    if (m_nLocation == 0) {
        playCheckedFiles();
    } else if (m_wall) {
        m_wall->playCheckedFiles(resultModel(), m_nSource, m_nRecType);
    }
}

void CPlayBackPanel::onPlayByTime(QList<QModelIndex> &channels, QDateTime begin, QDateTime end, int source,
                                  int type)
{
    if (m_nLocation == 0) {
        playByTimeInGrid(channels, begin, end, source, type);
    } else if (m_wall) {
        m_wall->playByTime(channels, begin, end, source, type);
    }
    // The time search empties the result list: its header no longer names a search.
    QStandardItemModel *model = resultModel();
    if (model && model->rowCount() == 0) {
        m_result->m_lbChannel->clear();
        m_result->m_lbTime->clear();
        m_checkedItems.clear();
        m_downloadItems.clear();
        m_bSelectAll = false;
    }
}

void CPlayBackPanel::onCommanded(int command)
{
    if (m_nLocation == 0) {
        onLocalCommanded(command);
    } else if (m_wall) {
        m_wall->command(command);
    }
}

void CPlayBackPanel::playCheckedFiles()
{
    QStandardItemModel *model = resultModel();
    if (!model || !model->item(0, 0))
        return;
    const QString channel = model->item(0, 0)->data(kRoleChannel).toString();
    QList<QPair<QDateTime, QDateTime>> ranges;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QStandardItem *item = model->item(r, 0);
        if (item && item->checkState() == Qt::Checked)
            ranges.append(qMakePair(item->data(kRoleBegin).toDateTime(), item->data(kRoleEnd).toDateTime()));
    }
    if (ranges.isEmpty())
        return;

    CClient *client = CClient::instance();
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (registry->m_multiPlay) {
        if (!closeAllWindows()) {
            QApplication::restoreOverrideCursor();
            return;
        }
        // A play can show a box, inside which the organisation can change: each channel is
        // found again among the ticked rows before it plays.
        const QList<ChannelPick> picks = picksOf(m_option->checkedChannels());
        int j = 0;
        for (const ChannelPick &pick : picks) {
            const QString id = resolveChannel(m_option->checkedChannel(pick.first, pick.second));
            if (id.isEmpty())
                continue;
            void *hWnd = m_grid->GetWndHandle(j);
            if (!hWnd)
                break;
            m_grid->SetWndMessage(hWnd, QString());
            m_filePlaybacks.remove(hWnd); // an earlier file list no longer plays there
            client->playbackSegments(hWnd, id, ranges, m_nSource, 0, 0);
            ++j;
        }
        if (j > 0)
            registry->m_multiPlayRunning = true;
    } else if (!channel.isEmpty()) {
        void *hWnd = m_grid->GetActiveWnd();
        if (CPlayWndInfo *info = record(hWnd)) {
            m_grid->SetWndMessage(hWnd, QString());
            if (registry->m_multiPlayRunning) {
                // The synchronous play ends first; while a window of it plays on, nothing starts.
                if (!closeAllWindows()) {
                    QApplication::restoreOverrideCursor();
                    return;
                }
                registry->m_multiPlayRunning = false;
            }
            info->m_nWndNo = m_grid->GetWndIndex(hWnd);
            // The facade stops what the window plays before it starts the files there, and
            // starts nothing while that refuses to stop.
            if (client->playbackSegments(hWnd, channel, ranges, m_nSource, m_nRecType, 0)) {
                FilePlaybackState state;
                state.window = hWnd;
                state.channelId = channel;
                state.ranges = ranges;
                state.source = m_nSource;
                state.recordType = m_nRecType;
                m_filePlaybacks.insert(hWnd, state);
            }
            m_grid->ActiveNext(true);
        }
    }
    QApplication::restoreOverrideCursor();
}

void CPlayBackPanel::playByTimeInGrid(QList<QModelIndex> &channels, const QDateTime &begin, const QDateTime &end,
                                      int source, int type)
{
    if (channels.isEmpty())
        return;
    // The rows are taken by id before anything can show a box: inside one the organisation can
    // be sent again, which frees the rows.
    const QList<ChannelPick> picks = picksOf(channels);
    CClient *client = CClient::instance();
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_nSource = source;
    m_timeLine->setDate(begin.date());
    if (registry->m_multiPlay) {
        if (!closeAllWindows()) {
            QApplication::restoreOverrideCursor();
            return;
        }
        // A search by time takes the list's place: the rows of the search by file go.
        client->clearRecordList();
        // A row whose channel resolves to nothing is passed over, as in the multi-play of files:
        // stopping there would leave the windows before it playing without the running flag.
        // Each channel is found again among the ticked rows: one whose device went while a box
        // stood is passed over.
        int j = 0;
        for (const ChannelPick &pick : picks) {
            const QString id = resolveChannel(m_option->checkedChannel(pick.first, pick.second));
            if (id.isEmpty())
                continue;
            void *hWnd = m_grid->GetWndHandle(j);
            if (!hWnd)
                break;
            m_grid->SetWndMessage(hWnd, QString());
            if (client->playbackByTime(hWnd, id, 2, source, type, begin, end))
                m_filePlaybacks.remove(hWnd); // the file watch must not move it onto an old file list
            ++j;
        }
        if (j > 0)
            registry->m_multiPlayRunning = true;
    } else {
        void *hWnd = m_grid->GetActiveWnd();
        CPlayWndInfo *info = record(hWnd);
        const QString id = resolveChannel(channels.first());
        if (info)
            m_grid->SetWndMessage(hWnd, QString());
        if (info && !id.isEmpty()) {
            client->clearRecordList(); // a search by time takes the list's place
            // The facade searches first and stops what the window plays only once the range
            // holds something to play.
            if (client->playbackByTime(hWnd, id, 2, source, type, begin, end))
                m_filePlaybacks.remove(hWnd); // the file watch must not move it onto an old file list
            m_grid->ActiveNext(true);
        }
    }
    QApplication::restoreOverrideCursor();
}

void CPlayBackPanel::onClosePlay(void *hWnd)
{
    if (!hWnd)
        hWnd = m_grid->GetActiveWnd();
    const int result = CClient::instance()->stopPlayback(hWnd, false);
    if (result < 0)
        CClient::tellRefusal(LANGKEY("Tip.Playback not stopped: %1"), result);
}

void CPlayBackPanel::onClosePlay()
{
    onClosePlay(nullptr);
}

bool CPlayBackPanel::closeAllWindows()
{
    // Every window is asked; the first refusal is told once.
    int refused = 0;
    for (int i = 0; i < kWindows; ++i) {
        void *hWnd = m_grid->GetWndHandle(i);
        const int result = hWnd ? CClient::instance()->stopPlayback(hWnd, false) : 0;
        if (result < 0 && refused == 0)
            refused = result;
    }
    if (refused < 0)
        CClient::tellRefusal(LANGKEY("Tip.Playback not stopped: %1"), refused);
    return refused == 0;
}

void CPlayBackPanel::onCloseAll()
{
    closeAllWindows();
}

void CPlayBackPanel::closeActiveOrAll()
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    if (registry->m_multiPlayRunning) {
        // Synchronous play ends once nothing of it plays any more.
        if (closeAllWindows())
            registry->m_multiPlayRunning = false;
    } else {
        onClosePlay(m_grid->GetActiveWnd());
    }
}

// ---- control bar -------------------------------------------------------------------------

void CPlayBackPanel::onLocalCommanded(int command)
{
    if (command == 7)
        return;
    CPlayWndInfo *active = activeRecord();
    if (!active || active->pbs._state == 0) {
        m_bar->setControlsEnabled(false);
        return;
    }
    if (command == CPlayBackBar::Stop) {
        closeActiveOrAll();
        return;
    }
    if (CClient::playbackCodeForCommand(command, 0, 1) < 0)
        return; // a command that sends no code
    // Every window is told from its own speed and state (windows of a multi-play may play at
    // different speeds: one restarted by its next range or a seek plays at normal speed again)
    // and shows the speed it plays at; the bar shows the active window's. A refusal is told once.
    QList<void *> windows;
    if (CGlobalRegistry::instance()->m_multiPlayRunning) {
        for (int i = 0; i < m_grid->GetWndCount(); ++i) {
            CPlayWndInfo *info = record(m_grid->GetWndHandle(i));
            if (info && info->m_nPlayHandle != 0)
                windows << m_grid->GetWndHandle(i);
        }
    } else {
        windows << m_grid->GetActiveWnd();
    }
    CClient *client = CClient::instance();
    int refused = 0;
    for (void *hWnd : qAsConst(windows)) {
        // Each record is found again: a control can stop a window's stream.
        CPlayWndInfo *info = record(hWnd);
        if (!info)
            continue;
        const int code = CClient::playbackCodeForCommand(command, info->pbs._speed, info->m_nState);
        if (code < 0)
            continue;
        const int result = client->playbackControl(hWnd, code);
        if (result < 0 && refused == 0)
            refused = result;
    }
    for (void *hWnd : qAsConst(windows))
        if (CPlayWndInfo *info = record(hWnd))
            m_timeLine->setRowSpeedText(info->m_nWndNo, speedText(info->pbs._speed));
    if (CPlayWndInfo *now = activeRecord())
        showSpeed(now->m_nWndNo, now->pbs._speed);
    if (refused < 0)
        CErrorMessager::instance()->showError(refused);
}

void CPlayBackPanel::onCommanded(int command, int value)
{
    if (command != CPlayBackBar::Sound)
        return;
    if (value == -1)
        onSound(true);
    else if (value == -2)
        onSound(false);
    else
        onVolume(value);
}

QString CPlayBackPanel::speedText(int step)
{
    switch (step) {
    case 1: return QStringLiteral("x2");
    case 2: return QStringLiteral("x4");
    case 3: return QStringLiteral("x8");
    case -1: return QStringLiteral("1/2");
    case -2: return QStringLiteral("1/4");
    case -3: return QStringLiteral("1/8");
    default: return QString();
    }
}

void CPlayBackPanel::showSpeed(int row, int step)
{
    if (row < 0)
        row = m_timeLine->currentRow();
    const QString text = speedText(step);
    m_timeLine->setRowSpeedText(row, text);
    m_bar->setSpeedText(text);
}

// ---- sound, snapshot, recording ----------------------------------------------------------

void CPlayBackPanel::onSound(bool on)
{
    CPlayWndInfo *info = activeRecord();
    if (!info)
        return;
    CClient *client = CClient::instance();
    int refused = 0;
    if (on) {
        // The facade gives sound only to a window that plays, and marks it then; a paused or
        // stepping window answers 0 without sound, and its flag stays as it was.
        const int result = client->openPlaybackSound(info->m_hWnd);
        if (result >= 0 && CGlobalRegistry::instance()->m_playbackSoundWnd == info->m_hWnd) {
            info->m_bSound = true;
            info->m_nVolume = 100;
        }
        refused = qMin(0, result);
    } else if (closeSoundOf(info->m_hWnd)) {
        info->m_bSound = false;
        info->m_nVolume = 100;
    }
    m_bar->setSound(info->m_bSound, info->m_nVolume);
    if (refused < 0)
        CErrorMessager::instance()->showError(refused);
}

bool CPlayBackPanel::closeSoundOf(void *hWnd)
{
    const int result = CClient::instance()->closePlaybackSound(hWnd);
    if (result < 0)
        CClient::tellRefusal(LANGKEY("Tip.Playback sound not turned off: %1"), result);
    return result >= 0;
}

void CPlayBackPanel::onVolume(int volume)
{
    CPlayWndInfo *info = activeRecord();
    if (!info || !info->m_bSound || info->m_nVolume == volume)
        return;
    const int result = CClient::instance()->setPlaybackVolume(info->m_hWnd, volume);
    if (result >= 0) {
        info->m_nVolume = volume;
        return;
    }
    // Refused: the slider goes back to the volume the window plays at.
    m_bar->setSound(true, info->m_nVolume);
    CErrorMessager::instance()->showError(result);
}

// The sound opened again gets the window's volume; a refused volume is told, and the window
// shows the full volume a sound opens with.
void CPlayBackPanel::restoreVolume(CPlayWndInfo *info)
{
    const int result = CClient::instance()->setPlaybackVolume(info->m_hWnd, info->m_nVolume);
    if (result >= 0)
        return;
    info->m_nVolume = 100;
    CErrorMessager::instance()->showError(result);
}

void CPlayBackPanel::onCapture()
{
    CClient::instance()->capturePlayback(m_grid->GetActiveWnd());
}

void CPlayBackPanel::onRecord(bool on)
{
    void *hWnd = m_grid->GetActiveWnd();
    if (on)
        CClient::instance()->startPlaybackRecord(hWnd);
    else
        CClient::instance()->stopPlaybackRecord(hWnd);
}

void CPlayBackPanel::onActiveWnd(void *hWnd)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CClient *client = CClient::instance();
    registry->m_activePlaybackWnd = hWnd;
    // A window whose seek waits for its reopen gets its sound with it only if it is the active
    // one then; each keeps its wish.
    for (int i = 0; i < kWindows; ++i) {
        CPlayWndInfo *seeking = record(m_grid->GetWndHandle(i));
        if (seeking && seeking->m_bReconnect && seeking->m_kept.valid)
            seeking->m_kept.soundOn = seeking->m_hWnd == hWnd && seeking->m_kept.sound && seeking->m_bSound;
    }
    CPlayWndInfo *info = record(hWnd);
    if (!info || info->m_nOpenType == 0) {
        closeSoundOf(registry->m_playbackSoundWnd);
        m_bar->setSound(false, 0);
        m_bar->setControlsEnabled(false);
        return;
    }
    m_bar->setControlsEnabled(true);
    showSpeed(info->m_nWndNo, info->pbs._speed);
    // The time line shows the day of the window's ranges (the day its first one reaches into: a
    // file found for a day may begin the evening before), so a click on its row finds them. A
    // click on the window while the line shows that day leaves it as the operator put it.
    const QList<PlaySegment> ranges = info->pbs.segments();
    if (!ranges.isEmpty() && ranges.first().second.isValid())
        m_timeLine->showDay(ranges.first().second.addSecs(-1).date());
    if (info->m_bSound && info->m_bReconnect) {
        // Its stream is being replaced and has no sound to open: the place is freed for the
        // reopen's, as for a sound that opens now.
        const bool free = !registry->m_playbackSoundWnd || registry->m_playbackSoundWnd == hWnd
                          || closeSoundOf(registry->m_playbackSoundWnd);
        if (!free || !client->freePlaybackSoundPlace())
            info->m_bSound = false;
    } else if (info->m_bSound) {
        if (registry->m_playbackSoundWnd != hWnd) {
            // One sound at a time: while the other window's sound will not stop, this one
            // gets none. A window the facade gives no sound (paused, stepping, or the SDK
            // refused) shows its sound off, as it is, rather than a sound that does not play.
            const bool free = !registry->m_playbackSoundWnd || closeSoundOf(registry->m_playbackSoundWnd);
            if (free && client->openPlaybackSound(hWnd) >= 0 && registry->m_playbackSoundWnd == hWnd)
                restoreVolume(info);
            else
                info->m_bSound = false;
        }
    } else if (registry->m_playbackSoundWnd) {
        closeSoundOf(registry->m_playbackSoundWnd);
    }
    m_bar->setSound(info->m_bSound, info->m_nVolume);
}

// ---- moving in time and the file watch ---------------------------------------------------

void CPlayBackPanel::onSetPlayPos(int row, QDateTime time)
{
    CClient *client = CClient::instance();
    // A seek whose stop is refused leaves that window playing where it was; told once.
    int refused = 0;
    if (CGlobalRegistry::instance()->m_multiPlayRunning) {
        for (int i = 0; i < m_grid->GetWndCount(); ++i) {
            const int result = client->seekPlayback(m_grid->GetWndHandle(i), time);
            if (result < 0 && refused == 0)
                refused = result;
        }
    } else if (row >= 0 && row < kWindows) {
        refused = client->seekPlayback(m_grid->GetWndHandle(row), time);
    }
    if (refused < 0)
        CClient::tellRefusal(LANGKEY("Tip.Playback not moved: %1"), refused);
}

void CPlayBackPanel::onPlayBackProcess(int, QDateTime position, void *hWnd)
{
    const int row = ownRow(hWnd);
    if (row < 0)
        return; // another view's window: neither this time line nor this file watch
    m_timeLine->setCurrentTime(row, position);
    checkFileProgress(row, position);
}

void CPlayBackPanel::checkFileProgress(int row, const QDateTime &position)
{
    const qint64 p = position.toSecsSinceEpoch();
    for (auto it = m_filePlaybacks.begin(); it != m_filePlaybacks.end(); ++it) {
        FilePlaybackState &entry = it.value();
        if (m_grid->GetWndIndex(entry.window) != row)
            continue;
        // A paused or single-framed window stands still on purpose: its count starts again
        // when it plays on.
        CPlayWndInfo *info = record(entry.window);
        const bool held = info && (info->m_nState == 2 || info->m_nState == 4);
        if (held || p != entry.lastPosition) {
            entry.lastPosition = p;
            entry.unchangedCount = 0;
            entry.stallState = 0;
            return;
        }
        if (entry.stallState == 99999)
            return;
        const int c = entry.unchangedCount;
        if (c > 10 && c < 20)
            entry.stallState = 9999;
        else if (c >= 20)
            entry.stallState = 99999;
        entry.unchangedCount = c + 1;

        if (!info || info->m_nPlayHandle == 0)
            return;
        // Signed: a position before the range's begin has played nothing of it.
        const qint64 begin = info->m_timeBegin.toSecsSinceEpoch();
        const qint64 played = position.toSecsSinceEpoch() - begin;
        const qint64 length = info->m_timeEnd.toSecsSinceEpoch() - begin;
        const double progress = length > 0 ? double(played) / double(length) : 0.0;
        if (!((progress > 0.9 && entry.stallState == 9999) || entry.stallState == 99999))
            return;
        int next = 0;
        for (int i = 0; i < entry.ranges.size(); ++i) {
            const auto &range = entry.ranges.at(i);
            if (range.first <= info->m_timeBegin && info->m_timeBegin < range.second) {
                next = i + 1;
                break;
            }
        }
        // The next range whose times can be read; after the last of them, nothing.
        while (next < entry.ranges.size()
               && (!entry.ranges.at(next).first.isValid() || !entry.ranges.at(next).second.isValid()))
            ++next;
        if (next < entry.ranges.size()) {
            qCDebug(lcPlayback) << "file playback stands still, next range" << next << "in window" << row;
            const FilePlaybackState copy = entry;
            entry.unchangedCount = 0;
            entry.stallState = 0;
            // Moved on as the next range of its list would be: with its recording (in a new file)
            // and its sound. A stalled stream the SDK will not stop plays and records on; the
            // notice line says so (a box would stand under every later report).
            const int refused = CClient::instance()->movePlaybackOn(copy.window, copy.channelId, copy.ranges,
                                                                    copy.source, copy.recordType, next);
            if (refused < 0)
                FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
                    CDeviceManager::getChannelFullName(copy.channelId),
                    CClient::refusalText(LANGKEY("Tip.Playback not stopped: %1"), refused)));
        }
        return;
    }
}

// ---- time line ---------------------------------------------------------------------------

void CPlayBackPanel::updateTimes(QDateTime begin, QDateTime end, int, void *hWnd)
{
    // The wall's spans reach its time line from its own search.
    const int row = ownRow(hWnd);
    if (row >= 0)
        m_timeLine->addTime(row, begin, end);
}

void CPlayBackPanel::clearTimes(int, void *hWnd)
{
    const int row = ownRow(hWnd);
    if (row >= 0)
        m_timeLine->clear(row);
}

void CPlayBackPanel::clearTimes()
{
    m_timeLine->clear(-1);
}

void CPlayBackPanel::onPlayTimes(QDateTime begin, QDateTime end, int, void *hWnd)
{
    const int row = ownRow(hWnd);
    if (row >= 0)
        m_timeLine->addHighlight(row, begin, end);
}

// A new list of ranges for a window: its row loses the ranges it showed before.
void CPlayBackPanel::onClearPlayTimes(int, void *hWnd)
{
    const int row = ownRow(hWnd);
    if (row >= 0)
        m_timeLine->clearHighlight(row);
}

void CPlayBackPanel::onClearPlayTimes(int row)
{
    m_timeLine->clearHighlight(row);
}

void CPlayBackPanel::onClearPlayTimes()
{
    onClearPlayTimes(-1);
}

// ---- the play-window menu and the electronic zoom ----------------------------------------

void CPlayBackPanel::onRightClicked(void *hWnd)
{
    QMenu menu(this);
    auto add = [&menu](const char *key, int code, bool checkable = false, bool checked = false) {
        QAction *a = menu.addAction(CInitLanguage::text(key));
        a->setData(code);
        a->setCheckable(checkable);
        a->setChecked(checked);
        return a;
    };
    add(LANGKEY("Video.CloseAllWindows"), 2);
    menu.addSeparator();
    CPlayWndInfo *info = record(hWnd);
    if (info && info->m_nOpenType != 0) {
        add(LANGKEY("Video.CloseWindow"), 1);
        add(LANGKEY("Video.LocalRange"), 10, true, info->m_bLocalRange);
        CDevice *device = CDeviceManager::getDeviceOfChannel(info->m_strChannelId);
        if (device && device->manufacturer() != 2) {
            const bool picture = info->pbs._mode == kPictureKind;
            add(LANGKEY("Video.Audio"), 6, true, info->m_bSound)->setEnabled(!picture);
            add(LANGKEY("Video.Capture"), 4)->setEnabled(!picture);
            add(LANGKEY("Video.Record"), 5, true, info->m_bRecording)->setEnabled(!picture);
            menu.addSeparator();
        }
    }
    add(LANGKEY("Floating"), 3, true, m_grid->IsWndFloating(hWnd));
    QAction *chosen = runMenu(menu);
    if (chosen && chosen->isEnabled())
        onMenuTriggered(chosen);
}

void CPlayBackPanel::onMenuTriggered(QAction *action)
{
    if (!action)
        return;
    void *hWnd = m_grid->GetActiveWnd();
    const bool checked = action->isChecked();
    switch (action->data().toInt()) {
    case 1: closeActiveOrAll(); break;
    case 2: onCloseAll(); break;
    case 3: m_grid->setWndFloating(hWnd, checked); break;
    case 4: onCapture(); break;
    case 5: onRecord(checked); break;
    case 6: onSound(checked); break;
    case 10: onLocalRange(hWnd, checked); break;
    default: break;
    }
}

void CPlayBackPanel::onLocalRange(void *hWnd, bool on)
{
    CPlayWndInfo *info = record(hWnd);
    if (!info)
        return;
    info->setLocalRange(on); // the window's surface follows its record
    if (!on) {
        CClient::instance()->setLocalRange(hWnd, QPoint(), QPoint(), 0, 0);
        if (CZoomRectOverlay *overlay = m_zoomOverlays.value(hWnd))
            overlay->setCorners(QPoint(), QPoint());
    }
}

void CPlayBackPanel::onLocalRange(void *hWnd, QPoint p1, QPoint p2, int width, int height)
{
    CClient::instance()->setLocalRange(hWnd, p1, p2, width, height);
}

void CPlayBackPanel::onRectanglePoint(void *hWnd, QPoint p1, QPoint p2)
{
    CZoomRectOverlay *overlay = m_zoomOverlays.value(hWnd);
    // Null corners end a drag, also one whose window stopped playing meanwhile.
    if (p1.isNull() && p2.isNull()) {
        if (overlay)
            overlay->setCorners(p1, p2);
        return;
    }
    CPlayWndInfo *info = record(hWnd);
    if (!info || info->m_nOpenType == 0)
        return;
    if (!overlay) {
        QWidget *surface = m_grid->GetSubWidget(hWnd);
        if (!surface)
            return;
        overlay = new CZoomRectOverlay(surface);
        m_zoomOverlays.insert(hWnd, overlay);
    }
    overlay->setCorners(p1, p2);
}

// ---- pictures ----------------------------------------------------------------------------

void CPlayBackPanel::onPlayPicture(void *hWnd)
{
    CPlayWndInfo *info = record(hWnd);
    if (!info)
        return;
    m_grid->OpenPicture(hWnd, CClient::pictureFile(hWnd));
    info->m_nOpenType = 2;
    info->m_nState = 1;
    info->pbs._mode = kPictureKind;
    info->pbs._state = 1;
}

void CPlayBackPanel::onStopPicture(void *hWnd)
{
    CPlayWndInfo *info = record(hWnd);
    if (!info)
        return;
    m_grid->ClosePicture(hWnd);
    info->m_nOpenType = 0;
    info->m_nState = 0;
    info->pbs._mode = 0;
    info->pbs._state = 0;
    CClient::instance()->emitClearTimes(info->m_nWndNo, hWnd);
}

// ---- reports of the facade ---------------------------------------------------------------

void CPlayBackPanel::onPlayPlayed(void *)
{
    if (m_nLocation != 0)
        return;
    CPlayWndInfo *info = activeRecord();
    if (info && info->m_nPlayHandle != 0) {
        m_bar->setControlsEnabled(true);
        m_bar->setSound(info->m_bSound, info->m_nVolume);
    } else {
        m_bar->setControlsEnabled(false);
    }
}

void CPlayBackPanel::onPlayBackClosed(QString channelId, void *hWnd)
{
    const int row = m_grid->GetWndIndex(hWnd);
    if (row >= 0)
        m_timeLine->setRowSpeedText(row, QString());
    m_grid->SetWndMessage(hWnd, QString());
    // A window the program moves on to its next range or file keeps the fisheye view the
    // operator chose (as at a seek): the next stream's pictures go to the same renderer.
    const CPlayWndInfo *rec = CGlobalRegistry::instance()->m_playbackWnds.value(hWnd);
    if (!rec || !rec->m_kept.valid || rec->m_kept.channelId != channelId)
        m_grid->CloseVRView(QString(), hWnd);
    if (CGlobalRegistry::instance()->m_activePlaybackWnd == hWnd) {
        m_bar->setSpeedText(QString());
        m_bar->setControlsEnabled(false);
    }
    update();
}

QString CPlayBackPanel::failureText(int code)
{
    static const QMap<int, const char *> keys{
        {-51, LANGKEY("Tip.Not login")},
        {-114, LANGKEY("Tip.DeviceOffLine.")},
        {-204, LANGKEY("Tip.Play_Back_No_Camera!")},
        {-206, LANGKEY("Tip.Timeout!")},
        {-207, LANGKEY("Tip.Login device failed")},
        {-208, LANGKEY("Tip.Query failed")},
        {-209, LANGKEY("Tip.No VOD")},
        {-210, LANGKEY("Tip.No Record")},
        {-211, LANGKEY("Tip.SS disconnected")},
        {-212, LANGKEY("Tip.Open file error")},
        {-213, LANGKEY("Tip.Write file error")},
        {-214, LANGKEY("Tip.Abnormal finish")},
        {-215, LANGKEY("Tip.SS server port may not mapping")},
        {-216, LANGKEY("Tip.VIDEO_Rtsp_Ack_Failed.")},
        {-217, LANGKEY("Tip.Connect Rtp Error")},
        {-218, LANGKEY("Tip.Camera playback or download is under process")},
        {-219, LANGKEY("Tip.No device")},
        {-220, LANGKEY("Tip.Reach the limit of PU playback")},
        {-221, LANGKEY("Tip.Reach system limit.")},
        {-222, LANGKEY("Tip.Other user is playbacking this camera")},
        {-1000, LANGKEY("Tip.Recorde removed")},
    };
    if (code == 0)
        return QString();
    if (const char *key = keys.value(code, nullptr))
        return CInitLanguage::text(key);
    return QStringLiteral("%1 code:%2").arg(CInitLanguage::text(LANGKEY("Tip.UnKnow_Error_4"))).arg(code);
}

void CPlayBackPanel::onPlayFailed(void *hWnd, int code)
{
    if (!hWnd)
        hWnd = m_grid->GetActiveWnd();
    if (code == 0)
        return;
    m_grid->SetWndMessage(hWnd, failureText(code));
}
