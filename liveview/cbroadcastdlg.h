#pragma once
// Broadcasts a sound file, or opens a voice intercom, to the ticked devices and channels.
#include <QHash>
#include <QModelIndex>
#include <QWidget>
#include <memory>

#include "ctitlebar.h"

class CBroadcastDlg;
class CMyFilterProxyModel;
class CMyFilterTreeView;
class FilterWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QStandardItem;
class QToolButton;
namespace platform {
class RunningProgram;
}

class CBroadcastDlgLogoTitle : public CLogoTitle
{
    Q_OBJECT
public:
    explicit CBroadcastDlgLogoTitle(CBroadcastDlg *parent);

public slots:
    void onClose() override {}
    void onClose(bool);

private:
    CBroadcastDlg *m_dlg;
};

class CBroadcastDlg : public QWidget
{
    Q_OBJECT
public:
    explicit CBroadcastDlg(QWidget *parent = nullptr);
    ~CBroadcastDlg() override;

    // Whether a broadcast started by a dialog runs.
    static bool isRunning();
    int broadcastType() const { return m_nBroadcastType; }
    QStringList targetIds() const;

    // Converter program looked up on the path ("ffmpeg"); tests name another.
    static void setConverterProgram(const QString &program);
    static QString converterProgram();
    // What broadcasting a chosen file takes: a PCM file as it is, or an MP3 converted into the
    // per-user temporary folder by the converter program, into a file of that conversion alone.
    struct SoundFile
    {
        QString pcm;          // the file to broadcast
        QString program;      // the converter to run first; empty when none is needed
        QStringList arguments;
        const char *error = nullptr; // the text key of why it cannot be broadcast
    };
    static SoundFile soundFileFor(const QString &path);
    // At the program's start: the converted files of programs that have ended (a quit in the
    // middle of a broadcast, a crash) and their lock files. A file goes only once its lock,
    // which its owner holds as long as it uses the file, can be taken.
    static void removeEndedProgramsSoundFiles();
    // While an MP3 file is converted: the start follows the conversion's end, Stop cancels it.
    bool isConverting() const { return m_conversion != nullptr; }
    // The broadcast that runs is this dialog's own.
    bool isBroadcasting() const { return m_broadcasting && isRunning(); }
    QLabel *convertingLabel() const { return m_lbConverting; }

    CBroadcastDlgLogoTitle *titleBar() const { return m_title; }
    CMyFilterTreeView *deviceTree() const { return m_tree; }
    FilterWidget *filterBox() const { return m_filter; }
    QComboBox *typeBox() const { return m_cmbType; }
    QLineEdit *fileField() const { return m_leFile; }
    QToolButton *startButton() const { return m_btnStart; }
    QToolButton *stopButton() const { return m_btnStop; }
    QSlider *volumeSlider() const { return m_sliderVolume; }
    QSpinBox *volumeBox() const { return m_spinVolume; }

signals:
    void filterChanged(QString);

public slots:
    void onBrowse();
    void onStartBroadcast(bool bOn);
    void onStopBroadcast(bool bOn);
    void onFilterChanged(QString strFilter);
    void onBroadcastTypeCurrentIndexChanged(int nIndex);
    void onClickTree(QModelIndex curIndex);
    void onVolumeChange(int nDB);
    // A returning device's ticked cameras join a running broadcast.
    void onDeviceStatusChanged(QString deviceId, int status);
    // Cameras the refreshed organisation no longer holds are no targets any more.
    void onOrganisationChanged();
    void treeItem_CheckChildChanged(QStandardItem *item);
    void treeItemChanged(QStandardItem *item);
    void treeItem_checkAllChild(QStandardItem *item, bool check);
    void treeItem_checkAllChild_recursion(QStandardItem *item, bool check);
    Qt::CheckState checkSibling(QStandardItem *item);

private:
    struct Address
    {
        int status = 0;
        QByteArray deviceId;
        int channel = 0;
    };
    static Address addressOf(int kind, const QString &id);
    void warn(const char *key);
    // Names the targets the SDK did not take into the broadcast.
    void warnNotAdded(const QStringList &names);
    static QString targetName(int kind, const QString &id);
    // Adds the targets and starts the broadcast of the PCM file (none for the intercom).
    void startBroadcast(const QString &pcm);
    void conversionEnded(int code, const QString &pcm);
    void showConverting(bool on);
    // The tree's click on a row: what a click on its box changed has been taken already.
    Q_SLOT void onTreeClicked(QModelIndex index);
    // The cameras ticked in the other box's dialog before this one was built are its targets too.
    void takeTicksShown();
    // The model's item of an index of the tree or of the model.
    QStandardItem *sourceItem(const QModelIndex &index) const;
    // Removes the file this dialog's last conversion wrote.
    void forgetSoundFile();
    // Every camera under the item that the clicking tree shows is ticked (and there is one).
    bool allShownTicked(QStandardItem *item) const;

    CBroadcastDlgLogoTitle *m_title = nullptr;
    FilterWidget *m_filter = nullptr;
    CMyFilterTreeView *m_tree = nullptr;
    bool m_followingChildren = false; // the boxes above a changed one are being set
    // While a click in this tree passes its tick down: the tree's filter, whose hidden rows keep theirs.
    const CMyFilterProxyModel *m_shownBy = nullptr;
    // The node whose box this tree's click has just ticked or unticked.
    QPair<int, QString> m_tickedByView;
    QString m_strFile;
    QComboBox *m_cmbType = nullptr;
    QLabel *m_lbFile = nullptr;
    QLineEdit *m_leFile = nullptr;
    QToolButton *m_btnBrowse = nullptr;
    QToolButton *m_btnStart = nullptr;
    QToolButton *m_btnStop = nullptr;
    QSlider *m_sliderVolume = nullptr;
    QToolButton *m_btnVolume = nullptr;
    QSpinBox *m_spinVolume = nullptr;
    QLabel *m_lbConverting = nullptr;
    std::unique_ptr<platform::RunningProgram> m_conversion;
    // The file this dialog's last conversion wrote (each conversion has its own).
    QString m_soundFile;
    int32_t m_nBroadcastType = 1;
    // The volume the SDK took last; -1 before it took one.
    int m_volume = -1;
    // Targets by node kind and id: an organisation refresh may replace the items.
    // A ticked camera is a target whatever its state; those of them the SDK holds (taken by the
    // running broadcast, or not let go after a start that failed).
    QList<QPair<int, QString>> m_targets;
    QList<QPair<int, QString>> m_added;
    // This dialog started the broadcast that runs: the other box's dialog sees the same ticks.
    bool m_broadcasting = false;
    // Where each camera the SDK took was added: it is taken out there after its node went.
    QHash<QPair<int, QString>, Address> m_addedAt;
    // The tick each tree node had at its last change.
    QHash<QPair<int, QString>, int> m_checks;
    // Adds the target to the running broadcast; false when the SDK would not take it.
    bool addToBroadcast(const QPair<int, QString> &target);
    // Takes an added camera out of the SDK's broadcast at the address it was added with; false
    // while the SDK keeps it.
    bool takeOutOfBroadcast(const QPair<int, QString> &target);
    static void tellNotRemoved(const QStringList &names);
};
