#pragma once
#include <QFrame>
#include <QModelIndex>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>

#include "xmlparserbase.h"

class CAlarmDefinedPanel;
class CDevice;
class DeviceAlarmEnable;
class CLine;
class CMyFilterTreeView;
class FilterWidget;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QGroupBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;

// The widgets of the alarm configuration page, by their object names.
struct Ui_CAlarmConfigPanel
{
    QGridLayout *gridLayout_4;
    QWidget *baseConf;
    QGridLayout *gridLayout;
    QLabel *m_lbBaseCfg;
    CLine *widget_2;
    QFrame *m_basicConfPanel;
    QGridLayout *gridLayout_3;
    QCheckBox *m_ckbAutoCover;
    QLabel *m_lbDaytime;
    QTimeEdit *m_teDayStart;
    QLabel *label_2;
    QTimeEdit *m_teDayEnd;
    QLabel *m_nighttime;
    QTimeEdit *m_teNightStart;
    QLabel *label_4;
    QTimeEdit *m_teNightEnd;
    QLabel *m_lbAlarmType;
    QComboBox *m_cmbAlarmType;
    QCheckBox *m_ckbEnable;
    QCheckBox *m_ckbMusic;
    QLineEdit *m_leMusicPath;
    QToolButton *m_btnVoiceBrowse;
    QCheckBox *m_ckbCom;
    QPushButton *btnCom;
    QWidget *LeftWidget;
    QVBoxLayout *m_layLeft;
    QVBoxLayout *verticalLayout;
    QWidget *recordConf;
    QGridLayout *m_recordLayout;
    QLabel *m_lbDefinCfg;
    CLine *widget_3;
    QWidget *m_recordConfPanel;
    CAlarmDefinedPanel *m_definedTable;
    QWidget *recordConf_2;
    QGridLayout *m_recordLayout_2;
    QLabel *m_lbLinkCfg;
    CLine *widget_5;
    QWidget *m_recordConfPanel_2;
    QGridLayout *gridLayout_2;
    QLabel *m_lbAlarmType2;
    QComboBox *m_cmbAlarmType2;
    QToolButton *m_btnModify;
    QCheckBox *m_ckbNoVoice;
    QLabel *m_lbVoicePath;
    QLineEdit *m_leVoicePath2;
    QToolButton *m_btnVoiceBrowse2;
    QWidget *widget;
    QHBoxLayout *horizontalLayout;
    QLabel *m_lbWndNo;
    QComboBox *m_cmbWndNo;
    QLabel *m_lbStayTime;
    QLineEdit *m_editStayTime;
    QLabel *m_lbPreset;
    QSpinBox *m_spPreset;
    QGroupBox *m_gblinklist;
    QVBoxLayout *verticalLayout_2;
    QTableWidget *m_linkList;
    QWidget *Bottom;
    QToolButton *m_btnApply;
    QToolButton *m_btnDefault;

    void setupUi(QFrame *page);
};

// Paints device rows by their state value (role 261); the configuration tree carries none.
class CDeviceTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The alarm configuration page: global alarm settings, the serial output switch, arming of
// every device for one alarm type, the per-channel editor of the device pressed in the tree,
// and the upload of the three alarm documents.
class CAlarmConfigPanel : public QFrame
{
    Q_OBJECT
public:
    explicit CAlarmConfigPanel(QWidget *parent = nullptr);
    ~CAlarmConfigPanel() override;

    const Ui_CAlarmConfigPanel &form() const { return ui; }
    CMyFilterTreeView *tree() const { return m_pTree; }
    QComboBox *dayNightChooser() const { return m_cmbDayNight; }
    bool globalChanged() const { return m_bGlobalChanged; }
    bool enableChanged() const { return m_bEnableChanged; }
    bool linkChanged() const { return m_bLinkChanged; }
    QString currentDeviceId() const { return m_sCurDeviceId; }
    bool isArming() const { return !m_pendingDevices.isEmpty() || m_arming || m_armingChosen; }
    // Devices whose block was not read whole or whose write was refused during the last arm or
    // disarm all.
    QStringList unwrittenDevices() const { return m_unwritten; }
    // The device tree's context menu as last opened; null before the first right click.
    QMenu *treeMenu() const { return m_treeMenu; }
    // Names the alarm documents the last load could not read; hidden while all were read.
    QLabel *notReadNotice() const { return m_lbNotRead; }
    // Whether edits of the alarm documents wait for Apply.
    bool hasUnappliedEdits() const { return m_bGlobalChanged || m_bEnableChanged || m_bLinkChanged; }
    // The program is about to end: edits not applied go up or are dropped as the operator
    // answers. False when the program should stay: Cancel, an upload that did not go up (told),
    // or arm all still running (told).
    bool settleEditsBeforeQuit();

signals:
    // Arm all or disarm all has armed or disarmed that device; the next follows at the next
    // turn of the event loop.
    void alarmAllDeviceDone(const QString &deviceId);
    // Arm all or disarm all has run over every device.
    void alarmAllFinished();

public slots:
    void onTreePressed(QModelIndex index);
    // The device on show left the organisation: the page shows none.
    void onOrganisationChanged();
    void onTreeViewRightClicked(QModelIndex index);
    void onDeviceTreeTriggered(QAction *pAction);
    void onAutoCoverChanged(bool checked);
    void onDayStartChanged();
    void onDayEndChanged();
    void onNightStartChanged();
    void onNightEndChanged();
    void onAlarmTypeChanged(int index);
    void onAlarmEnableChanged(bool checked);
    void onAlarmVoiceEnableChanged(bool checked);
    void onAlarmVoicePathChanged();
    void onBrowseVoice();
    void onAlarmComEnableChanged(bool checked);
    void on_btnCom_clicked();
    void onDefendAll();
    void onUndefendedAll();
    void setAlarmAll(bool bEnableAlarm, int nAlarmDate);
    void setChooseOrgAlarm(bool bEnableAlarm, int nAlarmDate);
    void setDepartAlarmConfig(QString sId, bool bEnableAlarm, int nAlarmDate);
    void onDefinedChanged(QString chlId, int nType, int nTime);
    void onConfigureChagned(int type);
    void onGlobalChanged();
    void onApply();
    void onRefresh();
    void onUpdateCfg();
    void onDocumentsMerged();
    void refreshShownDevice();
    void updateMusicPath();
    void showAppliedSoundPath();

