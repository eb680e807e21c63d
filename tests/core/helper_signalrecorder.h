#pragma once
// Records every signal of some objects with its arguments, from whatever thread emits it
// (a QSignalSpy read on the GUI thread while the SDK thread appends would race).
#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

struct RecordedSignal
{
    QByteArray name;     // e.g. "videoOpened"
    QVariantList args;   // char* arguments are recorded as the text they point at
    bool guiThread = false;
};

class SignalRecorder : public QObject
{
public:
    SignalRecorder() = default;
    ~SignalRecorder() override;

    // Listens to every signal that the object's own class declares (not its bases' signals).
    void watch(QObject *object);

    QList<RecordedSignal> all() const;
    QList<RecordedSignal> named(const QByteArray &name) const;
    int count(const QByteArray &name) const { return named(name).size(); }
    void clear();

    int qt_metacall(QMetaObject::Call call, int id, void **args) override;

private:
    struct Slot
    {
        QMetaMethod signal;
    };
    QList<Slot> m_slots;
    mutable QMutex m_mutex;
    QList<RecordedSignal> m_records;
};
