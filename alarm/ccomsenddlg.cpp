/*
 * Edits the serial alarm output settings: the port, the start and end codes, the send count and
 * the send interval. Each time the dialog is shown, initDlg reloads the settings from the file and
 * keeps that copy in m_shown. Set checks that each code converts whole through
 * CAlarmManager::hexToBytes, then writes the edited settings against m_shown, so fields the
 * operator left as shown stay as the file has them. The dialog accepts only after a successful
 * write; on any refusal it stays open for correction.
 */
#include "ccomsenddlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

#include "alarmhelpers.h"
#include "alarmlog.h"
#include "alarmoutputs.h"
#include "calarmmanager.h"
#include "cinitlanguage.h"
#include "modalseam.h"
#include "savedfile.h"

CComSendDlg::CComSendDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CComSendDlg"));
    resize(300, 312);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(15);
    labelCom = named(new QLabel(this), "labelCom");
    comboBoxCom = named(new QComboBox(this), "comboBoxCom");
    labelBaud = named(new QLabel(this), "labelBaud");
    comboBoxBaud = named(new QComboBox(this), "comboBoxBaud");
    labelStart = named(new QLabel(this), "labelStart");
    lineEditStart = named(new QLineEdit(this), "lineEditStart");
    labelEnd = named(new QLabel(this), "labelEnd");
    lineEditEnd = named(new QLineEdit(this), "lineEditEnd");
    labelTimes = named(new QLabel(this), "labelTimes");
    lineEditTimes = named(new QLineEdit(this), "lineEditTimes");
    labelInterval = named(new QLabel(this), "labelInterval");
    lineEditInterval = named(new QLineEdit(this), "lineEditInterval");
    // Labels go in column 0 and fields in column 2, so column 1 stays an empty gap between them.
    const QList<QPair<QLabel *, QWidget *>> rows{{labelCom, comboBoxCom},   {labelBaud, comboBoxBaud},
                                                 {labelStart, lineEditStart}, {labelEnd, lineEditEnd},
                                                 {labelTimes, lineEditTimes}, {labelInterval, lineEditInterval}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(rows[r].first, r, 0);
        rows[r].second->setMinimumHeight(25);
        grid->addWidget(rows[r].second, r, 2);
    }
    // The expanding spacer in row 6 pushes the button row (row 7) to the bottom of the dialog.
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 0);
    auto *buttons = new QHBoxLayout;
    btnSet = named(new QPushButton(this), "btnSet");
    btnCancel = named(new QPushButton(this), "btnCancel");
    btnSet->setMinimumHeight(25);
    btnCancel->setMinimumHeight(25);
    buttons->addStretch();
    buttons->addWidget(btnSet);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    grid->addLayout(buttons, 7, 0, 1, 3);
    // Binds on_btnSet_clicked and on_btnCancel_clicked by the buttons' object names, so it must
    // run after the buttons exist and are named.
    QMetaObject::connectSlotsByName(this);

    setWindowTitle(CInitLanguage::instance()->translate(LANGKEY("CComSendDlg")));
    comboBoxBaud->addItems({QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                            QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                            QStringLiteral("57600"), QStringLiteral("115200")});
    // Index 3 is "9600". This default, and the count and interval below, hold only until initDlg
    // overwrites them on show.
    comboBoxBaud->setCurrentIndex(3);
    lineEditTimes->setText(QStringLiteral("2"));
    lineEditInterval->setText(QStringLiteral("1"));
    // The rate row is hidden but still filled by initDlg and written by Set, so the stored rate
    // passes through unchanged.
    labelBaud->hide();
    comboBoxBaud->hide();
    translationText();
}

void CComSendDlg::translationText()
{
    labelCom->setText(CInitLanguage::instance()->translate(LANGKEY("Com")));
    labelEnd->setText(CInitLanguage::instance()->translate(LANGKEY("End Code")));
    labelStart->setText(CInitLanguage::instance()->translate(LANGKEY("Start Code")));
    labelTimes->setText(CInitLanguage::instance()->translate(LANGKEY("Send Times")));
    labelInterval->setText(CInitLanguage::instance()->translate(LANGKEY("Send Interval")));
    labelBaud->setText(CInitLanguage::instance()->translate(LANGKEY("Baud rate")));
    btnSet->setText(CInitLanguage::instance()->translate(LANGKEY("set")));
    btnCancel->setText(CInitLanguage::instance()->translate(LANGKEY("Cancel")));
}

