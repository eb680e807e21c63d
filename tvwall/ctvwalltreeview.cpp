#include "ctvwalltreeview.h"

#include "cclient.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "cmatrixdeviceeditdlg.h"
#include "cmatrixsdkconnect.h"
#include "cmyfiltertreeview.h"
#include "cqvmatrixsearch.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "savedfile.h"
#include "textroom.h"
#include "xmldecoderdocuments.h"

#include <QAbstractProxyModel>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>

CTVWallTreeView::CTVWallTreeView(QWidget *parent)
    : QFrame(parent)
    , m_page(parent)
{
    setObjectName(QStringLiteral("CTVWallTreeView"));
    m_search = new CQvMatrixSearch;
    connect(m_search, &CQvMatrixSearch::qvMatrixSearched, this, &CTVWallTreeView::onQvMatrixSearched,
            Qt::QueuedConnection);

    m_list = new CMyFilterTreeView(this);
    m_list->setFixedWidth(175);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setUniformRowHeights(true);
    m_model = new QStandardItemModel(this);
    m_list->setModel(m_model);

    m_addButton = new QPushButton(CInitLanguage::text(LANGKEY("Add Matrix Device")), this);
    m_addButton->setMinimumHeight(30);
    m_addButton->setFixedWidth(115);
    keepTextRoom(m_addButton);
    placeChildren();
    connect(m_addButton, &QPushButton::clicked, this, &CTVWallTreeView::onAddDevice);
    connect(m_list, &CMyFilterTreeView::rightClicked, this, &CTVWallTreeView::onDeviceTreeRightClicked);
    connect(this, &CTVWallTreeView::Sig_MatrixDeviceRemoved, CClient::instance(), &CClient::matrixDeviceRemoved);
    connect(CMatrixSdkConnect::instance(), &CMatrixSdkConnect::deviceListFollowed, this, &CTVWallTreeView::followRegistry);

    if (CClient::instance()->localSettings().SupportMatrix) {
        const QMap<QString, CMatrixDevice *> devices = CMatrixSdkConnect::instance()->GetDeviceMap();
        for (CMatrixDevice *d : devices)
            if (d)
                appendItem(d->GetId(), d->GetTitle(), d->GetIp(), d->GetUser(), d->GetPassword(), d->GetRow(),
                           d->GetColumn(), d->GetVender());
    }
}

CTVWallTreeView::~CTVWallTreeView()
{
    delete m_search;
}

void CTVWallTreeView::placeChildren()
{
    const int height = m_page ? m_page->height() - 125 : 0;
    m_list->setFixedHeight(qMax(0, height));
    m_addButton->move(30, m_list->height() + 8);
}

void CTVWallTreeView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeChildren();
}

void CTVWallTreeView::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Devices another program on the folder added or changed since: shown as the file holds them.
    CMatrixSdkConnect::instance()->FollowDeviceList();
    m_search->startSearch(3000);
}

QString CTVWallTreeView::newId() const
{
    // The highest number in use, not the last row's: ids sort as text, so "9" follows "10".
    qlonglong highest = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        highest = qMax(highest, m_model->item(r)->data(IdRole).toString().toLongLong());
    const QMap<QString, CMatrixDevice *> devices = CMatrixSdkConnect::instance()->GetDeviceMap();
    for (auto it = devices.begin(); it != devices.end(); ++it)
        highest = qMax(highest, it.key().toLongLong());
    // Entries the list file keeps without registering them (another writer's devices) keep
    // their ids: a device given one would take their element, and its removal both.
    const QSet<QString> kept = CMatrixSdkConnect::instance()->listFileIds();
    for (const QString &id : kept)
        highest = qMax(highest, id.toLongLong());
    // An id a wall scheme still names (a device removed, or lost with an unsaved list) is not
    // given again: the scheme would show the new device in its place.
    QSet<QString> named = kept;
    for (const DecoderPreProgram *program : CClient::instance()->preProgramManager()->Programs())
        for (const PreProgramWnd *entry : program->windows)
            if (entry)
                named.insert(entry->devID);
    // Nor is a device id of the organisation: the page would take its decoder for this one.
    qlonglong id = highest + 1;
    while (named.contains(QString::number(id)) || CDeviceManager::getDevice(QString::number(id)))
        ++id;
    return QString::number(id);
}

void CTVWallTreeView::setItemValues(QStandardItem *item, const QString &title, const QString &ip,
                                    const QString &user, const QString &password, int rows, int columns,
                                    int vender)
{
    item->setText(title);
    item->setData(title, TitleRole);
    item->setData(ip, IpRole);
    item->setData(user, UserRole_);
    item->setData(password, PasswordRole);
    item->setData(rows, RowRole);
    item->setData(columns, ColumnRole);
    item->setData(vender, VenderRole);
}

