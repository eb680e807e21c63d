/*
 * Sets up a client logged in to a local demo server for live-view tests, and answers questions
 * about the streams the control reports. setUp must run before the stream queries, and tearDown
 * releases the client and clears the message-box answerer. The stream queries skip playback
 * streams and match a window by its handle read as an integer.
 */
#include "helper_livefixture.h"

#include <QDir>
#include <QMessageBox>

#include "cclient.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "modalseam.h"

bool LiveFixture::setUp(const QString &demoDir)
{
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    // The environment always names the source tree's demo server; the control's own folder is set
    // from demoDir below.
    qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
    m_dir.reset(new QTemporaryDir);
    QDir(m_dir->path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(m_dir->path());
    CorsettControl::setDemoDir(demoDir);
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *c = CClient::instance();
    c->init();
    // A negative login result fails set-up, and the server version is set only after a successful
    // login.
    if (c->login("127.0.0.1", "9000", "admin", "admin123") < 0)
        return false;
    c->m_serverVersion = "20190520";
    return true;
}

namespace {
bool copyDir(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        // Subfolders are copied recursively, and the first folder or file that fails to copy makes
        // the whole copy fail.
        if (fi.isDir() ? !copyDir(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}
} // namespace

QString LiveFixture::copyDemoData()
{
    m_demo.reset(new QTemporaryDir);
    const QString dir = m_demo->path() + QStringLiteral("/demo-server");
    // An empty string means the copy failed. m_demo keeps the temporary folder until the next call
    // replaces it.
    return copyDir(clienttest::sourceDir("/resources/app/demo-server"), dir) ? dir : QString();
}

void LiveFixture::tearDown()
{
    CClient::release();
    ModalSeam::setAnswerer({});
}

QList<void *> LiveFixture::streamingWindows()
{
    QList<void *> out;
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (!s.playback)
            out << reinterpret_cast<void *>(s.window);
    return out;
}

QStringList LiveFixture::streamingChannels()
{
    QStringList out;
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (!s.playback)
            out << s.channelId;
    return out;
}

QString LiveFixture::channelIn(void *hWnd)
{
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (!s.playback && s.window == quintptr(hWnd))
            return s.channelId;
    return QString();
}

bool LiveFixture::framesFlowIn(void *hWnd)
{
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (!s.playback && s.window == quintptr(hWnd))
            return s.state == 0 && s.framesDrawn + s.framesDelivered > 0;
    return false;
}

QString langText(const char *key)
{
    return CInitLanguage::instance()->translate(QString::fromLatin1(key));
}
