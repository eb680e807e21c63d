#include "cdevicepicture.h"

#include "cclient.h"
#include "cdevicepictureoption.h"
#include "cinitlanguage.h"
#include "clistwidgetuse.h"
#include "cmytabwidget.h"
#include "ctitlebar.h"
#include "querywindowparts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CDevicePicture::CDevicePicture(QWidget *parent)
    : QFrame(parent, queryWindowFlags())
{
    setObjectName(QStringLiteral("DevicePicture"));
    const QueryWindowParts parts = buildQueryWindow(this, LANGKEY("Title.DevicePicture"));
    m_titleBar = parts.title;
    m_leftPanel = parts.leftPanel;

    auto *pictureColumn = new QVBoxLayout;
    m_pictureList = new CListWidgetUse(m_leftPanel->parentWidget());
    pictureColumn->addWidget(m_pictureList);
    parts.bodyLayout->addLayout(pictureColumn, 1);
    m_http.setPictureList(m_pictureList);
    m_http.start(QThread::InheritPriority);

    m_bottom = addQueryWindowBottom(this, parts.layout);

    m_option = new CDevicePictureOption(m_leftPanel, 0);
    m_leftPanel->addTab(CInitLanguage::instance()->translate(QStringLiteral("Playback.Search")), m_option);

    connect(m_option, &CDevicePictureOption::onOpenPictureUrl, this, &CDevicePicture::onOpenPicture);
    connect(m_option, &CDevicePictureOption::clearPicture, this, &CDevicePicture::onClearPicture);
    connect(&m_http, &CHttpClient::picturesNotFetched, this, &CDevicePicture::onPicturesNotFetched,
            Qt::QueuedConnection);
    // Closed, the window keeps no picture: the downloads and the listing under way end, their
    // thumbnails and bytes go.
    connect(m_titleBar, &CDialogTitle::closed, this, &CDevicePicture::onClearPicture);
}

CDevicePicture::~CDevicePicture()
{
    // Aborts a download under way and waits for the worker before the list goes.
    m_http.stop();
}

void CDevicePicture::onOpenPicture(const QString &url, const QString &name, int type)
{
    switch (type) {
    case CDevicePictureOption::Platform:
    case CDevicePictureOption::Device:
        m_http.addRequest(url, name);
        break;
    case CDevicePictureOption::Local:
        // A new search: nothing of the one before reaches the local listing.
        m_http.newSearch();
        m_pictureList->loadLocalPictures();
        break;
    default:
        break;
    }
}

void CDevicePicture::onClearPicture()
{
    m_http.newSearch();
    m_pictureList->clearPictures();
}

void CDevicePicture::onPicturesNotFetched(int search)
{
    // Told when the search's downloads are done (the count of that moment), once for each
    // new count, on the notice line: a box here would let the worker's next reports (another
    // search's failures, the pictures still arriving) run inside it.
    const int failed = m_http.takeFailureCount(search);
    if (failed == 0)
        return;
    QString text = CInitLanguage::text(LANGKEY("Tip.Pictures not fetched: %1"));
    text.replace(QLatin1String("%1"), QString::number(failed));
    CClient::instance()->logSystemNotice(text);
}

void CDevicePicture::onCancelRequestPicture()
{
    m_http.clearRequests();
}