void CTVWallTreeView::appendItem(QString id, const QString &title, const QString &ip, const QString &user,
                                 const QString &password, int rows, int columns, int vender)
{
    if (id.isEmpty())
        id = newId();
    // Already shown: the save that added the device may have taken in another writer's
    // devices, and the rows followed the registry then.
    if (QStandardItem *shown = itemOf(id)) {
        setItemValues(shown, title, ip, user, password, rows, columns, vender);
        return;
    }
    auto *item = new QStandardItem;
    item->setIcon(QIcon(CInitLanguage::instance()->skinPath() + QStringLiteral("/icon/DVRConnected.png")));
    item->setData(id, IdRole);
    item->setData(2, KindRole);
    item->setEditable(false);
    setItemValues(item, title, ip, user, password, rows, columns, vender);
    m_model->appendRow(item);
}

void CTVWallTreeView::onAddDevice()
{
    CMatrixDeviceEditDlg dlg(this);
    if (ModalSeam::exec(&dlg) != QDialog::Accepted)
        return;
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    // A device another program on the folder added at this address is taken from the file under
    // its id, not added a second time.
    registry->FollowDeviceList();
    if (registry->IsIpUsed(dlg.ip())) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("device exist")));
        return;
    }
    const QString id = newId();
    if (!registry->AddDevice(id, dlg.title(), dlg.ip(), dlg.user(), dlg.password(), dlg.row(), dlg.column(),
                             dlg.vender(), 0)) {
        tellUnsavedList(registry->deviceListSaved());
        return;
    }
    appendItem(id, dlg.title(), dlg.ip(), dlg.user(), dlg.password(), dlg.row(), dlg.column(), dlg.vender());
}

void CTVWallTreeView::tellUnsavedList(bool saved)
{
    // A device the file does not hold is not added; an edit or removal holds for this run.
    if (!saved)
        FancyMessageBox::showMessage(SavedFile::failureText(CMatrixSdkConnect::listPath()));
}

void CTVWallTreeView::onQvMatrixSearched(QString ip, int port)
{
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    // Another program on the folder may have found and stored it first: taken from the file
    // under that program's id, so that a scheme box of either names the one device.
    registry->FollowDeviceList();
    const QMap<QString, CMatrixDevice *> devices = registry->GetDeviceMap();
    for (CMatrixDevice *d : devices) {
        if (!d || d->GetIp() != ip)
            continue;
        // A web matrix found on another web port: that is the port its page and the online
        // check ask from now on.
        if (d->IsWebMatrix() && port >= 1 && port <= 65535 && d->GetPort() != port) {
            d->SetPort(port);
            tellUnsavedList(registry->SaveDeviceList());
        }
        return;
    }
    // A web matrix the operator removed from the list, here or in another program on the
    // folder, stays removed: only the operator adds it again.
    if (registry->WasRemovedAt(ip))
        return;
    const LocalSettings &s = CClient::instance()->localSettings();
    const QString id = newId();
    if (!registry->AddDevice(id, ip, ip, s.MatrixDefaultUser, s.MatrixDefaultPassword, 1, 1, 1, port)) {
        tellUnsavedList(registry->deviceListSaved());
        return;
    }
    appendItem(id, ip, ip, s.MatrixDefaultUser, s.MatrixDefaultPassword, 1, 1, 1);
}

void CTVWallTreeView::followRegistry()
{
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    QSet<QString> shown;
    for (int r = m_model->rowCount() - 1; r >= 0; --r) {
        QStandardItem *item = m_model->item(r);
        const CMatrixDevice *d = registry->GetDevice(item->data(IdRole).toString());
        if (!d) {
            m_model->removeRow(r);
            continue;
        }
        shown.insert(d->GetId());
        setItemValues(item, d->GetTitle(), d->GetIp(), d->GetUser(), d->GetPassword(), d->GetRow(), d->GetColumn(),
                      d->GetVender());
    }
    // Devices taken in from another writer's list get their rows.
    if (!CClient::instance()->localSettings().SupportMatrix)
        return;
    const QMap<QString, CMatrixDevice *> devices = registry->GetDeviceMap();
    for (CMatrixDevice *d : devices)
        if (d && !shown.contains(d->GetId()))
            appendItem(d->GetId(), d->GetTitle(), d->GetIp(), d->GetUser(), d->GetPassword(), d->GetRow(),
                       d->GetColumn(), d->GetVender());
}

QStandardItem *CTVWallTreeView::itemOf(const QString &id) const
{
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->item(r)->data(IdRole).toString() == id)
            return m_model->item(r);
    return nullptr;
}

void CTVWallTreeView::onDeviceTreeRightClicked(const QModelIndex &index)
{
    m_remembered = index;
    QMenu menu(this);
    menu.addAction(CInitLanguage::text(LANGKEY("edit")))->setData(0);
    menu.addAction(CInitLanguage::text(LANGKEY("remove")))->setData(1);
    connect(&menu, &QMenu::triggered, this, &CTVWallTreeView::onMenuTriggered);
    menu.exec(QCursor::pos());
}

void CTVWallTreeView::onMenuTriggered(QAction *action)
{
    if (!action)
        return;
    bool ok = false;
    const int command = action->data().toInt(&ok);
    if (!ok)
        return;
    if (command == 0)
        editRemembered();
    else if (command == 1)
        removeRemembered();
}

