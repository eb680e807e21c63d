/*
 * Builds and tears down the test world around the client facade: a temporary program folder, a
 * manual clock, the recording sound player and port list, modal requests answered Ok, and a login
 * to the demo server. setUp must run before the other members, because they use the folder and the
 * logged-in facade. loadDocuments and addDevice then feed server-style text into that facade, and
 * writeConfig edits the folder's ini file.
 */
#include "helper_alarmfixture.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include "cclient.h"
#include "cdevicemanager.h"
#include "corsett.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "modalseam.h"

namespace {

// A file that cannot be opened gives an empty array rather than an error, so the parse that
// follows decides the outcome.
QByteArray fixture(const char *name)
{
    QFile f(clienttest::testData("/alarmrun/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

bool AlarmFixture::setUp()
{
    ModalSeam::clearRequests();
    // Every modal request is answered Ok until a test sets another answerer.
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
    m_dir.reset(new QTemporaryDir);
    QDir(m_dir->path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(m_dir->path());
    // The clock is fixed at noon, so tests that depend on time see the same value on every run.
    clock = new platform::ManualClock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
    platform::setClock(clock);
    AlarmSoundPlayer::setInstance(&sounds);
    AlarmPortEnumerator::setInstance(&ports);
    CorsettControl::setDemoDir(QString());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *c = CClient::instance();
    c->init();
    // A negative result means the login failed; the fixture then reports that setUp failed.
    if (c->login("127.0.0.1", "9000", "admin", "admin123") < 0)
        return false;
    c->m_serverVersion = "20190520";
    c->updateDeviceInfo();
    // Success also requires that the device refresh produced D1001.
    return CDeviceManager::getDevice(QStringLiteral("D1001")) != nullptr;
}

void AlarmFixture::tearDown()
{
    CClient::release();
    ModalSeam::setAnswerer({});
    AlarmSoundPlayer::setInstance(nullptr);
    AlarmPortEnumerator::setInstance(nullptr);
    // The clock is unhooked before it is deleted, so the global hook never points at freed memory.
    platform::setClock(nullptr);
    delete clock;
    clock = nullptr;
    m_dir.reset();
}

bool AlarmFixture::loadDocuments()
{
    // As a read of the server's documents: the page's and the applied ones alike.
    CClient *c = CClient::instance();
    // The && chain stops at the first failed parse, and the later documents keep their earlier
    // contents. Each file is parsed into both the edited copy and the applied copy, so the two
    // start out equal.
    return c->alarmGlobal()->Parse(fixture("global.xml").constData()) == 0
        && c->alarmEnable()->Parse(fixture("enable.xml").constData()) == 0
        && c->alarmLink()->Parse(fixture("link.xml").constData()) == 0
        && c->appliedAlarmGlobal()->Parse(fixture("global.xml").constData()) == 0
        && c->appliedAlarmEnable()->Parse(fixture("enable.xml").constData()) == 0
        && c->appliedAlarmLink()->Parse(fixture("link.xml").constData()) == 0;
}

void AlarmFixture::writeConfig(const QVariantMap &values) const
{
    CIniSettings ini(m_dir->path() + QStringLiteral("/Config.ini"));
    for (auto it = values.begin(); it != values.end(); ++it)
        ini.setValue(QStringLiteral("LocalSet_Info/") + it.key(), it.value());
}

bool AlarmFixture::addDevice(const QString &id, int channels, const QList<int> &listed)
{
    const int size = P_Client_GetOrganizationSize();
    // One extra byte is allocated for the terminator, and the truncation below drops whatever
    // follows the first NUL.
    QByteArray org(size + 1, '\0');
    if (size < 1 || P_Client_GetOrganization(org.data(), size + 1) <= 0)
        return false;
    org.truncate(int(qstrlen(org.constData())));
    const QByteArray key = id.toLatin1();
    QByteArray device = "<Device id=\"" + key + "\" type=\"1\" model=\"NVR\" manufacturer=\"1\" ip=\"10.20.9.9\" title=\""
                        + key + "\" desc=\"\" channel=\"" + QByteArray::number(channels)
                        + "\" alertout=\"0\" alert=\"0\" port=\"9001\" coding=\"00010199\" typeid=\"1\" rights=\"9001$9002$9003\">";
    for (int n = 1; n <= channels; ++n) {
        // An empty list keeps every channel. For example, {1, 3} with 3 channels writes only C1
        // and C3.
        if (!listed.isEmpty() && !listed.contains(n))
            continue;
        const QByteArray channel = key + 'C' + QByteArray::number(n);
        device += "<Channel num=\"" + QByteArray::number(n) + "\" type=\"0\" id=\"" + channel + "\" camera=\"" + channel
                  + "\" title=\"C" + QByteArray::number(n) + "\"/>";
    }
    device += "</Device>";
    // The device is inserted before the first closing Department tag; without such a tag nothing
    // is loaded.
    const int at = org.indexOf("</Department>");
    if (at < 0)
        return false;
    org.insert(at, device);
    CClient::instance()->onUpdateOrganization(org.data(), org.size());
    return CDeviceManager::getDevice(id) != nullptr;
}
