#pragma once
#include <QFrame>
#include <QModelIndex>
#include <QPair>
#include <QPersistentModelIndex>
#include <QString>

#include "xmlalarmlink.h"

class CMyFilterTreeView;
class CurrentRowFollower;
class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QTableWidget;

// Editor of the linked cameras (policies) of one alarm source and type in the AlarmLink
// document: a table of cameras with window, preset and stay, three editors for the selected
// row and a device tree whose channels are added by a double click.
class CAlarmLinkPanel : public QFrame
{
    Q_OBJECT
public:
    explicit CAlarmLinkPanel(QWidget *parent = nullptr);
    ~CAlarmLinkPanel() override;

    void setLinkChannel(const QString &id);
    void reload();
    void selectAlarmType(int code);
    bool hasPolicy(const QString &cameraId) const;
    void appendLinkChannel(const QString &cameraId);
    void loadPolicies(const QString &id);
    void appendPolicyRow(const AlarmLinkPolicy &policy);
    bool isWindowFree(int window) const;
    int findFreeWindow() const;

    QString sourceId() const { return m_sourceId; }
    int currentType() const { return m_currentType; }
    // The row the editors change: the table's current row, which is the highlighted one.
    int currentRow() const { return m_currentRow.isValid() ? m_currentRow.row() : -1; }
    AlarmLinkItem *currentItem() const { return m_item; }
    QTableWidget *table() const { return m_linkList; }
    QComboBox *typeChooser() const { return m_cmbAlarmType; }
    QComboBox *windowChooser() const { return m_cmbWndNo; }
    QSpinBox *stayEditor() const { return m_editStayTime; }
    QSpinBox *presetEditor() const { return m_spPreset; }
    CMyFilterTreeView *deviceTree() const { return m_deviceTree; }

signals:
    void configureChanged(int type);

public slots:
    void changeAlarmTypeCmb(int nType);
    void onDeletePolicy();
    void onDeletePolicy(QString sChannelId);
    void onPolicyAlarmType(int index);
    void onTreeDoubleClicked(QModelIndex index);
    void onLinkListClicked(int nRow, int nColumn);
    void onWndnoChanged(int nIndex);
    void onStayTimeChanged(QString text);
    void onPresetChanged(int nIndex);
    void onDeviceTreeRightClicked(QModelIndex index);
    void onDeviceTreeTriggered(QAction *pAction);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitTreeWidth(int need);
    void fitHeaderColumns();
    void fitNameColumns();
    void addRow(const AlarmLinkPolicy &policy, const QString &name, const QString &presetText,
                const QString &stayText, const QString &buttonStyle);
    QString displayName(const QString &cameraId, bool fromPanel) const;
    // The policy of the current row: its camera id and its place among that camera's policies.
    bool rowPolicy(AlarmLinkPolicy *policy, QByteArray *cameraId, int *occurrence) const;
    int rowOccurrence(int row) const;
    void cleanUpEmpty();
    void forgetCurrentRow();
    // The table's current row moved (a press, a drag, the keys, a row removed): the editors take
    // that row up, or none.
    void followCurrentRow(const QModelIndex &current);
    void takeUpRow(int row);
    void forgetRowState();
    void warn(const char *key);

    QString m_sourceId;
    int m_currentType = -1;
    AlarmLinkItem *m_item = nullptr;
    AlarmLinkDevice *m_record = nullptr;
    XMLAlarmLink *m_document = nullptr;
    QPersistentModelIndex m_currentRow;
    CurrentRowFollower *m_rowFollower = nullptr;
    QPair<int, int> m_stayRange; // the stay editor's usual range
    bool m_inputList = false;

    QLabel *m_lbAlarmType;
    QComboBox *m_cmbAlarmType;
    QLabel *m_lbWndNo;
    QComboBox *m_cmbWndNo;
    QLabel *m_lbStayTime;
    QSpinBox *m_editStayTime;
    QLabel *m_lbPreset;
    QSpinBox *m_spPreset;
    QTableWidget *m_linkList;
    CMyFilterTreeView *m_deviceTree;
};
