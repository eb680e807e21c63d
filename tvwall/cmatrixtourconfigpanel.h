#pragma once
// The input tours of one network video decoder: its screens and windows as a tree, the tour
// steps of the chosen window as a table and the organisation's channels to add from. Every
// change goes to the decoder at once through the decoder task worker.
#include <QDialog>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>

class QLineEdit;
class QStandardItemModel;
class QToolButton;
class QTreeView;
class QTreeWidgetItem;
class CDialogTitle;
class CMyFilterTreeView;
class CMyModeProxyModel;
class CTableTree;

class CMatrixTourConfigPanel : public QDialog
{
    Q_OBJECT
public:
    CMatrixTourConfigPanel();
    ~CMatrixTourConfigPanel() override;

    void setDeviceId(const QString &deviceId);
    QString deviceId() const { return m_deviceId; }
    void loadWindows();

    // "rtsp://<mts>:<port>/device/<id>/channel/<n>/stream/<t>", or "" without device or server.
    static QString buildStreamUrl(const QString &deviceId, int channel, int streamType);

public slots:
    void onWindowClick(const QModelIndex &index);
    void onDeviceTreeDoubleClicked(const QModelIndex &index);
    void onRemoveChannel(QTreeWidgetItem *item);
    void onHandleResult(const QString &deviceId, const QString &text, int kind, int result, int third, int fourth);
    void onCancel();

private:
    QString m_deviceId;
};
