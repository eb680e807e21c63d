/*
 * Adds a context menu to the filter tree view. A right-click on a device row stores the row's id
 * and offers one action, and choosing it emits addDevice with that stored id.
 */
#include "ctourdevicetree.h"

#include "cinitlanguage.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace {
// These are the item data roles that hold a row's node type and id.
const int kNodeTypeRole = Qt::UserRole + 4;
const int kIdRole = Qt::UserRole + 2;
const int kDeviceWithChannels = 1;
} // namespace

CTourDeviceTree::CTourDeviceTree(QWidget *parent)
    : CMyFilterTreeView(parent)
{
    connect(this, &CMyFilterTreeView::rightClicked, this, &CTourDeviceTree::onRightClicked);
}

void CTourDeviceTree::onRightClicked(const QModelIndex &index)
{
    // Only rows of node type 1 get the menu.
    if (index.data(kNodeTypeRole).toInt() != kDeviceWithChannels)
        return;
    // The id is stored before the menu opens, because onMenuTriggered emits it from this member.
    m_deviceId = index.data(kIdRole).toString();

    QMenu menu(this);
    QAction *add = menu.addAction(CInitLanguage::instance()->translate("Tour.AddDevice"));
    add->setData(int(AddDeviceAction));
    connect(&menu, &QMenu::triggered, this, &CTourDeviceTree::onMenuTriggered);
    menu.exec(QCursor::pos());
}

void CTourDeviceTree::onMenuTriggered(QAction *action)
{
    if (action && action->data().toInt() == AddDeviceAction)
        emit addDevice(m_deviceId);
}
