#pragma once
// Edits one source entry of a decoder's digital channel: name, device type, protocol, channel,
// stream, address, port, user and password. The decoder's own address is refused as a source.
#include <QDialog>

#include "decoderchannelrecords.h"

class CDialogTitle;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CRemoteChannelCfgPanel : public QDialog
{
    Q_OBJECT
public:
    explicit CRemoteChannelCfgPanel(QWidget *parent = nullptr);

    // Binds the dialog to an entry inside the caller's record (not owned) and fills the form.
    void setChannelConfig(RemoteChannelEntry *entry, const QString &ownAddress);

    CDialogTitle *m_titlebar;
    QLabel *m_lbCfgName;
    QLineEdit *m_leCfgName;
    QLabel *m_lbDevType;
    QComboBox *m_cmbDevType;
    QLabel *m_lbProtocal;
    QComboBox *m_cmbProtocol;
    QLabel *m_lbChannel;
    QLineEdit *m_leChannel;
    QLabel *m_lbStream;
    QComboBox *m_cmbStreamType;
    QLabel *m_lbIP;
    QLineEdit *m_leIp;
    QLabel *m_lbPort;
    QLineEdit *m_lePort;
    QLabel *m_lbUserName;
    QLineEdit *m_leUserName;
    QLabel *m_lbPassWord;
    QLineEdit *m_lePassword;
    QToolButton *m_btnOk;
    QToolButton *m_btnCancel;

public slots:
    void onOk();
    void onCancel();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    RemoteChannelEntry *m_entry = nullptr;
    QString m_ownAddress;
    // The entry's texts as shown: a text left as shown keeps the entry's bytes.
    QString m_shownName;
    QString m_shownAddress;
    QString m_shownUser;
    QString m_shownPassword;
    // The channel and port as shown: left so, they keep the entry's values.
    QString m_shownChannel;
    QString m_shownPort;
    // The lists' indexes as shown (-1 for a value a list has no item for): a list left as shown
    // keeps the entry's value.
    int m_shownDevType = -1;
    int m_shownProtocol = -1;
    int m_shownStreamType = -1;
};
