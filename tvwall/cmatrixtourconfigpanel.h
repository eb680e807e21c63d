#pragma once
// The input tours of one network video decoder: its screens and windows as a tree, the tour
// steps of the chosen window as a table and the organisation's channels to add from. Every
// change goes to the decoder at once through the decoder task worker.
#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSize>
#include <QString>

class CurrentRowFollower;
class QLineEdit;
class QStandardItemModel;
class QToolButton;
class QTreeView;
class QTreeWidgetItem;
class CDialogTitle;
class CMyFilterTreeView;
class CMyModeProxyModel;
class CNvdDeviceHandle;
class CTableTree;

class CMatrixTourConfigPanel : public QDialog
{
    Q_OBJECT
public:
    // Window tree items.
    static constexpr int ItemKindRole = Qt::UserRole + 4;  // 9 screen, 8 window
    static constexpr int WindowIdRole = Qt::UserRole + 6;
    static constexpr int ScreenKind = 9;
    static constexpr int WindowKind = 8;
    // Column 0 of a tour row.
    static constexpr int SourceDeviceRole = Qt::UserRole + 2;
    static constexpr int StayTimeRole = Qt::UserRole + 8;
    static constexpr int StreamTypeRole = Qt::UserRole + 9;
    static constexpr int DecoderChannelRole = Qt::UserRole + 21;
    static constexpr int SpareRole = Qt::UserRole + 250;
    static constexpr int InputIdRole = Qt::UserRole + 251;
    // The channel of the input that the step shows on the decoder (a row read from the
    // decoder keeps 0 in DecoderChannelRole).
    static constexpr int StepChannelRole = Qt::UserRole + 252;

    // The size the dialog opens with, unless its device tree's names need it wider.
    static constexpr QSize kOpeningSize{850, 600};
    static constexpr int kDeviceTreeWidth = 200;

    CMatrixTourConfigPanel();
    ~CMatrixTourConfigPanel() override;

    void setDeviceId(const QString &deviceId);
    QString deviceId() const { return m_deviceId; }
    void loadWindows();

    // "rtsp://<server>:<port>/device/<id>/channel/<n>/stream/<t>", or "" when the device is not
    // in the device model or has no media server.
    static QString buildStreamUrl(const QString &deviceId, int channel, int streamType);

    // Waits until the worker has run the steps this dialog queued (or will not run them);
    // nothing is read from the decoder's tours before that.
    void waitForQueuedSteps();
    bool hasQueuedSteps() const { return !m_queued.isEmpty(); }

    // The operator is told of what the worker reports about tour steps, whether a dialog is
    // open or not: the worker's result (an input not found) and a tour the decoder did not save.
    static void tellWorkerResult(const QString &text, int kind, int result, int decoderChannel = -1);
    static void tellStepNotSaved(const QString &text, int kind, int channel, int result);

    QTreeView *windowTree() const { return m_windowTree; }
    QStandardItemModel *windowModel() const { return m_windowModel; }
    CTableTree *tourTable() const { return m_tourTable; }
    CMyFilterTreeView *deviceTree() const { return m_deviceTree; }
    QLineEdit *stayTimeEdit() const { return m_stayTime; }

public slots:
    // Makes the window (or screen) the chosen one: the tree highlights it and the table shows
    // its tour.
    void onWindowClick(const QModelIndex &index);
    void onDeviceTreeDoubleClicked(const QModelIndex &index);
    void onRemoveChannel(QTreeWidgetItem *item);
    // Tells the worker's result (tellWorkerResult).
    void onHandleResult(const QString &deviceId, const QString &text, int kind, int result, int third, int fourth);
    void onCancel();
    void done(int result) override;

private slots:
    void fitDeviceTree();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A step added or removed here and queued on the worker, until the worker has run it.
    struct QueuedStep
    {
        quint64 serial = 0;
        bool addition = false;
        int window = 0;
        int input = 0;
        int channel = 0; // as the step carries it on the decoder
        int stay = 0;
        QString sourceId;
        QString deviceName;
        QString channelName;
    };
    // A step of a window's tour as this dialog sees it: the decoder's tour list with the
    // dialog's queued additions and removals over it.
    struct ShownStep
    {
        int input = 0;
        int channel = 0;
        int stay = 0;
        bool added = false; // queued here and not yet in the decoder's list
        QueuedStep queued;
    };
    QList<ShownStep> tourOf(int window, bool withAdditions = true) const;
    // The worker this dialog queues on, connected; the steps queued on a released one are gone.
    CNvdDeviceHandle *worker();
    // The window whose tour shows that input and channel, or -1. The current window's queued
    // additions are left to the table's own check.
    int tourWindowOf(int input, int channel) const;
    void onTaskEnded(quint64 serial, int result);

    int currentWindow() const;
    void chooseWindow(const QModelIndex &index);
    void showTour(int window);
    void setEditable(bool on);
    void fitTourColumns();
    QTreeWidgetItem *appendRow(const QString &deviceName, const QString &channelName, const QString &stay);
    void tellUsed(const QString &text);

    CDialogTitle *m_title = nullptr;
    QLineEdit *m_stayTime = nullptr;
    QTreeView *m_windowTree = nullptr;
    QStandardItemModel *m_windowModel = nullptr;
    CTableTree *m_tourTable = nullptr;
    CMyFilterTreeView *m_deviceTree = nullptr;
    CMyModeProxyModel *m_deviceProxy = nullptr;
    QToolButton *m_cancel = nullptr;
    QString m_deviceId;
    // The window the table shows and steps go to: the tree's current (highlighted) row.
    QPersistentModelIndex m_lastIndex;
    QList<QueuedStep> m_queued;
    QPointer<CNvdDeviceHandle> m_worker;
    CurrentRowFollower *m_windowFollower = nullptr;
};
