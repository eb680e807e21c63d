#pragma once
// A small organisation tree for the widget tests, with the roles the organisation models use.
#include <QStandardItemModel>
#include <QStringList>

class QAbstractItemModel;

namespace OrgFixture {

enum Role { Id = Qt::UserRole + 2, Type = Qt::UserRole + 4, Coding = Qt::UserRole + 8 };

// HQ                      department
//   Gate 10.1.2.3         device
//     Ch1, Ch2            channel (4), digital channel (5)
//     Alarm In 1          alarm input (6)
//   Hall                  department
//     Cam 1001            device
//       Lobby             channel
// Branch                  department
//   ROOF cam              single-channel device (3)
//     North               channel
// TopDevice               device at the top
//   TopCh                 channel
QStandardItemModel *build(QObject *parent = nullptr);

QStandardItem *add(QStandardItem *parent, const QString &name, int type, const QString &id);

// Names of every row the model shows, walking the whole tree depth first.
QStringList visibleNames(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex());

// The first row whose column-0 text is the name.
QModelIndex find(const QAbstractItemModel *model, const QString &name);

} // namespace OrgFixture