    // The form's second linkage list: hidden for good, so its controls change nothing.
    void onTreeDoubleClicked(QModelIndex index);
    void onBrowseVoice2();
    void onAlarmVoiceEnableChanged2(bool checked);
    void onAlarmVoicePathChanged2();
    void onLinkModify(bool checked);
    void onLinkListCellClicked(int row, int column);
    void onWndnoChanged(int index);
    void onStayTimeChanged(QString text);
    void onPresetChanged(int value);
    void onDeletePolicy();
    void onPolicyAlarmType(int index);
    void appandLinkChannel(QString chlId);

protected:
    void showEvent(QShowEvent *event) override;
    void fitTreeWidth(int need);

private:
    // Loads the server's documents again; tellAgain: failures already told are told again.
    void reload(bool tellAgain);
    void updateNotReadNotice();
    // Arm all or disarm all runs: a second request is not taken, and the operator is told.
    bool refusedWhileArming();
    void loadGlobalSettings();
    // A showing's question on edits not applied, asked once the showing has returned.
    void settleEditsOnShow();
    void showGlobalSettings(); // the controls from the documents, no edit marked
    void showDeviceSettings(const QString &deviceId);
    void writeSchedule(int nAlarmDate, char *schedule) const;
    int currentType() const;
    void armNextDevice();
    void armDevice(const QString &deviceId);
    // The rows of that device, when on show, take its state of the type being armed.
    void showArmedType(const QString &deviceId);
    // The choice of the type being armed that the operator made on the rows of that channel or
    // input since arm all began, as (enable, period: 0 day, 1 night, -1 none); false when none.
    bool choiceSinceArming(const QString &deviceId, int number, DeviceAlarmEnable *record, bool *enable,
                           int *date) const;
    static int blockCommand(int type);
    bool armInput(const QString &deviceId, DeviceAlarmEnable *record, int input);
    bool armChannel(const QString &deviceId, DeviceAlarmEnable *record, int channel);
    // The walk of setDepartAlarmConfig: sub-departments first, then the devices.
    void armDepartmentOrDevice(const QString &sId);
    void armDeviceWithLinks(const QString &deviceId, bool showRecord);
    bool rewriteBlock(const QString &deviceId, int channel, int command, bool enable, int date,
                      const char *label);
    void finishAlarmAll();
    // Names the devices whose blocks were not written, when there are any.
    void reportUnwritten();
    // Uploads the changed documents; the success message only when announceSuccess is true.
    void applyChanges(bool announceSuccess);
    // Holds the documents against loads while arm all runs or edits wait for Apply.
    void holdDocumentsWhileEdited();

    FilterWidget *m_pFilter;
    CMyFilterTreeView *m_pTree;
    // The device the tree highlights, or "" for a department or no row.
    QString highlightedDeviceId() const;
    Ui_CAlarmConfigPanel ui;
    bool m_bLoadingDefined = false;
    bool m_bGlobalChanged = false;
    bool m_bEnableChanged = false;
    bool m_bLinkChanged = false;
    QString m_sCurDeviceId;
    QComboBox *m_cmbDayNight;
    QMenu *m_treeMenu = nullptr;
    QLabel *m_lbNotRead = nullptr;

    // Arm all / disarm all in progress: one device per turn of the event loop.
    QStringList m_pendingDevices;
    QStringList m_unwritten;
    bool m_arming = false;
    // The busy indicator's hold while arm all runs.
    int m_busyHold = 0;
    bool m_refreshWaiting = false; // a Refresh asked for while arming
    bool m_showReloadWaiting = false; // a showing's reload asked for while arming
    bool m_holdingDocuments = false;
    bool m_armingChosen = false; // a department or device of the tree is armed or disarmed
    bool m_keepEditsOnShow = false; // the next showing keeps the edits the quit did not settle
    bool m_settleOnShowQueued = false; // a showing's question waits for the showing to return
    bool m_armEnable = false;
    int m_armDate = 0;
    // The day and night periods as they stood when arming began: every device gets the same.
    AlarmPeriodItem m_armPeriods[2];
    void takeArmPeriods();
    // The period edits and the day/night choice wait while arm all runs.
    void setPeriodInputsEnabled(bool enabled);
    int m_armType = 0;
    // Channels and inputs ("<device>/<number>") whose choice of the type being armed the
    // operator set while arm all ran: their step keeps it.
    QSet<QString> m_choicesSinceArming;
};
