#pragma once
// Changes the password of the operator's own account on the management server; after a
// change the program starts again for a new login.
#include <QDialog>

class CDialogTitle;
class QFrame;
namespace Ui {
class CModifyPWDlg;
}

class CModifyPWDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CModifyPWDlg(QWidget *parent = nullptr);
    ~CModifyPWDlg() override;

    // Entries are limited to this many UTF-16 units; the new password needs at least MinLength.
    static const int MaxLength = 20;
    static const int MinLength = 6;
    // Blocking pause between the restart and the end of the dialog.
    static const int RestartWaitMs = 4000;

public slots:
    void OnBnClickedOk();

private:
    void warn(const char *key);
    // The new password replaces the old one in memory and in the saved logins of this account.
    void keepNewPassword(const QString &newPassword);

    Ui::CModifyPWDlg *ui;
    CDialogTitle *m_title;
    QFrame *m_body;
};