void CComSendDlg::showEvent(QShowEvent *event)
{
    // Reloading on every show discards edits from a cancelled visit and picks up ports plugged in
    // since then.
    initDlg();
    QDialog::showEvent(event);
}

void CComSendDlg::initDlg()
{
    const SerialAlarmSettings s = SerialAlarmSettings::read();
    // This snapshot lets write tell which fields the operator changed from what was displayed.
    m_shown = s;
    lineEditStart->setText(s.startCode);
    lineEditEnd->setText(s.endCode);
    lineEditTimes->setText(QString::number(s.sendTimes));
    lineEditInterval->setText(QString::number(s.sendInterval));
    // A stored port or rate the lists lack (a port unplugged now, a rate set by another program)
    // is shown as stored, not replaced by the first entry: Set writes what the dialog shows.
    if (!s.baudRate.isEmpty() && comboBoxBaud->findText(s.baudRate) < 0)
        comboBoxBaud->addItem(s.baudRate);
    const int baud = comboBoxBaud->findText(s.baudRate);
    if (baud >= 0)
        comboBoxBaud->setCurrentIndex(baud);
    // The port list is rebuilt at each show, so ports that are no longer present disappear from
    // it.
    comboBoxCom->clear();
    for (const QString &port : AlarmPortEnumerator::instance()->availablePorts()) {
        qCDebug(lcAlarm) << "serial port" << port;
        comboBoxCom->addItem(port);
    }
    if (!s.com.isEmpty() && comboBoxCom->findText(s.com) < 0)
        comboBoxCom->addItem(s.com);
    const int com = comboBoxCom->findText(s.com);
    // A port that is not in the list (for example an empty stored name) falls back to the first
    // listed port.
    comboBoxCom->setCurrentIndex(com >= 0 ? com : 0);
}

void CComSendDlg::on_btnSet_clicked()
{
    if (lineEditStart->text().isEmpty() || lineEditEnd->text().isEmpty()) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::instance()->translate(LANGKEY("System.Prompt")),
                              CInitLanguage::instance()->translate(LANGKEY("Tip.Please enter the content to send!")),
                              QMessageBox::Ok, this);
        return;
    }
    // A code goes out as typed, or is not saved: a piece that is no hexadecimal byte would be
    // left out of what the port sends.
    for (QLineEdit *code : {lineEditStart, lineEditEnd}) {
        // For example, "0xAA,0x55" gives AA 55 with whole true. "AG" gives no byte for its only
        // piece, so whole is false and nothing is saved.
        bool whole = false;
        CAlarmManager::hexToBytes(code->text(), &whole);
        if (!whole) {
            ModalSeam::messageBox(
                QMessageBox::Warning, CInitLanguage::instance()->translate(LANGKEY("System.Prompt")),
                CInitLanguage::instance()
                    ->translate(LANGKEY("Tip.%1 is no code that can be sent: type hexadecimal bytes, such as 0xAA,0x55 or AA 55!"))
                    .arg(code->text()),
                QMessageBox::Ok, this);
            code->setFocus();
            return;
        }
    }
    SerialAlarmSettings s = SerialAlarmSettings::read();
    s.com = comboBoxCom->currentText();
    s.startCode = lineEditStart->text();
    s.endCode = lineEditEnd->text();
    s.baudRate = comboBoxBaud->currentText();
    // toInt yields 0 for text that is not a number. Such a value is left for write to reject as
    // OutOfRange.
    s.sendTimes = lineEditTimes->text().toInt();
    s.sendInterval = lineEditInterval->text().toInt();
    // What the operator left as shown stays as the file has it (a count beyond its bounds or in
    // another form, a setting the file leaves out).
    const SerialAlarmSettings::WriteResult written = s.write(&m_shown);
    // Both failures return without accept, so the operator's input stays in the fields.
    if (written == SerialAlarmSettings::OutOfRange) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::instance()->translate(LANGKEY("System.Prompt")),
                              CInitLanguage::instance()->translate(LANGKEY("Tip.Send times or interval out of range!")),
                              QMessageBox::Ok, this);
        return;
    }
    if (written == SerialAlarmSettings::NotWritten) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::instance()->translate(LANGKEY("System.Prompt")),
                              SavedFile::failureText(SerialAlarmSettings::configFile()), QMessageBox::Ok, this);
        return;
    }
    accept();
}

void CComSendDlg::on_btnCancel_clicked()
{
    reject();
}
