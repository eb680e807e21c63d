#include "helper_alarmfixture.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "modalseam.h"

namespace {

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(CLIENT_TEST_DATA "/alarmrun/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

bool AlarmFixture::setUp()
{
    ModalSeam::clearRequests();
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    qputenv("CORSETT_DEMO_DIR", QByteArray(CLIENT_SOURCE_DIR "/resources/app/demo-server"));
    m_dir.reset(new QTemporaryDir);
    QDir(m_dir->path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(m_dir->path());
    clock = new platform::ManualClock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
    platform::setClock(clock);
    AlarmSoundPlayer::setInstance(&sounds);
    AlarmPortEnumerator::setInstance(&ports);
    CorsettControl::setDemoDir(QString());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *c = CClient::instance();
    c->init();
    if (c->login("127.0.0.1", "9000", "admin", "admin123") < 0)
        return false;
    c->m_serverVersion = "20190520";
    c->updateDeviceInfo();
    return CDeviceManager::getDevice(QStringLiteral("D1001")) != nullptr;
}

void AlarmFixture::tearDown()
{
    CClient::release();
    ModalSeam::setAnswerer({});
    AlarmSoundPlayer::setInstance(nullptr);
    AlarmPortEnumerator::setInstance(nullptr);
    platform::setClock(nullptr);
    delete clock;
    clock = nullptr;
    m_dir.reset();
}

bool AlarmFixture::loadDocuments()
{
    CClient *c = CClient::instance();
    return c->alarmGlobal()->Parse(fixture("global.xml").constData()) == 0
        && c->alarmEnable()->Parse(fixture("enable.xml").constData()) == 0
        && c->alarmLink()->Parse(fixture("link.xml").constData()) == 0;
}

void AlarmFixture::writeConfig(const QVariantMap &values) const
{
    CIniSettings ini(m_dir->path() + QStringLiteral("/Config.ini"));
    for (auto it = values.begin(); it != values.end(); ++it)
        ini.setValue(QStringLiteral("LocalSet_Info/") + it.key(), it.value());
}
