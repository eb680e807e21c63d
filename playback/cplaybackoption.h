#pragma once
// The page of the search tab: channels in a filtered, checkable organisation tree, where
// playback goes, the record source and type, a date and a time range, and the three jobs.
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>

#include "ui_cplaybackoption.h"

class CPlaybackOption : public QFrame, public Ui::CPlaybackOption
{
    Q_OBJECT
public:
    explicit CPlaybackOption(QWidget *parent = nullptr);

    // The checked rows (indexes of the tree's proxy model), in the order they were checked.
    // Kept as persistent indexes: a model rebuilt meanwhile leaves no stale entry behind.
    QList<QModelIndex> checkedChannels() const;
    void uncheckChannels();
    // Shows where playback goes as the window has it (0 local, 1 TV wall): the window stayed
    // local, say, because the wall could not be entered. Its record types and multi-play box
    // follow, as after the operator's choice.
    void setLocation(int index);

    QDateTime beginTime() const;
    QDateTime endTime() const;
    int recordSource() const;
    int recordType() const;
    QList<int> recordTypes() const;

signals:
    void searched(QDate date, int source, int type, QStringList labels, bool found);
    void playByTime(QList<QModelIndex> &channels, QDateTime begin, QDateTime end, int source, int type);
    void downloadByTime(QList<QModelIndex> &channels, QDateTime begin, QDateTime end, int source, int type);
    void multyPlay(bool on);
    void locationChanged(int index);
    void filterChanged(QString text);
    void Expand(QModelIndex index);

public slots:
    void onSearched();
    void onSearchedByTime();
    void onDownloadByTime();
    void onClickTree(QModelIndex index);
    void onDeviceTreeDoubleClicked(QModelIndex index);
    void OnMultyPlay(bool checked);
    void onSourceTypeChanged(int index);
    void onRecordTypeChanged(int index);
    void onLocationTypeChanged(int index);
    void onCmsServerStatus(int status);
    void onExpanded(QModelIndex index);
    void onFilterChanged(QString text);

private:
    void addType(int value, const char *key);
    bool checkInput();
    void warn(const char *key);
    void pruneChecked();
    void followCheck(const QModelIndex &index);
    void setCheck(const QModelIndex &index, Qt::CheckState state);
    void onTreeDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);

    QList<QPersistentModelIndex> m_checkedChannels;
    QList<QModelIndex> m_emitted; // the list handed out by reference with a signal
    bool m_settingChecks = false; // the page's own check changes, not the operator's
};
