#pragma once
// A client logged in to the demo server, with message boxes answered and recorded.
#include <QDateTime>
#include <QModelIndex>
#include <QScopedPointer>
#include <QTemporaryDir>

class QAbstractItemModel;

struct AlarmClientFixture
{
    bool setUp();
    void tearDown();
    QScopedPointer<QTemporaryDir> m_dir;
};

// Local date-time ("yyyy-MM-dd hh:mm:ss") to seconds since 1970, and as a date-time.
qint64 secs(const char *localTime);
QDateTime at(const char *localTime);

// Language keys of the refusals both searches show.
extern const QString kNoChannel;
extern const QString kBadRange;
extern const QString kNoRecord;
// The first row of the model (searched through the whole tree) whose id role is the id.
QModelIndex findId(const QAbstractItemModel *model, const QString &id,
                   const QModelIndex &parent = QModelIndex());
// Texts of the message boxes shown since the last call.
QStringList takeMessages();
