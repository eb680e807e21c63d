#include "cremotechannelcfgpanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QTextCodec>
#include <QToolButton>
#include <QVBoxLayout>

#include "cinitlanguage.h"
#include "ctitlebar.h"
#include "modalseam.h"
#include "skincolors.h"
#include "textbytes.h"
#include "textroom.h"

namespace {

QString fromGb(const char *text, size_t length)
{
    return QTextCodec::codecForName("GB18030")->toUnicode(text, int(length));
}

QTextCodec *utf8()
{
    return QTextCodec::codecForName("UTF-8");
}

// A field goes back in the encoding it was read in (shown is the text it was shown as): left as
// it was when its text was not edited, else the text, cut between characters to fit the field.
template <size_t N>
void putText(char (&field)[N], const QString &text, const QString &shown, QTextCodec *codec)
{
    if (text == shown)
        return;
    const QByteArray bytes = TextBytes::encode(text, int(N) - 1, codec);
    putField(field, bytes.constData(), size_t(bytes.size()));
}

} // namespace

CRemoteChannelCfgPanel::CRemoteChannelCfgPanel(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CRemoteChannelCfgPanel"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(300, 280);
    setStyleSheet(QStringLiteral("QDialog{border:1px solid black;}"));

    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(1, 1, 1, 1);
    m_titlebar = new CDialogTitle(this);
    m_titlebar->setMinimumHeight(20);
    m_titlebar->setMaximumHeight(22);
    m_titlebar->setSkinPath(CInitLanguage::instance()->skinPath());
    m_titlebar->setBackgroundColor(titleColor());
    m_titlebar->hideMaxButton();
    outer->addWidget(m_titlebar);

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    outer->addWidget(body);

    auto label = [body](const char *key) { return new QLabel(CInitLanguage::text(key), body); };
    m_lbCfgName = label(LANGKEY("Decoder.CofigureName"));
    m_leCfgName = new QLineEdit(body);
    m_lbDevType = label(LANGKEY("Decoder.DeviceType"));
    m_cmbDevType = new QComboBox(body);
    m_lbProtocal = label(LANGKEY("Decoder.Protocal"));
    m_cmbProtocol = new QComboBox(body);
    m_lbChannel = label(LANGKEY("Decoder.RemoteChannel"));
    m_leChannel = new QLineEdit(body);
    m_lbStream = label(LANGKEY("Decoder.Stream"));
    m_cmbStreamType = new QComboBox(body);
    m_lbIP = label(LANGKEY("Decoder.IP"));
    m_leIp = new QLineEdit(body);
    m_lbPort = label(LANGKEY("Decoder.Port"));
    m_lePort = new QLineEdit(body);
    m_lbUserName = label(LANGKEY("Decoder.UserName"));
    m_leUserName = new QLineEdit(body);
    m_lbPassWord = label(LANGKEY("Decoder.PassWord"));
    m_lePassword = new QLineEdit(body);
    m_lePassword->setEchoMode(QLineEdit::Password);

    // The record's fields hold 63 bytes (130 for the address) and their terminator.
    m_leCfgName->setMaxLength(int(sizeof(RemoteChannelEntry::configName)) - 1);
    m_leUserName->setMaxLength(int(sizeof(RemoteChannelEntry::userName)) - 1);
    m_lePassword->setMaxLength(int(sizeof(RemoteChannelEntry::password)) - 1);
    m_leIp->setMaxLength(int(sizeof(RemoteChannelEntry::address)) - 1);

    m_cmbDevType->addItems({QStringLiteral("IPC"), QStringLiteral("DVR"), QStringLiteral("HVR")});
    m_cmbProtocol->addItems({QStringLiteral("NETIP"), QStringLiteral("ONVIF")});
    m_cmbStreamType->addItem(CInitLanguage::text(LANGKEY("Main Stream")));
    m_cmbStreamType->addItem(CInitLanguage::text(LANGKEY("Extern Stream")));
    m_leChannel->setValidator(new QIntValidator(1, 32, m_leChannel));
    m_lePort->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), m_lePort));
    m_lbProtocal->hide();
    m_cmbProtocol->hide();

    // A field with nothing beside it takes the row's free cells too, so its text shows whole.
    grid->addWidget(m_lbCfgName, 0, 0);
    grid->addWidget(m_leCfgName, 0, 1, 1, 3);
    grid->addWidget(m_lbDevType, 1, 0);
    grid->addWidget(m_cmbDevType, 1, 1);
    grid->addWidget(m_lbProtocal, 1, 2);
    grid->addWidget(m_cmbProtocol, 1, 3);
    grid->addWidget(m_lbChannel, 2, 0);
    grid->addWidget(m_leChannel, 2, 1);
    grid->addWidget(m_lbStream, 2, 2);
    grid->addWidget(m_cmbStreamType, 2, 3);
    grid->addWidget(m_lbIP, 3, 0);
    grid->addWidget(m_leIp, 3, 1, 1, 3);
    grid->addWidget(m_lbPort, 4, 0);
    grid->addWidget(m_lePort, 4, 1, 1, 3);
    grid->addWidget(m_lbUserName, 5, 0);
    grid->addWidget(m_leUserName, 5, 1, 1, 3);
    grid->addWidget(m_lbPassWord, 6, 0);
    grid->addWidget(m_lePassword, 6, 1, 1, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnOk = new QToolButton(body);
    m_btnOk->setText(CInitLanguage::text(LANGKEY("Decoder.Ok")));
    m_btnOk->setFixedSize(60, 21);
    m_btnCancel = new QToolButton(body);
    m_btnCancel->setText(CInitLanguage::text(LANGKEY("Decoder.Cancel")));
    m_btnCancel->setFixedSize(60, 21);
    keepTextRoom(m_btnOk);
    keepTextRoom(m_btnCancel);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    grid->addLayout(buttons, 7, 0, 1, 4);

    connect(m_btnOk, SIGNAL(clicked()), this, SLOT(onOk()));
    connect(m_btnCancel, SIGNAL(clicked()), this, SLOT(onCancel()));
    connect(m_titlebar, &CDialogTitle::closed, this, &QDialog::reject);
}

