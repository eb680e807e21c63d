#pragma once
// The page of the search tab: channels in a filtered, checkable organisation tree, where
// playback goes, the record source and type, a date and a time range, and the three jobs.
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QModelIndex>

#include "ui_cplaybackoption.h"

class CheckedRows;

class CPlaybackOption : public QFrame, public Ui::CPlaybackOption
{
    Q_OBJECT
public:
    explicit CPlaybackOption(QWidget *parent = nullptr);

    // The checked rows (indexes of the tree's proxy model), in the order they were checked. The
    // list reads the boxes themselves: a row the tree takes out and puts back ticked (the
    // organisation sent again) is in it again, a row gone is not.
    QList<QModelIndex> checkedChannels() const;
    // The checked row of a channel or single-channel device now; none when it is no longer
    // checked or no longer in the tree.
    QModelIndex checkedChannel(const QString &id, int kind) const;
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

    CheckedRows *m_checkedChannels = nullptr;
    QList<QModelIndex> m_emitted; // the list handed out by reference with a signal
};
