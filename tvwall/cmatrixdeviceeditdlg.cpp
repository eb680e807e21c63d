/*
 * Fills the device dialog's labels with translated texts, moves values between its fields and the
 * caller, and checks them when OK is pressed. Rows and columns sit in their combo boxes one index
 * below their values, while the kind's index is its value. OK runs validate: on 0 the dialog is
 * accepted, otherwise the code is kept and the first empty field is named in a warning. Cancel
 * rejects.
 */
#include "cmatrixdeviceeditdlg.h"
#include "ui_cmatrixdeviceeditdlg.h"

#include "cinitlanguage.h"
#include "modalseam.h"
#include "textroom.h"

CMatrixDeviceEditDlg::CMatrixDeviceEditDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CMatrixDeviceEditDlg)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("CMatrixDeviceEditDlg"));
    setWindowTitle(CInitLanguage::text(LANGKEY("Client")));
    ui->m_lbTitle->setText(CInitLanguage::text(LANGKEY("Device Name:")));
    ui->m_lbIP->setText(CInitLanguage::text(LANGKEY("IP/Domain:")));
    ui->m_lbUserName->setText(CInitLanguage::text(LANGKEY("User name:")));
    ui->m_lbPassword->setText(CInitLanguage::text(LANGKEY("password:")));
    ui->m_lbRow->setText(CInitLanguage::text(LANGKEY("row:")));
    ui->m_lbColumn->setText(CInitLanguage::text(LANGKEY("column:")));
    ui->m_lbMatrixVender->setText(CInitLanguage::text(LANGKEY("type:")));
    ui->m_btnOK->setText(CInitLanguage::text(LANGKEY("OK")));
    ui->m_btnCancel->setText(CInitLanguage::text(LANGKEY("Cancel")));
    // 267 x 281, or larger where the fields and texts need it in the skin's font.
    keepTextRoom(this);
    // OK closes the dialog only through onOK, so a failed check leaves it open with the fields as
    // typed.
    connect(ui->m_btnOK, &QPushButton::clicked, this, &CMatrixDeviceEditDlg::onOK);
    connect(ui->m_btnCancel, &QPushButton::clicked, this, &CMatrixDeviceEditDlg::onCancel);
}

CMatrixDeviceEditDlg::~CMatrixDeviceEditDlg()
{
    delete ui;
}

void CMatrixDeviceEditDlg::setTitle(const QString &title) { ui->m_leTitle->setText(title); }
void CMatrixDeviceEditDlg::setIp(const QString &ip) { ui->m_leIP->setText(ip); }
void CMatrixDeviceEditDlg::setUser(const QString &user) { ui->m_leUserName->setText(user); }
void CMatrixDeviceEditDlg::setPassword(const QString &password) { ui->m_lePassword->setText(password); }
// Entry index is row minus one: row 3 selects entry 2.
void CMatrixDeviceEditDlg::setRow(int row) { ui->m_cmbRow->setCurrentIndex(row - 1); }
void CMatrixDeviceEditDlg::setColumn(int column) { ui->m_cmbColumn->setCurrentIndex(column - 1); }
void CMatrixDeviceEditDlg::setVender(int vender) { ui->m_cmbVender->setCurrentIndex(vender); }

QString CMatrixDeviceEditDlg::title() const { return ui->m_leTitle->text(); }
QString CMatrixDeviceEditDlg::ip() const { return ui->m_leIP->text(); }
QString CMatrixDeviceEditDlg::user() const { return ui->m_leUserName->text(); }
QString CMatrixDeviceEditDlg::password() const { return ui->m_lePassword->text(); }
// Inverse of setRow: entry 2 reads back as row 3, and no selection (index -1) reads as 0.
int CMatrixDeviceEditDlg::row() const { return ui->m_cmbRow->currentIndex() + 1; }
int CMatrixDeviceEditDlg::column() const { return ui->m_cmbColumn->currentIndex() + 1; }
int CMatrixDeviceEditDlg::vender() const { return ui->m_cmbVender->currentIndex(); }

int CMatrixDeviceEditDlg::validate() const
{
    // A name or an address of blanks names nothing: an empty row in the device list and on the
    // wall schemes, a device looked for at no address. A user name or password may be blanks.
    if (title().trimmed().isEmpty())
        return -801;
    if (ip().trimmed().isEmpty())
        return -802;
    if (user().isEmpty())
        return -803;
    if (password().isEmpty() && m_passwordRequired)
        return -804;
    return 0;
}

void CMatrixDeviceEditDlg::onOK()
{
    // Cancel does not reset m_result, so lastResult after a rejection still holds the code of the
    // last failed OK.
    m_result = validate();
    if (m_result == 0) {
        accept();
        return;
    }
    // Any code that is not -801 to -803 gets the password message; validate's only other non-zero
    // code is -804.
    const char *message = m_result == -801   ? LANGKEY("Tip.Matrix_NoDeviceName")
                          : m_result == -802 ? LANGKEY("Tip.Matrix_NoIp")
                          : m_result == -803 ? LANGKEY("Tip.Matrix_NoUserName")
                                             : LANGKEY("Tip.Matrix_NoCode");
    // The warning is modal over this dialog, which stays open afterwards with the entries
    // unchanged.
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), CInitLanguage::text(message), QMessageBox::Ok, this);
}

void CMatrixDeviceEditDlg::onCancel()
{
    reject();
}
