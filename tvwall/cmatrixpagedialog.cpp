#include "cmatrixpagedialog.h"

#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "modalseam.h"
#include "textroom.h"
#include "tvwalllog.h"
#include "webenginesandbox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

CMatrixPageDialog::CMatrixPageDialog(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowCloseButtonHint)
    , m_view((platform::prepareWebEngineSandbox(), new QWebEngineView(this)))
{
    // The login page's address holds the device's password: these pages use a profile of their
    // own that keeps nothing on disk (no cache, cookies or visited links), and the profile
    // other web views share is left alone. The page goes with the view, before the profile.
    auto *profile = new QWebEngineProfile(this);
    m_view->setPage(new QWebEnginePage(profile, m_view));
    setMouseTracking(true);
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Escape closes the page also while the web view holds the keyboard.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);
    connect(m_view, &QWebEngineView::loadFinished, this, &CMatrixPageDialog::onLoadFinished);
}

void CMatrixPageDialog::fitToDesktop()
{
    // The size of the window it opens over (the main window), no larger than that window's
    // screen less 20 by 60 pixels, centred on it; without one, the screen less the same.
    QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize most(room.width() - 20, room.height() - 60);
    const bool shown = over && over->isVisible();
    const QSize size = shown ? over->size().boundedTo(most) : most;
    resize(size);
    QRect placed(QPoint(), size);
    placed.moveCenter(shown ? over->frameGeometry().center() : room.center());
    move(placed.topLeft());
    keepOnScreen(this);
}

QUrl CMatrixPageDialog::loginUrl(const QString &ip, int port, const QString &user, const QString &password)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(ip);
    url.setPort(port);
    // Each value is one path segment: a "/" or "?" in it is encoded, never read as structure.
    const QByteArray path = "/login/" + QUrl::toPercentEncoding(user) + '/' + QUrl::toPercentEncoding(password);
    url.setPath(QString::fromLatin1(path), QUrl::TolerantMode);
    return url;
}

namespace {

bool usablePort(int port)
{
    return port >= 1 && port <= 65535;
}

} // namespace

void CMatrixPageDialog::showPage(const QString &id, const QUrl &first)
{
    m_deviceId = id;
    // Titled with the device, and placed over the window it opens from at each opening.
    CMatrixDevice *d = CMatrixSdkConnect::instance()->GetDevice(id);
    const QString title = d ? d->GetTitle() : QString();
    setWindowTitle(title.isEmpty() ? first.host() : title);
    fitToDesktop();
    m_fellBack = false;
    if (usablePort(first.port())) {
        m_requested = first;
        m_view->setUrl(first);
    } else {
        m_requested = QUrl();
        showUnanswered(first.host());
    }
    ModalSeam::exec(this);
}

void CMatrixPageDialog::showUnanswered(const QString &host)
{
    // The web engine ends a page on an address with port 0: the view says what failed instead.
    m_fellBack = true;
    const QString text = CInitLanguage::instance()
                             ->translate(QStringLiteral(LANGKEY("TvWall.Device page did not answer")))
                             .arg(host);
    m_view->setHtml(QStringLiteral("<html><body style=\"font-family:sans-serif;margin:24px\"><p>%1</p></body></html>")
                        .arg(text.toHtmlEscaped()));
}

void CMatrixPageDialog::onLoadFinished(bool ok)
{
    if (ok || m_fellBack)
        return;
    CMatrixDevice *d = CMatrixSdkConnect::instance()->GetDevice(m_deviceId);
    if (!d)
        return;
    // No port for a login page (a decoder stores 0): say so rather than load it.
    if (!usablePort(d->GetPort())) {
        showUnanswered(d->GetIp());
        return;
    }
    // Tried once per opening; the address holds the password, so it is not written out.
    m_fellBack = true;
    m_requested = loginUrl(d->GetIp(), d->GetPort(), d->GetUser(), d->GetPassword());
    m_view->setUrl(m_requested);
}

void CMatrixPageDialog::openUrlSlot(const QUrl &url)
{
    m_view->load(url);
    m_view->show();
}

CQvMatrixContainer::CQvMatrixContainer(QWidget *parent)
    : CMatrixPageDialog(parent)
{
}

void CQvMatrixContainer::setDevice(const QString &id)
{
    CMatrixDevice *d = CMatrixSdkConnect::instance()->GetDevice(id);
    if (!d)
        return;
    qCDebug(lcTvWall) << "IP = " << d->GetIp() << "Port = " << d->GetPort();
    QUrl first;
    first.setScheme(QStringLiteral("http"));
    first.setHost(d->GetIp());
    first.setPort(d->GetPort());
    first.setPath(QStringLiteral("/"));
    showPage(id, first);
}

CZMMatrixContainer::CZMMatrixContainer(QWidget *parent)
    : CMatrixPageDialog(parent)
{
}

void CZMMatrixContainer::setDevice(const QString &id)
{
    CMatrixDevice *d = CMatrixSdkConnect::instance()->GetDevice(id);
    if (!d)
        return;
    qCDebug(lcTvWall) << "IP = " << d->GetIp();
    QUrl first;
    first.setScheme(QStringLiteral("http"));
    first.setHost(d->GetIp());
    first.setPort(80);
    first.setPath(QStringLiteral("/"));
    showPage(id, first);
}
