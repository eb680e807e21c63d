#pragma once
// Add or edit one TV-wall device: name, address, login, wall rows and columns, and kind.
#include <QDialog>

namespace Ui {
class CMatrixDeviceEditDlg;
}

class CMatrixDeviceEditDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CMatrixDeviceEditDlg(QWidget *parent = nullptr);
    ~CMatrixDeviceEditDlg() override;

    void setTitle(const QString &title);
    void setIp(const QString &ip);
    void setUser(const QString &user);
    void setPassword(const QString &password);
    // Off for a device stored without a password: it may keep none (true at first).
    void setPasswordRequired(bool required) { m_passwordRequired = required; }
    // Rows and columns 1 to 8, vender 0 or 1; other values leave no choice.
    void setRow(int row);
    void setColumn(int column);
    void setVender(int vender);

    QString title() const;
    QString ip() const;
    QString user() const;
    QString password() const;
    int row() const;
    int column() const;
    int vender() const;

    // -801 to -804 for the first empty field (the password only where it is required), 0 when
    // all are filled.
    int validate() const;
    int lastResult() const { return m_result; }

public slots:
    void onOK();
    void onCancel();

private:
    Ui::CMatrixDeviceEditDlg *ui;
    int m_result = 0;
    bool m_passwordRequired = true;
};
