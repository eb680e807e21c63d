/*
 * Builds a two-column table of device and channel names for a new layout, filled only by drops
 * onto the table. The constructor makes the table's viewport accept drops and filters its events,
 * so eventFilter sees each drop first. There, every fitting row of the drag becomes one table row
 * through appendRow, which keeps the channel id on the device cell.
 */
#include "ccreatelayoutpanel.h"
#include "ui_ccreatelayoutpanel.h"

#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "itemdragrows.h"

#include <QDropEvent>
#include <QMimeData>

namespace {
QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}
} // namespace

CCreateLayoutPanel::CCreateLayoutPanel(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::CCreateLayoutPanel)
{
    ui->setupUi(this);
    ui->m_groupBox->setTitle(CInitLanguage::text(LANGKEY("Decoder.CreateLayout")));
    ui->m_table->setColumnCount(2);
    ui->m_table->setHorizontalHeaderLabels({CInitLanguage::text(LANGKEY("Device Name")), CInitLanguage::text(LANGKEY("Channel"))});
    ui->m_btnSave->setText(CInitLanguage::text(LANGKEY("Decoder.save")));
    ui->m_lbName->setText(CInitLanguage::text(LANGKEY("Decoder.Name")));
    ui->m_table->viewport()->setAcceptDrops(true); // drops reach the viewport, and so the filter
    ui->m_table->viewport()->installEventFilter(this);
}

CCreateLayoutPanel::~CCreateLayoutPanel()
{
    delete ui;
}

QStringList CCreateLayoutPanel::mimeTypes() const
{
    return {itemdrag::format()};
}

QSize CCreateLayoutPanel::sizeHint() const
{
    return QSize(150, 150);
}

void CCreateLayoutPanel::appendRow(const QString &device, const QString &channel, const QString &channelId)
{
    const int row = ui->m_table->rowCount();
    ui->m_table->insertRow(row);
    QTableWidgetItem *first = centred(device);
    // The channel id sits under Qt::UserRole + 2 on the first column's item; the channel column
    // carries only its name.
    first->setData(Qt::UserRole + 2, channelId);
    ui->m_table->setItem(row, 0, first);
    ui->m_table->setItem(row, 1, centred(channel));
}

bool CCreateLayoutPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->m_table->viewport() || event->type() != QEvent::Drop)
        return QFrame::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    const QMimeData *mime = drop->mimeData();
    // Returning true here and below keeps the table's own drop handling from running.
    if (!mime || !mime->hasFormat(mimeTypes().first()))
        return true;
    // Every channel of the drag is added, in its order; what is not a channel (a department, a
    // device of several channels, an alarm input) is left out, and the channels after it still
    // come. A drag of nothing that fits is refused.
    bool added = false;
    for (const QMap<int, QVariant> &row : itemdrag::rows(mime)) {
        const int kind = itemdrag::kind(row);
        if (kind != 3 && kind != 4 && kind != 5)
            continue;
        added = true;
        QString id = itemdrag::id(row);
        // For kind 3 the id names a device, and its channel number 0 is added. For kinds 4 and 5
        // the id is the channel itself, and its device is looked up through that channel.
        if (kind == 3) {
            const QString device = CDeviceManager::getDeviceName(id);
            const QString channel = CDeviceManager::getChannelNameByNo(id, 0);
            appendRow(device, channel, CDeviceManager::getChannelId(id, 0));
        } else {
            appendRow(CDeviceManager::getDeviceName(CDeviceManager::getDeviceIdOfChannel(id)),
                      CDeviceManager::getChannelName(id), id);
        }
    }
    if (!added) {
        drop->ignore();
        return true;
    }
    // Accepted with no action, so the drag's source sees no copy or move done and keeps its items.
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    return true;
}
