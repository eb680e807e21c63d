#include "cdevicealarm.h"

#include "calarmsearchresultpanel.h"
#include "cclient.h"
#include "cdevicealarmoption.h"
#include "cinitlanguage.h"
#include "corsett.h"
#include "ctitlebar.h"
#include "skincolors.h"
#include "tablemodel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString tr_(const char *key)
{
    return CInitLanguage::instance()->translate(QString::fromUtf8(key));
}

void toParts(const QDateTime &t, int32_t out[6])
{
    out[0] = t.date().year();
    out[1] = t.date().month();
    out[2] = t.date().day();
    out[3] = t.time().hour();
    out[4] = t.time().minute();
    out[5] = t.time().second();
}

} // namespace

CDeviceAlarm::CDeviceAlarm(QWidget *parent)
    : QFrame(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMinMaxButtonsHint)
{
    setObjectName(QStringLiteral("DeviceAlarm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_titleBar = new CLogoTitle(this);
    const QString title = QStringLiteral("%1-%2").arg(tr_(LANGKEY("Top.Client")),
                                                      tr_(LANGKEY("Title.DeviceAlarm")));
    m_titleBar->setTitle(title);
    m_titleBar->setText(title);
    m_titleBar->setFixedHeight(70);
    m_titleBar->setBackgroundColor(titleColor());
    m_titleBar->setSkinPath(CInitLanguage::instance()->skinPath());
    m_titleBar->setStyleSheet(QStringLiteral("color:white"));
    layout->addWidget(m_titleBar);

    auto *body = new QFrame(this);
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->setAlignment(Qt::AlignLeft);
    layout->addWidget(body, 1);

    // Left panel: a button tab strip over the two pages.
    auto *left = new QFrame(body);
    left->setObjectName(QStringLiteral("PlaybackLeftPanel"));
    left->setFixedWidth(300);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto *strip = new QHBoxLayout;
    strip->setSpacing(0);
    m_tabs = new QButtonGroup(this);
    m_pages = new QStackedWidget(left);
    const char *captions[] = {LANGKEY("Playback.Search"), LANGKEY("Playback.Result")};
    for (int i = 0; i < 2; ++i) {
        auto *button = new QToolButton(left);
        button->setText(tr_(captions[i]));
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFixedHeight(28);
        m_tabs->addButton(button, i);
        strip->addWidget(button);
    }
    leftLayout->addLayout(strip);
    leftLayout->addWidget(m_pages, 1);
    connect(m_tabs, &QButtonGroup::idClicked, this, &CDeviceAlarm::setCurrentTab);

    m_option = new CDeviceAlarmOption(this, 0);
    m_result = new CAlarmSearchResultPanel(this);
    m_option->setResultPanel(m_result);
    m_pages->addWidget(m_option);
    m_pages->addWidget(m_result);
    setCurrentTab(0);
    m_result->m_btnSelAll->setAutoRaise(true);
    m_result->m_btnPlayAll->setAutoRaise(true);
    m_result->m_btnDownLoad->setAutoRaise(true);
    m_searchResultTable = m_result->m_searchResultTable;
    bodyLayout->addWidget(left);

    // Video column: four play windows, one shown.
    auto *videoColumn = new QVBoxLayout;
    auto *videoArea = new QFrame(body);
    videoArea->setObjectName(QStringLiteral("AlarmVideoArea"));
    videoArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *grid = new QGridLayout(videoArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    for (int i = 0; i < VideoWindows; ++i) {
        auto *w = new QWidget(videoArea);
        w->setObjectName(QStringLiteral("AlarmVideoWindow%1").arg(i));
        w->setAttribute(Qt::WA_NativeWindow);
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, QColor(16, 16, 16));
        w->setPalette(pal);
        grid->addWidget(w, i / 2, i % 2);
        w->setVisible(i == 0); // one window on page 0
        m_videoWindows.append(w);
        m_playHandles.append(0);
    }
    videoColumn->addWidget(videoArea);
    bodyLayout->addLayout(videoColumn, 1);

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("PlayBackBottomTabBar"));
    bottom->setFixedHeight(25);
    layout->addWidget(bottom);

    // The playback of a window: the SDK's time playback, stopped by its handle.
    m_playback = [this](void *hWnd, const QString &channelId, int source, const QDateTime &begin,
                        const QDateTime &end) {
        int slot = -1;
        for (int k = 0; k < m_videoWindows.size(); ++k)
            if (videoWindowHandle(k) == hWnd)
                slot = k;
        if (slot < 0)
            return;
        if (channelId.isEmpty()) {
            if (m_playHandles[slot] > 0)
                P_Client_StopPlayHandle(m_playHandles[slot], 0);
            m_playHandles[slot] = 0;
            return;
        }
        int32_t b[6], e[6];
        toParts(begin, b);
        toParts(end, e);
        const int handle = CClient::instance()->connectPlaybackByTime(hWnd, channelId.toLocal8Bit(), 0,
                                                                      source, b, e);
        m_playHandles[slot] = handle > 0 ? handle : 0;
    };

    connect(m_searchResultTable, &QTableView::doubleClicked, this, &CDeviceAlarm::onPlay);
    connect(m_result, &CAlarmSearchResultPanel::showSearchAlarmResult, this,
            &CDeviceAlarm::onShowSearchResult);
}

CDeviceAlarm::~CDeviceAlarm()
{
    onCloseAll();
}

int CDeviceAlarm::currentTab() const
{
    return m_pages->currentIndex();
}

void CDeviceAlarm::setCurrentTab(int index)
{
    if (QAbstractButton *b = m_tabs->button(index))
        b->setChecked(true);
    m_pages->setCurrentIndex(index);
}

void *CDeviceAlarm::videoWindowHandle(int index) const
{
    if (index < 0 || index >= m_videoWindows.size())
        return nullptr;
    return reinterpret_cast<void *>(m_videoWindows.at(index)->winId());
}

void CDeviceAlarm::playRange(const QDateTime &alarm, QDateTime *begin, QDateTime *end)
{
    const qint64 t = alarm.toSecsSinceEpoch();
    *begin = QDateTime::fromSecsSinceEpoch(t - LeadSeconds);
    *end = QDateTime::fromSecsSinceEpoch(t - LeadSeconds + PlaySeconds);
}

void CDeviceAlarm::onPlay(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QModelIndex timeCell = index.sibling(index.row(), 1);
    const QDateTime alarm = QDateTime::fromString(timeCell.data().toString(),
                                                  QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!alarm.isValid())
        return;
    QDateTime begin, end;
    playRange(alarm, &begin, &end);
    void *window = videoWindowHandle(0);
    onClosePlay(window);
    const QString channelId = m_result->channelId();
    if (channelId.isEmpty())
        return;
    m_playback(window, channelId, m_result->recordSource(), begin, end);
}

void CDeviceAlarm::onClosePlay(void *hWnd)
{
    if (!hWnd)
        hWnd = videoWindowHandle(0);
    m_playback(hWnd, QString(), 0, QDateTime(), QDateTime());
}

void CDeviceAlarm::onCloseAll()
{
    for (int i = 0; i < VideoWindows; ++i)
        onClosePlay(videoWindowHandle(i));
}

void CDeviceAlarm::onShowSearchResult()
{
    setCurrentTab(1);
}
