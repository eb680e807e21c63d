#pragma once
// Filter proxies over the organisation trees. A row is kept when its name matches the
// pattern, when it is a channel of a matching device, or when any row below it is kept.
#include <QRegExp>
#include <QSortFilterProxyModel>

class CMyFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // Item data role of the organisation trees that holds the node type
    // (0 department, 1 and 3 devices, 4 and 5 channels, 6 alarm inputs).
    static constexpr int NodeTypeRole = Qt::UserRole + 4;
    // Item data role that holds a node's id (text; a department's numeric id as text).
    static constexpr int NodeIdRole = Qt::UserRole + 2;

    explicit CMyFilterProxyModel(QObject *parent = nullptr);

    // Sets the expression and refilters. Hides the base setter so that the rule's own copy
    // of the expression (read for every row) stays the one in use.
    void setFilterRegExp(const QRegExp &rx);

    void setHideAll(bool hide);
    bool hideAll() const { return m_hideAll; }

    // The node type under role 260 of column 0; 0 when absent.
    static int nodeType(const QModelIndex &index);

    // A tick set through a view (the operator's click or key on a box) passes here; while it is
    // set (and whatever its change sets on the way), tickSetter() names the proxy of that view
    // and tickedSource() the source index of the box, else they are null and invalid. Ticks the
    // program sets on the items themselves do not pass here.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    static const CMyFilterProxyModel *tickSetter();
    static QModelIndex tickedSource();
    // The row of the source index passes the filter, and so do the rows above it.
    bool shows(const QModelIndex &sourceIndex) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    // The plain name rule: column 0's display text holds a match of the expression.
    bool nameMatches(int sourceRow, const QModelIndex &sourceParent) const;

private:
    bool m_hideAll = false;
    QRegExp m_rx;
};

class CMyModeProxyModel : public CMyFilterProxyModel
{
    Q_OBJECT
public:
    enum Mode { KeepChannels = 1, KeepAlarmInputs = 2 };
    explicit CMyModeProxyModel(int mode, QObject *parent = nullptr);
    int mode() const { return m_mode; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_mode;
};
