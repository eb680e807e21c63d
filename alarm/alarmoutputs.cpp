#include "alarmoutputs.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSerialPortInfo>
#include <QSoundEffect>
#include <QUrl>

#include "alarmlog.h"
#include "cclient.h"
#include "cinisettings.h"
#include "localsettings.h"

namespace {

class SystemPortEnumerator : public AlarmPortEnumerator
{
public:
    QStringList availablePorts() const override
    {
        QStringList names;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            names << info.portName();
        return names;
    }
};

// One effect per sound file, kept and played again at the next alarm of that sound: an effect
// that never gets ready (no sound server, a file the decoder refuses) is not joined by another
// one at every alarm. The effects belong to the application and go with it; beyond
// kMaxEffects files the one played longest ago goes.
class EffectSoundPlayer : public AlarmSoundPlayer
{
public:
    static constexpr int kMaxEffects = 16;

    void play(const QString &file) override
    {
        if (file.isEmpty() || !QFile::exists(file)) {
            qCDebug(lcAlarm) << "alarm sound missing" << file;
            return;
        }
        QObject *parent = owner();
        QSoundEffect *effect = m_effects.value(file);
        if (effect && effect->status() == QSoundEffect::Error) {
            forget(file);
            effect = nullptr;
        }
        m_order.removeOne(file);
        m_order.append(file);
        if (effect) {
            // Played at once when it is ready, else as soon as it is.
            if (effect->status() == QSoundEffect::Ready)
                effect->play();
            else
                effect->setProperty(kWanted, true);
            return;
        }
        while (m_order.size() > kMaxEffects)
            forget(m_order.first());
        effect = new QSoundEffect(parent);
        effect->setProperty(kWanted, true);
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
            if (effect->status() == QSoundEffect::Ready && effect->property(kWanted).toBool()) {
                effect->setProperty(kWanted, false);
                effect->play();
            }
        });
        effect->setLoopCount(1);
        m_effects.insert(file, effect);
        effect->setSource(QUrl::fromLocalFile(file));
    }

private:
    static constexpr const char *kWanted = "alarmSoundWanted";

    QObject *owner()
    {
        if (!m_owner) {
            m_owner = new QObject(QCoreApplication::instance());
            m_owner->setObjectName(QStringLiteral("AlarmSounds"));
            // Effects that went with an earlier application are forgotten.
            m_effects.clear();
            m_order.clear();
        }
        return m_owner;
    }

    void forget(const QString &file)
    {
        m_order.removeAll(file);
        if (QSoundEffect *gone = m_effects.take(file))
            gone->deleteLater();
    }

    QPointer<QObject> m_owner;
    QHash<QString, QPointer<QSoundEffect>> m_effects;
    QStringList m_order; // files, played longest ago first
};

AlarmPortEnumerator *s_enumerator = nullptr;
AlarmSoundPlayer *s_player = nullptr;

} // namespace

AlarmPortEnumerator *AlarmPortEnumerator::instance()
{
    static SystemPortEnumerator system;
    return s_enumerator ? s_enumerator : &system;
}

void AlarmPortEnumerator::setInstance(AlarmPortEnumerator *enumerator)
{
    s_enumerator = enumerator;
}

AlarmSoundPlayer *AlarmSoundPlayer::instance()
{
    static EffectSoundPlayer system;
    return s_player ? s_player : &system;
}

void AlarmSoundPlayer::setInstance(AlarmSoundPlayer *player)
{
    s_player = player;
}

QString SerialAlarmSettings::configFile()
{
    return LocalSettings::configPath(CClient::appPath());
}

bool SerialAlarmSettings::countsValid(int sendTimes, int sendInterval)
{
    return sendTimes >= 0 && sendTimes <= MaxSendTimes && sendInterval >= 0 && sendInterval <= MaxSendInterval;
}

namespace {
// A count as the number written, within 0..most (text that is no number counts 0); an absent
// key gives the default.
int boundedCount(const QVariant &value, int fallback, int most)
{
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    return ok ? int(qBound<qlonglong>(0, n, most)) : 0;
}
} // namespace

SerialAlarmSettings SerialAlarmSettings::read()
{
    SerialAlarmSettings s;
    CIniSettings ini(configFile());
    s.com = ini.value(QStringLiteral("LocalSet_Info/Com"), s.com).toString();
    s.startCode = ini.value(QStringLiteral("LocalSet_Info/StartCode"), s.startCode).toString();
    s.endCode = ini.value(QStringLiteral("LocalSet_Info/EndCode"), s.endCode).toString();
    s.baudRate = ini.value(QStringLiteral("LocalSet_Info/BaudRate"), s.baudRate).toString();
    s.sendTimes = boundedCount(ini.value(QStringLiteral("LocalSet_Info/SendTimes")), s.sendTimes, MaxSendTimes);
    s.sendInterval = boundedCount(ini.value(QStringLiteral("LocalSet_Info/SendInterval")), s.sendInterval, MaxSendInterval);
    const QString enable = ini.value(QStringLiteral("LocalSet_Info/ComEnable")).toString().trimmed().toLower();
    s.comEnable = !(enable.isEmpty() || enable == QLatin1String("0") || enable == QLatin1String("false"));
    return s;
}

SerialAlarmSettings::WriteResult SerialAlarmSettings::write(const SerialAlarmSettings *shown) const
{
    const bool timesChanged = !shown || sendTimes != shown->sendTimes;
    const bool intervalChanged = !shown || sendInterval != shown->sendInterval;
    // A count left as read was clamped into its bounds when read.
    if ((timesChanged || intervalChanged) && !countsValid(sendTimes, sendInterval))
        return OutOfRange;
    CIniSettings ini(configFile());
    auto set = [&](const char *key, const QVariant &value, bool changed) {
        if (changed)
            ini.setValue(QStringLiteral("LocalSet_Info/") + QLatin1String(key), value);
    };
    set("Com", com, !shown || com != shown->com);
    set("StartCode", startCode, !shown || startCode != shown->startCode);
    set("EndCode", endCode, !shown || endCode != shown->endCode);
    set("BaudRate", baudRate, !shown || baudRate != shown->baudRate);
    set("SendTimes", sendTimes, timesChanged);
    set("SendInterval", sendInterval, intervalChanged);
    return ini.commit() ? Written : NotWritten;
}
