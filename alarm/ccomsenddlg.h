#pragma once
#include <QDialog>
#include "alarmoutputs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The serial alarm output settings: port, start and end codes, how often and how far apart
// they are sent. Stored in "Config.ini", group "LocalSet_Info".
class CComSendDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CComSendDlg(QWidget *parent = nullptr);

    // Reads the stored settings into the fields; runs on every show.
    void initDlg();

public slots:
    void on_btnSet_clicked();
    void on_btnCancel_clicked();
    void translationText();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *labelCom;
    QComboBox *comboBoxCom;
    QLabel *labelBaud;
    QComboBox *comboBoxBaud;
    QLabel *labelStart;
    QLineEdit *lineEditStart;
    QLabel *labelEnd;
    QLineEdit *lineEditEnd;
    QLabel *labelTimes;
    QLineEdit *lineEditTimes;
    QLabel *labelInterval;
    QLineEdit *lineEditInterval;
    QPushButton *btnSet;
    QPushButton *btnCancel;
    SerialAlarmSettings m_shown; // as read and shown: a Set writes what differs from it
};
