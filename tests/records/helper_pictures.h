#pragma once
// Picture query helpers: a record catalogue of snapshots on the device, and a catcher for
// the addresses handed to the desktop's default application.
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Snapshots of a channel on the device at the local times, named
// "/mnt/sd/<channel>_<yyyyMMddhhmmss>.jpg"; an empty time gives an empty file name.
void setDeviceSnapshots(const QString &channelId, const QStringList &localTimes, int type = 18);
// The file name the catalogue gives a snapshot time.
QString snapshotFile(const QString &channelId, const QString &localTime);

class CListWidgetUse;

// The texts of the list's rows, in order.
QStringList itemTexts(const CListWidgetUse &list);

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};
