#include "cmodifypwdlg.h"
#include "ui_cmodifypwdlg.h"

#include <QApplication>
#include <QVBoxLayout>

#include "cclient.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "ctitlebar.h"
#include "launcher.h"
#include "modalseam.h"
#include "programend.h"
#include "passwordcipher.h"
#include "savedfile.h"
#include "savedlogins.h"
#include "skincolors.h"

CModifyPWDlg::CModifyPWDlg(QWidget *parent)
    : QDialog(parent), ui(new Ui::CModifyPWDlg)
{
    m_body = new QFrame(this);
    ui->setupUi(m_body);

    m_title = new CDialogTitle(this);
    m_title->hideMinMaxButtons();
    m_title->setFixedHeight(20);
    m_title->setBackgroundColor(titleColor());
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_body);

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    // "Client-Change password", as the other windows name themselves.
    const QString title = QStringLiteral("%1-%2").arg(CInitLanguage::text(LANGKEY("Top.Client")), CInitLanguage::text(LANGKEY("Tool.Modify Password")));
    setWindowTitle(title);
    m_title->setTitle(title);

    ui->label->setText(CInitLanguage::text(LANGKEY("Tool.Old Password")));
    ui->label_2->setText(CInitLanguage::text(LANGKEY("Tool.New Password")));
    ui->label_3->setText(CInitLanguage::text(LANGKEY("Tool.Confirm Password")));
    ui->m_btnOk->setText(CInitLanguage::text(LANGKEY("Tool.Confirm")));
    ui->m_btnCancel->setText(CInitLanguage::text(LANGKEY("Tool.Cancel")));

    connect(ui->m_btnOk, &QToolButton::clicked, this, &CModifyPWDlg::OnBnClickedOk);
    connect(ui->m_btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_title, &CDialogTitle::closed, this, &QDialog::reject);
}

CModifyPWDlg::~CModifyPWDlg()
{
    delete ui;
}

void CModifyPWDlg::warn(const char *key)
{
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), CInitLanguage::text(key), QMessageBox::Ok, this);
}

void CModifyPWDlg::keepNewPassword(const QString &newPassword)
{
    // The saved logins of this account would log in with the old password at the restart.
    LocalSettings &settings = CClient::instance()->localSettings();
    settings.Password = newPassword;
    CClient::instance()->shareServerLogin(); // the decoders log in with the new one
    bool ok = false;
    const QString cipher = encryptPasswordText(newPassword, &ok);
    if (!ok) {
        // The saved logins keep the old password: the automatic login will not work with it.
        warn(LANGKEY("Tip.New password not kept for the automatic login"));
        return;
    }
    const QStringList unwritten = SavedLogins(CInitLanguage::instance()->appPath())
                                      .replacePassword(settings.ServerIP, settings.ServerPort, settings.UserName, cipher);
    QStringList texts;
    for (const QString &path : unwritten)
        texts << SavedFile::failureText(path);
    if (!texts.isEmpty())
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              texts.join(QLatin1Char('\n')), QMessageBox::Ok, this);
}

void CModifyPWDlg::OnBnClickedOk()
{
    const QString oldPassword = ui->m_leOldPsw->text();
    const QString newPassword = ui->m_leNewPsw->text();
    const QString confirm = ui->m_leConfirmPsw->text();
    if (newPassword.size() < MinLength) {
        warn(LANGKEY("Tip.Password size must be more than 6!"));
        return;
    }
    if (oldPassword.size() > MaxLength || newPassword.size() > MaxLength || confirm.size() > MaxLength) {
        warn(LANGKEY("Tip.Input string is overload!"));
        ui->m_leOldPsw->clear();
        ui->m_leNewPsw->clear();
        ui->m_leConfirmPsw->clear();
        ui->m_leOldPsw->setFocus();
        return;
    }
    if (confirm != newPassword) {
        warn(LANGKEY("Tip.Failed to confirm password!"));
        ui->m_leConfirmPsw->clear();
        ui->m_leConfirmPsw->setFocus();
        return;
    }
    const int result = CClient::instance()->modifyPassword(oldPassword, newPassword);
    switch (result) {
    case 0: break;
    case -21: warn(LANGKEY("Tip.Invalid old password!")); return;
    case -22: warn(LANGKEY("Tip.Failed to write new password to database!")); return;
    case -6: warn(LANGKEY("Tip.Timeout!")); return;
    default:
        // A refusal without a text of its own names its code.
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              QStringLiteral("%1 (%2)").arg(CInitLanguage::text(LANGKEY("Tip.Failed to modify password!"))).arg(result),
                              QMessageBox::Ok, this);
        return;
    }
    warn(LANGKEY("Tip.Success to modify password,Please login again!"));
    keepNewPassword(newPassword);
    // Log in again in a new instance: this one ends as the close button ends it (settings not
    // applied are settled with the operator first), then one new one starts. An operator who
    // chose to stay keeps this instance, logged in as before.
    if (!ProgramEnd::quit()) {
        accept();
        return;
    }
    if (!platform::restartSelf({}))
        warn(LANGKEY("Tip.Restart failed, start it again!"));
    platform::clock()->sleepMs(RestartWaitMs);
    accept();
}
