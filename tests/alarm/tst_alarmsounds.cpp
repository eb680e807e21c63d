// The alarm sound player of the program (Qt Multimedia) over a long run: alarms pushed through
// the SDK stand-in one after the other, each with its type's sound, leave no more sound effects
// alive than there are sound files, whether or not the machine has a sound server.
#include <QtTest>
#include <QMutex>
#include <QSet>
#include <QSoundEffect>
#include <QtEndian>

#include "calarmmanager.h"
#include "cclient.h"
#include "corsett_control.h"
#include "helper_alarmfixture.h"

// Qt's object hooks (as debugging tools use them): every QObject made and destroyed.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

const int kAddQObject = 3;
const int kRemoveQObject = 4;

QMutex g_objectsMutex;
QSet<QObject *> g_objects;
quintptr g_previousAdd = 0;
quintptr g_previousRemove = 0;

void objectAdded(QObject *o)
{
    {
        QMutexLocker lock(&g_objectsMutex);
        g_objects.insert(o);
    }
    if (g_previousAdd)
        reinterpret_cast<void (*)(QObject *)>(g_previousAdd)(o);
}

void objectRemoved(QObject *o)
{
    {
        QMutexLocker lock(&g_objectsMutex);
        g_objects.remove(o);
    }
    if (g_previousRemove)
        reinterpret_cast<void (*)(QObject *)>(g_previousRemove)(o);
}

int liveSoundEffects()
{
    QMutexLocker lock(&g_objectsMutex);
    int n = 0;
    for (QObject *o : qAsConst(g_objects))
        if (o->thread() == QThread::currentThread() && qobject_cast<QSoundEffect *>(o))
            ++n;
    return n;
}

// A short PCM wave file (8 kHz, 16 bit, mono, 0.1 s of a tone).
bool writeWave(const QString &path)
{
    const int samples = 800;
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        const qint16 v = qint16((i % 20 < 10) ? 8000 : -8000);
        char le[2];
        qToLittleEndian(v, le);
        data.append(le, 2);
    }
    QByteArray head("RIFF");
    auto u32 = [&head](quint32 v) {
        char le[4];
        qToLittleEndian(v, le);
        head.append(le, 4);
    };
    auto u16 = [&head](quint16 v) {
        char le[2];
        qToLittleEndian(v, le);
        head.append(le, 2);
    };
    u32(quint32(36 + data.size()));
    head += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    head += "data";
    u32(quint32(data.size()));
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(head + data) == head.size() + data.size();
}

// Hands every sound on to the program's own player and counts them.
class CountingPlayer : public AlarmSoundPlayer
{
public:
    explicit CountingPlayer(AlarmSoundPlayer *real) : m_real(real) {}
    void play(const QString &file) override
    {
        asked << file;
        m_real->play(file);
    }
    QStringList asked;

private:
    AlarmSoundPlayer *m_real;
};

} // namespace

class TestAlarmSounds : public QObject
{
    Q_OBJECT

    AlarmFixture m_fixture;

private slots:
    void initTestCase()
    {
        g_previousAdd = qtHookData[kAddQObject];
        g_previousRemove = qtHookData[kRemoveQObject];
        qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&objectAdded);
        qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&objectRemoved);
        QVERIFY(m_fixture.setUp());
        QVERIFY(AlarmFixture::loadDocuments());
    }
    void cleanupTestCase()
    {
        m_fixture.tearDown();
        qtHookData[kAddQObject] = g_previousAdd;
        qtHookData[kRemoveQObject] = g_previousRemove;
    }

    void effectsStayWithinTheSoundFiles()
    {
        // The external alarm of Bus 101's first input is armed at the fixture's hour, with its
        // type's sound.
        CClient *client = CClient::instance();
        const QString file = client->alarmSounds().value(2);
        QVERIFY(!file.isEmpty());
        QVERIFY(writeWave(file));
        AlarmSoundPlayer::setInstance(nullptr);
        CountingPlayer counting(AlarmSoundPlayer::instance());
        AlarmSoundPlayer::setInstance(&counting);
        const auto restore = qScopeGuard([this] { AlarmSoundPlayer::setInstance(&m_fixture.sounds); });
        CAlarmManager manager;
        connect(client, &CClient::alarmEmited, &manager, &CAlarmManager::onAlarmEmited);

        const int starts = 150;
        for (int i = 0; i < starts; ++i) {
            CorsettControl::pushAlarm(2, QStringLiteral("D1001"), 0, 1, 0);
            CorsettControl::pushAlarm(2, QStringLiteral("D1001"), 0, 0, 0);
        }
        QTRY_COMPARE(counting.asked.size(), starts);
        QCOMPARE(QSet<QString>(counting.asked.cbegin(), counting.asked.cend()), QSet<QString>{file});
        // What the sounds' own reports (loaded, played, failed) do has been done.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(liveSoundEffects() <= 1, qPrintable(QString::number(liveSoundEffects())));
    }

    // Sounds of many files (a linkage may name a file of its own): the effects of the files
    // played longest ago go.
    void effectsOfManyFilesStayBounded()
    {
        QTemporaryDir dir;
        AlarmSoundPlayer::setInstance(nullptr);
        const auto restore = qScopeGuard([this] { AlarmSoundPlayer::setInstance(&m_fixture.sounds); });
        for (int i = 0; i < 60; ++i) {
            const QString file = dir.filePath(QStringLiteral("sound%1.wav").arg(i));
            QVERIFY(writeWave(file));
            AlarmSoundPlayer::instance()->play(file);
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(liveSoundEffects() <= 16, qPrintable(QString::number(liveSoundEffects())));
    }
};

QTEST_MAIN(TestAlarmSounds)
#include "tst_alarmsounds.moc"
