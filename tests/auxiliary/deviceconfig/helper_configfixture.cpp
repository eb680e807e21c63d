/*
 * Test support shared by the device configuration tests. ConfigFixture sets up a logged-in client
 * against the demo server in a temporary program folder. Tests then use it to wait for a page's
 * job, store config blocks, and read back the recorded config calls, the message text and the
 * modal requests. HeldPage and releaseLater together stall a fetch job on the worker until another
 * thread releases it. The threads that releaseLater starts are kept until joinReleases joins them.
 * i32Bytes and i32At write and read four-byte integers inside blocks.
 */
#include "helper_configfixture.h"

#include <QDir>
#include <QMessageBox>
#include <QtTest>
#include <cstring>
#include <thread>
#include <vector>

#include "cclient.h"
#include "cconfigpagebase.h"
#include "cdeviceconfigcommoninfo.h"
#include "cdeviceconfigthread.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "fancymessagebox.h"
#include "modalseam.h"

// Runs wherever the fetch job runs: it releases started, blocks until the test releases go, and
// only then reads through the general page's fetch.
int HeldPage::getConfig()
{
    started.release();
    go.acquire();
    return CGeneralConfig::getConfig();
}

namespace {
std::vector<std::thread> g_releases;
} // namespace

void releaseLater(QSemaphore *go, int ms)
{
    // The thread is kept rather than detached, so joinReleases must join it before the semaphore
    // it releases is destroyed and before the program ends.
    g_releases.emplace_back([go, ms] {
        QThread::msleep(ulong(ms));
        go->release();
    });
}

void joinReleases()
{
    for (std::thread &t : g_releases)
        t.join();
    g_releases.clear();
}

void ConfigFixture::answerModals(bool on)
{
    // Every request is answered with Ok, so modal waits do not block. An empty answerer lets the
    // busy indicator run modally.
    if (on)
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    else
        ModalSeam::setAnswerer({});
}

bool ConfigFixture::setUp()
{
    answerModals(true);
    qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
    m_dir.reset(new QTemporaryDir);
    QDir(m_dir->path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(m_dir->path());
    CorsettControl::setDemoDir(QString());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *c = CClient::instance();
    c->init();
    // A negative login result means failure, and setup reports false before any device info is
    // loaded.
    if (c->login("127.0.0.1", "9000", "admin", "admin123") < 0)
        return false;
    c->m_serverVersion = "20190520";
    c->updateDeviceInfo();
    // Succeeds only when the organisation tree has at least one row, so tests can rely on the demo
    // devices being listed.
    return c->liveTreeModel() && c->liveTreeModel()->rowCount() > 0;
}

void ConfigFixture::tearDown()
{
    // The singletons are released in this order: worker, shared block cache, then client.
    CDeviceConfigThread::release();
    CDeviceConfigCommonInfo::release();
    CClient::release();
    ModalSeam::setAnswerer({});
}

bool ConfigFixture::waitIdle(CConfigPageBase *page)
{
    // Polls every 5 ms for up to 5 s. qWait processes events, so the job's end signal from the
    // worker can be delivered and clear the busy state.
    QDeadlineTimer deadline(5000);
    while (page->isBusy() && !deadline.hasExpired())
        QTest::qWait(5);
    return !page->isBusy();
}

void ConfigFixture::storeBlock(const QString &deviceId, int channel, int command, const QByteArray &block)
{
    CClient::instance()->setDeviceConfig(deviceId, channel, command, block.constData(), block.size());
}

namespace {
QStringList configCalls(const char *function)
{
    QStringList out;
    // Arguments 0, 2 and 4 of each recorded call form entries such as "17/-1/192".
    for (const auto &c : CorsettControl::calls(QString::fromLatin1(function)))
        out << QStringLiteral("%1/%2/%3").arg(c.args.at(0), c.args.at(2), c.args.at(4));
    return out;
}
} // namespace

QStringList ConfigFixture::reads() { return configCalls("P_Client_GetDeviceConfig"); }
QStringList ConfigFixture::writes() { return configCalls("P_Client_SetDeviceConfig"); }

QString ConfigFixture::message()
{
    return FancyMessageBox::instance()->text();
}

void ConfigFixture::clearMessage()
{
    FancyMessageBox::instance()->setText(QString());
}

int ConfigFixture::busyDialogRuns()
{
    int n = 0;
    // Counts only Dialog requests recorded since ModalSeam::clearRequests.
    for (const ModalRequest &r : ModalSeam::requests())
        n += r.kind == ModalRequest::Dialog ? 1 : 0;
    return n;
}

QByteArray i32Bytes(int value)
{
    // Writes little-endian whatever the host: 2025 gives the bytes E9 07 00 00.
    QByteArray b(4, '\0');
    const auto v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

int i32At(const QByteArray &block, int offset)
{
    // A negative offset, or a read that would run past the block, gives 0.
    if (offset < 0 || offset + 4 > block.size())
        return 0;
    int32_t v;
    std::memcpy(&v, block.constData() + offset, 4);
    return v;
}
