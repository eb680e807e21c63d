#pragma once
// The digital channel configuration of one decoder: per digital channel whether it is in use,
// single or multiple link mode, the stay time and the list of sources. All 64 records are read
// at binding; Save writes the edits of every record edited since it was read, each over the
// record as the decoder holds it then.
#include <QBitArray>
#include <QDialog>
#include <QVector>
#include <QStyledItemDelegate>
#include <memory>

#include "decoderchannelrecords.h"

class CChannel;
class CDevice;
class CheckedRows;
class CDialogTitle;
class QCheckBox;
class QComboBox;
class QDropEvent;
class QFrame;
class QLabel;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Points a source entry at a channel of a device of the organisation: address, port, channel,
// user (the title for a device that registered itself) and password; type IPC, main stream.
void fillDecoderEntry(RemoteChannelEntry &entry, CDevice *device, int channelNumber);

// The record (0 for the first digital channel) of a digital channel of the decoder, from its
// channel number; -1 for a node that is not one. digitalChannelNumber goes back.
int digitalChannelRecord(const CDevice *decoder, const CChannel *channel);
int digitalChannelNumber(const CDevice *decoder, int record);

// Draws gray right and bottom cell edges, so the list looks like a grid.
class CTreeGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class CDigiChannelCfgPanel : public QDialog
{
    Q_OBJECT
public:
    explicit CDigiChannelCfgPanel(QWidget *parent = nullptr);
    ~CDigiChannelCfgPanel() override;

    void setDecoder(const QString &decoderId);
    // Edits made since the records were read and not saved.
    bool hasUnsavedEdits() const;
    // Before the program ends: Save, Discard or Cancel for edits not saved; false when the
    // program is to stay (cancelled, or the save refused).
    bool settleEditsBeforeQuit();
    QString decoderId() const { return m_decoderId; }
    int currentChannel() const { return m_currentChannel; }
    // Record i belongs to digital channel i (0..63).
    DigitalChannelConfig *record(int channel);

    // Text of the failure table for a read (saving false) or a save (saving true).
    static QString failureText(int result, bool saving);

    CDialogTitle *m_titlebar;
    QLabel *m_lbChannel;
    QComboBox *m_cmbChannel;
    QCheckBox *m_ckbEnable;
    QCheckBox *m_ckbTimeSyn;
    QLabel *m_lbLinkMode;
    QComboBox *m_cmbLinkMode;
    QLabel *m_lbStayTime;
    QSpinBox *m_sbTourTime;
    QLabel *m_lbSecond;
    QLabel *m_lbCfgList;
    QFrame *line_2;
    QTreeWidget *m_channelList;
    QToolButton *m_btnDelete;
    QToolButton *m_btnInsert;
    QToolButton *m_btnUpdate;
    QToolButton *m_btnSave;
    QToolButton *m_btnClose;

public slots:
    void onUpdateConfig();
    void onBtnUpdate();
    void onBtnSave();
    void onBtnDelete();
    void onBtnInsert();
    void onBtnCancel();
    void onEnableChanged(bool on);
    void onTimeCheckChanged(bool on);
    void onSingleCfgNumChanged(QString text);
    void onStayTimeChanged(QString text);
    void onStayTimeChanged();
    // Shows the record of digital channel `index` (0..63).
    void onCurrentChannelChanged(int index);
    // The channel box's entry at `index`: its channel's record is shown.
    void onChannelPicked(int index);
    void onDropEvent(QDropEvent *event);
    void onLinkModeChanged(int mode);
    void onTreeItemClicked(QTreeWidgetItem *item, int column);
    void onTreeItemDoubleClicked(QTreeWidgetItem *item, int column);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DigitalChannelConfig *current() { return record(m_currentChannel); }
    int usedEntries(); // entryCount of the current record, held to 0..32
    bool edited(int channel) const; // differs from the record as read
    void resetOrigin(int channel);  // the record's entries are the ones read
    void resetOrigins();
    QVector<int> &originOf(int channel);
    // Writes the edits of every edited channel over a fresh read of it; false, told, at a
    // refusal or a failed read.
    bool saveEdits();
    void showChannel(int channel);
    void showEnabled(bool on);
    void updateRow(int row, bool isNew);
    QTreeWidgetItem *rowItem(int row);
    QString ownAddress() const;
    void warn(const QString &text);
    // A tick set or cleared in the list (mouse, Space): the current record takes it.
    void takeTick(int row, bool checked);
    void setTick(QTreeWidgetItem *item, bool checked); // the list showing the record

    QString m_decoderId;
    int m_currentChannel = 0;
    std::unique_ptr<DigitalChannelConfig[]> m_records;
    std::unique_ptr<DigitalChannelConfig[]> m_read; // the records as read or last saved
    QBitArray m_wasRead{kDecoderChannels};           // record i came from the decoder
    // Per record, for each entry of its source list, the entry read that it is (-1: added here).
    QVector<QVector<int>> m_origins = QVector<QVector<int>>(kDecoderChannels);
    // The list's ticks however set; one at most in single mode.
    CheckedRows *m_ticks = nullptr;
    bool m_showingTicks = false; // the list is being filled from the record
};