QStandardItem *CTVWallTreeView::rememberedItem() const
{
    if (!m_remembered.isValid())
        return nullptr;
    QModelIndex index = m_remembered;
    if (index.model() != m_model) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
        if (!proxy)
            return nullptr;
        index = proxy->mapToSource(index);
    }
    return m_model->item(index.row());
}

void CTVWallTreeView::editRemembered()
{
    QStandardItem *item = rememberedItem();
    if (!item)
        return;
    const QString id = item->data(IdRole).toString();
    const QString oldIp = item->data(IpRole).toString();
    const QString shownTitle = item->data(TitleRole).toString(), shownUser = item->data(UserRole_).toString(),
                  shownPassword = item->data(PasswordRole).toString();
    const int shownRow = item->data(RowRole).toInt(), shownColumn = item->data(ColumnRole).toInt();
    CMatrixDeviceEditDlg dlg(this);
    dlg.setTitle(shownTitle);
    dlg.setIp(oldIp);
    dlg.setUser(shownUser);
    dlg.setPassword(shownPassword);
    // A device that logs in without a password is edited (renamed, say) without typing one.
    dlg.setPasswordRequired(!shownPassword.isEmpty());
    dlg.setRow(shownRow);
    dlg.setColumn(shownColumn);
    dlg.setVender(item->data(VenderRole).toInt());
    const int shownVender = dlg.vender();
    if (ModalSeam::exec(&dlg) != QDialog::Accepted)
        return;
    // Found again: a save made while the dialog stood may have followed another writer's removal.
    item = itemOf(id);
    if (!item)
        return;
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    if (dlg.ip() != oldIp && registry->IsIpUsed(dlg.ip())) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("device exist")));
        return;
    }
    CMatrixDevice *d = registry->GetDevice(id);
    if (!d)
        return;
    // What the operator left as the dialog showed it is the device's value now: a save made
    // while the dialog stood may have taken another program's new value into the device.
    const auto edited = [](const QString &shown, const QString &now, const QString &held) { return now != shown ? now : held; };
    const QString title = edited(shownTitle, dlg.title(), d->GetTitle());
    const QString ip = edited(oldIp, dlg.ip(), d->GetIp());
    const QString user = edited(shownUser, dlg.user(), d->GetUser());
    const QString password = edited(shownPassword, dlg.password(), d->GetPassword());
    // No type chosen (a stored type the dialog does not offer): the device keeps its own, which
    // the list file must hold for the device to be loaded again.
    const int vender = dlg.vender() != shownVender && (dlg.vender() == 0 || dlg.vender() == 1) ? dlg.vender() : d->GetVender();
    // Likewise rows and columns the dialog does not offer (it reads them back as 0).
    const int rows = dlg.row() >= 1 && dlg.row() != shownRow ? dlg.row() : d->GetRow();
    const int columns = dlg.column() >= 1 && dlg.column() != shownColumn ? dlg.column() : d->GetColumn();
    if (vender != d->GetVender()) {
        // Another type is another kind of device: made anew under the same id, as the next
        // start would make it from the list file.
        if (!registry->AddDevice(id, title, ip, user, password, rows, columns, vender, d->GetPort(),
                                 CMatrixDevice::FormerIpsAfter(d->GetFormerIps(), d->GetIp(), ip))) {
            tellUnsavedList(registry->deviceListSaved());
            return;
        }
        if (CMatrixDevice *made = registry->GetDevice(id))
            if ((item = itemOf(id)))
                setItemValues(item, made->GetTitle(), made->GetIp(), made->GetUser(), made->GetPassword(), made->GetRow(),
                              made->GetColumn(), made->GetVender());
        return;
    }
    d->SetRow(rows);
    d->SetColumn(columns);
    // A new address keeps the one before: the schemes' boxes placed with it still find the device.
    d->ChangeLoginInfo(ip, user, password);
    d->SetTitle(title);
    registry->StartReLogin(id); // off the GUI thread: the decoder may answer slowly
    setItemValues(item, title, ip, user, password, rows, columns, vender);
    tellUnsavedList(registry->SaveDeviceList());
}

void CTVWallTreeView::removeRemembered()
{
    QStandardItem *item = rememberedItem();
    if (!item)
        return;
    const QString id = item->data(IdRole).toString();
    // The device's address and login go: asked first. The schemes are shared and keep their
    // boxes of it, which say it is not in this list until the operator takes them out.
    const QString question =
        CInitLanguage::text(LANGKEY("Tip.Remove the TV wall device %1?")).arg(item->data(TitleRole).toString());
    if (ModalSeam::messageBox(QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")), question,
                              QMessageBox::Yes | QMessageBox::No, this, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Found again by its id: the list may have changed while the question stood.
    item = itemOf(id);
    if (!item)
        return;
    emit Sig_MatrixDeviceRemoved(id);
    CMatrixSdkConnect::instance()->RemoveDevice(id);
    m_model->removeRow(item->row());
    m_remembered = QModelIndex();
    // Written now: a removed device does not come back at the next start.
    tellUnsavedList(CMatrixSdkConnect::instance()->SaveDeviceList());
}
