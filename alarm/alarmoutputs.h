#pragma once
// The two outside services of the alarm handling, each behind a small interface that tests
// replace: the serial ports the system offers and the alarm sound player.
#include <QString>
#include <QStringList>

class AlarmPortEnumerator
{
public:
    virtual ~AlarmPortEnumerator() = default;
    // Port names in the system's order; each opens with QSerialPort::setPortName.
    virtual QStringList availablePorts() const = 0;

    // The process-wide enumerator (QSerialPortInfo unless a test has set another; not owned).
    static AlarmPortEnumerator *instance();
    static void setInstance(AlarmPortEnumerator *enumerator);
};

class AlarmSoundPlayer
{
public:
    virtual ~AlarmSoundPlayer() = default;
    // Plays the file once. A missing file or audio device is no error: nothing plays.
    virtual void play(const QString &file) = 0;

    // The process-wide player (Qt Multimedia unless a test has set another; not owned).
    static AlarmSoundPlayer *instance();
    static void setInstance(AlarmSoundPlayer *player);
};

// Serial output settings of "Config.ini", group "LocalSet_Info".
struct SerialAlarmSettings
{
    QString com = QStringLiteral("Com1");
    QString startCode;
    QString endCode;
    QString baudRate = QStringLiteral("9600");
    int sendTimes = 2;
    int sendInterval = 1;
    bool comEnable = false;

    // Counts outside these bounds are refused when saved and clamped when read, so a cycle
    // always ends.
    static constexpr int MaxSendTimes = 1000;
    static constexpr int MaxSendInterval = 3600;

    static QString configFile();
    static SerialAlarmSettings read();
    // Writes every key but ComEnable, or with shown (the settings as read and shown) only those
    // that differ from it, so that what the operator left alone stays as the file has it:
    // Written; OutOfRange (nothing written) when a count is out of bounds; NotWritten when the
    // file was not written.
    enum WriteResult { Written = 0, OutOfRange = -1, NotWritten = -2 };
    WriteResult write(const SerialAlarmSettings *shown = nullptr) const;
    static bool countsValid(int sendTimes, int sendInterval);
};
