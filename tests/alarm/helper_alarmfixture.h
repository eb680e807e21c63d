#pragma once
// The facade logged in to the demo server in a temporary program folder, with every modal
// request answered, a manual clock, a recording sound player and a port list the test sets.
#include <QList>
#include <QScopedPointer>
#include <QStringList>
#include <QTemporaryDir>

#include "alarmoutputs.h"
#include "clock.h"

class RecordingSoundPlayer : public AlarmSoundPlayer
{
public:
    void play(const QString &file) override { played << file; }
    QStringList played;
};

class ListedPorts : public AlarmPortEnumerator
{
public:
    QStringList availablePorts() const override { return ports; }
    QStringList ports;
};

class AlarmFixture
{
public:
    bool setUp();
    void tearDown();
    // Parses a fixture document of tests/data/alarmrun into the facade's document.
    static bool loadDocuments();
    QString appDir() const { return m_dir ? m_dir->path() : QString(); }
    // Writes "LocalSet_Info" keys into the program folder's "Config.ini".
    void writeConfig(const QVariantMap &values) const;
    // Loads the server's organisation with one more device of that many channels (ids
    // <id>C1, <id>C2, ...), as the server's update message delivers it; false when it is not
    // found afterwards. The next full refresh (updateDeviceInfo) drops it again. With numbers,
    // the organisation lists only those channels (counted from 1) of the device's count.
    static bool addDevice(const QString &id, int channels, const QList<int> &listed = {});

    platform::ManualClock *clock = nullptr;
    RecordingSoundPlayer sounds;
    ListedPorts ports;

private:
    QScopedPointer<QTemporaryDir> m_dir;
};
