#include "cuserlist.h"
#include "ui_cuserlist.h"
#include "cinitlanguage.h"
#include "currentrowfollower.h"
#include "modalseam.h"
#include "savedlogins.h"
#include "textroom.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace {
QStandardItem *centred(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// The server of a row: its address, with the port where another row has the same address.
QString serverText(const QList<SavedLoginRow> &rows, const SavedLoginRow &row)
{
    for (const SavedLoginRow &other : rows) {
        if (other.entry != row.entry && other.serverIP.trimmed() == row.serverIP.trimmed()
            && !row.serverPort.trimmed().isEmpty()) {
            const QString address = row.serverIP.trimmed();
            const QString host = address.contains(QLatin1Char(':')) ? QLatin1Char('[') + address + QLatin1Char(']') : address;
            return host + QLatin1Char(':') + row.serverPort.trimmed();
        }
    }
    return row.serverIP;
}
} // namespace

CUserList::CUserList(const QString &, QWidget *parent)
    : QDialog(parent), ui(new Ui::CUserList)
{
    // The form is built without connections by name (see CMakeLists.txt): all three buttons
    // are connected below.
    ui->setupUi(this);
    m_model = new QStandardItemModel(this);
    CInitLanguage *lang = CInitLanguage::instance();
    m_model->setHorizontalHeaderLabels({lang->translate(QStringLiteral("UserList.No")),
                                        lang->translate(QStringLiteral("UserList.IP"))});

    ui->tableView->setModel(m_model);
    ui->tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // 40 px, or what the header's text needs in the skin's font.
    ui->tableView->horizontalHeader()->ensurePolished();
    ui->tableView->setColumnWidth(0, qMax(40, ui->tableView->horizontalHeader()->sectionSizeHint(0)));
    // The server column takes the rest of the list: an address longer than it (a host name of
    // many labels, an IPv6 address with its port) is cut in the middle, keeping its port in
    // sight, and shows whole as the row's tip.
    ui->tableView->setColumnWidth(1, 310);
    ui->tableView->horizontalHeader()->setStretchLastSection(true);
    ui->tableView->setTextElideMode(Qt::ElideMiddle);
    tipCutTexts(ui->tableView);
    ui->tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectItems);
    ui->tableView->verticalHeader()->hide();
    // Edit acts on the current row: it is the highlighted one.
    new CurrentRowFollower(ui->tableView);

    connect(ui->tableView, &QTableView::doubleClicked, this, &CUserList::slotRowDoubleClicked);
    connect(ui->btnEdit, &QPushButton::clicked, this, &CUserList::on_btnOK_clicked);
    connect(ui->btnClear, &QPushButton::clicked, this, &CUserList::on_btnClear_clicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &CUserList::on_btnCancel_clicked);

    ui->btnEdit->setText(lang->translate(QStringLiteral("Login.Edit")));
    ui->btnClear->setText(lang->translate(QStringLiteral("Login.Clear")));
    ui->btnCancel->setText(lang->translate(QStringLiteral("Login.Cancel")));

    fillRows();
}

void CUserList::fillRows()
{
    m_model->removeRows(0, m_model->rowCount());
    int preselect = -1;
    const QList<SavedLoginRow> rows = SavedLogins(CInitLanguage::instance()->appPath()).list(&preselect);
    for (const SavedLoginRow &row : rows) {
        QStandardItem *number = centred(QString::number(m_model->rowCount() + 1));
        number->setData(row.entry, Qt::UserRole);
        m_model->appendRow({number, centred(serverText(rows, row))});
    }
    if (preselect >= 0) {
        // selectRow alone selects nothing with single cells selectable: make the row's first
        // cell current so that the edit button chooses the preselected entry.
        ui->tableView->selectRow(preselect);
        ui->tableView->setCurrentIndex(m_model->index(preselect, 0));
    }
}

CUserList::~CUserList()
{
    delete ui;
}

int CUserList::entryOfRow(int row) const
{
    // With no current cell there is no row to choose: -1, never a blank entry 0.
    if (row < 0 || row >= m_model->rowCount())
        return -1;
    const int entry = m_model->index(row, 0).data(Qt::UserRole).toInt();
    return entry < 0 ? -1 : entry;
}

void CUserList::on_btnOK_clicked()
{
    if (m_model->rowCount() > 0)
        m_selected = entryOfRow(ui->tableView->currentIndex().row());
    accept();
}

void CUserList::on_btnCancel_clicked()
{
    reject();
}

void CUserList::on_btnClear_clicked()
{
    // Every saved login goes, its password too, and nothing brings it back: asked first.
    const int answer = ModalSeam::messageBox(QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")),
                                             CInitLanguage::text(LANGKEY("Tip.Clear every saved login?")),
                                             QMessageBox::Yes | QMessageBox::No, this, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    const SavedLogins saved(CInitLanguage::instance()->appPath());
    if (!saved.clear()) {
        // The list shows what the files hold now: "UserConfig.ini" may be cleared already.
        fillRows();
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Save failed!")), QMessageBox::Ok, this);
        return;
    }
    for (int row = m_model->rowCount() - 1; row >= 0; --row)
        m_model->removeRow(row);
    reject();
}

void CUserList::slotRowDoubleClicked(QModelIndex index)
{
    m_selected = index.isValid() ? entryOfRow(index.row()) : -1;
    accept();
}