void CRemoteChannelCfgPanel::showEvent(QShowEvent *event)
{
    // The form's texts took the skin's font while the dialog was hidden: it grew by itself once
    // shown.
    settleLayouts(this);
    QDialog::showEvent(event);
}

void CRemoteChannelCfgPanel::setChannelConfig(RemoteChannelEntry *entry, const QString &ownAddress)
{
    m_entry = entry;
    m_ownAddress = ownAddress;
    if (!entry)
        return;
    m_shownName = fromGb(entry->configName, fieldLength(entry->configName));
    m_shownAddress = utf8()->toUnicode(entry->address, int(fieldLength(entry->address)));
    m_shownUser = fromGb(entry->userName, fieldLength(entry->userName));
    m_shownPassword = fromGb(entry->password, fieldLength(entry->password));
    m_titlebar->setTitle(m_shownName);
    m_leCfgName->setText(m_shownName);
    // A value a list has no item for shows no item.
    m_cmbDevType->setCurrentIndex(entry->deviceType);
    m_cmbProtocol->setCurrentIndex(entry->protocol);
    m_cmbStreamType->setCurrentIndex(entry->streamType);
    m_shownDevType = m_cmbDevType->currentIndex();
    m_shownProtocol = m_cmbProtocol->currentIndex();
    m_shownStreamType = m_cmbStreamType->currentIndex();
    // Shown 1-based, also a channel another writer left at the top of its range.
    m_shownChannel = QString::number(qint64(entry->remoteChannel) + 1);
    m_shownPort = QString::number(entry->port);
    m_leChannel->setText(m_shownChannel);
    m_leIp->setText(m_shownAddress);
    m_lePassword->setText(m_shownPassword);
    m_lePort->setText(m_shownPort);
    m_leUserName->setText(m_shownUser);
}

void CRemoteChannelCfgPanel::onOk()
{
    if (!m_entry)
        return;
    // Blanks around the address are not part of it: trimmed, it is compared and written. A host
    // name or an IPv6 address is the same in either letter case.
    const QString address = m_leIp->text().trimmed();
    if (!address.isEmpty() && address.compare(m_ownAddress.trimmed(), Qt::CaseInsensitive) == 0) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Can't set the decoder own channel!")), QMessageBox::Ok, this);
        return;
    }
    // The validators only restrict typing: no address, an empty or zero channel and a port
    // outside 1 to 65535 would give an entry the decoder can never connect. A channel or port
    // left as shown keeps the entry's value, also one outside the form's range (another
    // writer's): it does not hold up an edit of something else.
    const char *missing = nullptr;
    const bool channelEdited = m_leChannel->text() != m_shownChannel;
    const bool portEdited = m_lePort->text() != m_shownPort;
    const uint channel = m_leChannel->text().toUInt();
    bool portRead = false;
    const qulonglong port = m_lePort->text().toULongLong(&portRead);
    if (address.isEmpty())
        missing = LANGKEY("Tip.Matrix_NoIp");
    else if (channelEdited && (channel < 1 || channel > 32))
        missing = LANGKEY("Tip.The remote channel must be from 1 to 32!");
    else if (portEdited && m_lePort->text().isEmpty())
        missing = LANGKEY("Tip.Please enter the port of the remote device!");
    else if (portEdited && (!portRead || port < 1 || port > 65535))
        missing = LANGKEY("Tip.The port must be from 1 to 65535!");
    if (missing) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(missing), QMessageBox::Ok, this);
        return;
    }
    // Names and the password as the devices write them (GB18030), the address as UTF-8.
    putText(m_entry->configName, m_leCfgName->text(), m_shownName, TextBytes::gb18030());
    // A list left as shown keeps the value read, also one it has no item for.
    if (m_cmbDevType->currentIndex() != m_shownDevType)
        m_entry->deviceType = m_cmbDevType->currentIndex();
    if (m_cmbProtocol->currentIndex() != m_shownProtocol)
        m_entry->protocol = m_cmbProtocol->currentIndex();
    if (channelEdited)
        m_entry->remoteChannel = int32_t(channel) - 1;
    if (m_cmbStreamType->currentIndex() != m_shownStreamType)
        m_entry->streamType = m_cmbStreamType->currentIndex();
    putText(m_entry->address, address, m_shownAddress, utf8());
    if (portEdited)
        m_entry->port = int32_t(port);
    putText(m_entry->userName, m_leUserName->text(), m_shownUser, TextBytes::gb18030());
    putText(m_entry->password, m_lePassword->text(), m_shownPassword, TextBytes::gb18030());
    accept();
}

void CRemoteChannelCfgPanel::onCancel()
{
    reject();
}

void CRemoteChannelCfgPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return)
        onOk();
    QDialog::keyPressEvent(event);
}
