/*
 * Fills a table with one row per channel of one window of a tour task: position, device name,
 * channel name, stay time, stream and a delete label, with the channel's id kept on column 0.
 * Removal is refused with a warning while the table is not editable. A row that is removed emits
 * itemChanged. Showing the table emits tableShow before the base class shows it.
 */
#include "ctourplantable.h"

#include "cclient.h"
#include "cinitlanguage.h"
#include "modalseam.h"
#include "xmlmonitorscheme.h"

CTourPlanTable::CTourPlanTable(QWidget *parent)
    : CTableTree(parent)
{
}

void CTourPlanTable::loadTask(const MonitorTask *task)
{
    clearItems();
    // m_nWndNo counts windows from 1, so 0 or -1 (or a null task) leaves the table cleared and
    // empty.
    if (task && m_nWndNo >= 1)
        fillWindow(task->Window(m_nWndNo - 1));
}

void CTourPlanTable::fillWindow(MonitorWindow *window)
{
    if (!window)
        return;
    int position = 1;
    for (MonitorChannel *c = window->FirstChannel(); c; c = window->NextChannel(), ++position) {
        const QString id = QString::fromLocal8Bit(c->id);
        QTreeWidgetItem *item = addItem(rowTexts(position, id, c->timeSpan, c->subStream), QVariant());
        item->setData(0, ClosableRole, 1);
        item->setData(0, ChannelIdRole, id);
    }
}

QString CTourPlanTable::streamText(int stream)
{
    if (stream == 1)
        return CInitLanguage::text("Monitor.Major");
    if (stream == 2)
        return CInitLanguage::text("Monitor.Accessory");
    // Any stream other than 1 or 2 shows as "0".
    return QStringLiteral("0");
}

QString CTourPlanTable::stayText(int seconds)
{
    // For example, 3725 seconds gives 1, then 125 / 60 = 2, then 5, which reads "1:2:5".
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds % 3600 / 60).arg(seconds % 60);
}

QStringList CTourPlanTable::rowTexts(int position, const QString &channelId, int seconds, int stream)
{
    CClient *client = CClient::instance();
    return {QStringLiteral("%1").arg(position), client->getChannelDeviceName(channelId),
            client->getChannelName(channelId), stayText(seconds), streamText(stream), CInitLanguage::text("Monitor.Delete")};
}

bool CTourPlanTable::remove(QTreeWidgetItem *item)
{
    if (!item)
        return false;
    if (!m_bEditable) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"), CInitLanguage::text("Tip.Please first stop the task!"),
                              QMessageBox::Ok, this);
        return true;
    }
    // Deleting a QTreeWidgetItem also takes it out of its tree, so the signal follows once the row
    // is gone.
    delete item;
    emit itemChanged();
    return true;
}

void CTourPlanTable::showEvent(QShowEvent *event)
{
    emit tableShow(this);
    CTableTree::showEvent(event);
}
