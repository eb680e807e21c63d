#pragma once
// Common part of the record query search tabs: the device tree with check boxes (the first
// checked channel is queried; four may be checked while multi-play is on), the filter, the
// server link, loading on demand, and the option grid (source, type, day, begin and end).
#include <QDateTime>
#include <QFrame>
#include <QModelIndex>

class CheckedRows;
class CMyFilterTreeView;
class FilterWidget;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class QToolButton;

// The node a query is made for, resolved through the device model.
struct QueriedNode
{
    QString deviceId;
    QString channelId;
    int channelNumber = 0;
    QString displayName;
};

class CRecordQueryOption : public QFrame
{
    Q_OBJECT
public:
    ~CRecordQueryOption() override;

    CMyFilterTreeView *treeView() const { return m_treeView; }
    FilterWidget *filterWidget() const { return m_filterWidget; }
    QComboBox *typeBox() const { return m_cmbType; }
    QComboBox *sourceBox() const { return m_cmbSource; }
    QDateEdit *dateEdit() const { return m_dateEdit; }
    QTimeEdit *beginTimeEdit() const { return m_beginTimeEdit; }
    QTimeEdit *endTimeEdit() const { return m_endTimeEdit; }
    QToolButton *searchButton() const { return m_btnSearch; }
    QList<QModelIndex> checkedIndexes() const;

signals:
    void Expand(const QModelIndex &index);
    void filterChanged(const QString &text);

public slots:
    virtual void onSearched() = 0;
    void onClickTree(const QModelIndex &index);
    void onFilterChanged(const QString &strFilter);
    void onCmsServerStatus(int status);
    void onDeviceTreeDoubleClicked(const QModelIndex &index);
    void onDeviceTreeRightClicked(const QModelIndex &index);
    void onExpanded(const QModelIndex &index);

protected:
    // Builds the widgets; the source row is labelled with the translation of sourceLabelKey.
    CRecordQueryOption(QWidget *parent, const char *sourceLabelKey);

    // The day of the date box with the begin and the end time, local time.
    QDateTime beginTime() const;
    QDateTime endTime() const;
    // The checks every query makes first, each with its message: a checked channel, begin
    // earlier than end, and not before 2000-01-01.
    bool inputsAccepted(const QDateTime &begin, const QDateTime &end);
    // The first checked row as a device channel; false (no message) when it resolves to none.
    bool resolveFirstChecked(QueriedNode *node) const;
    void warn(const QString &key);
    // A query the SDK refused, told as a refusal with its code (0: none known), unlike a
    // query that found nothing.
    void warnRefused(int code);
    static QString translated(const char *key);

public:
    // "The query was refused", the reason where the code has one, and the code.
    static QString refusalText(int code);

protected:

    FilterWidget *m_filterWidget = nullptr;
    CMyFilterTreeView *m_treeView = nullptr;
    QDateEdit *m_dateEdit = nullptr;
    QTimeEdit *m_beginTimeEdit = nullptr;
    QTimeEdit *m_endTimeEdit = nullptr;
    QComboBox *m_cmbType = nullptr;
    QComboBox *m_cmbSource = nullptr;
    QToolButton *m_btnSearch = nullptr;
    // The ticked channel rows of the tree's own (filtered) model, first ticked first: the boxes
    // as they are, whether ticked by mouse, by Space or by the program. The boxes are this
    // panel's own: the playback page and the other query window tick theirs apart.
    CheckedRows *m_checkedIndexes = nullptr;

private:
    void uncheckAll();
};
