#pragma once
// A client logged in to the demo server, with message boxes answered and recorded.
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

// Local date-time to seconds since 1970.
qint64 secs(const char *localTime);
// The first row of the model (searched through the whole tree) whose id role is the id.
QModelIndex findId(const QAbstractItemModel *model, const QString &id,
                   const QModelIndex &parent = QModelIndex());
// Texts of the message boxes shown since the last call.
QStringList takeMessages();
