/*
 * Builds what the picture tests read: snapshot file names, a record catalogue of snapshot entries
 * for one channel, the texts of a list widget, and a catcher that takes over file URLs while it
 * lives.
 */
#include "helper_pictures.h"

#include "clistwidgetuse.h"
#include "corsett_control.h"
#include "corsett_picturecontrol.h"

#include <QDesktopServices>
#include <QListWidget>

QString snapshotFile(const QString &channelId, const QString &localTime)
{
    const QDateTime t = QDateTime::fromString(localTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return QStringLiteral("/mnt/sd/%1_%2.jpg").arg(channelId, t.toString(QStringLiteral("yyyyMMddhhmmss")));
}

void setDeviceSnapshots(const QString &channelId, const QStringList &localTimes, int type)
{
    QList<CorsettControl::RecordEntry> list;
    QDateTime last = QDateTime::fromString(QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (const QString &time : localTimes) {
        CorsettControl::RecordEntry r;
        // An empty time is placed one second after the entry before it, counting from 2026-03-01
        // 00:00:00. For example, {"", ""} gives 00:00:01 and 00:00:02, and both get an empty file
        // name.
        r.begin = r.end = time.isEmpty() ? last.addSecs(1)
                                         : QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        last = r.begin;
        r.type = type;
        r.text = time.isEmpty() ? QByteArray() : snapshotFile(channelId, time).toUtf8();
        list << r;
    }
    CorsettControl::setRecordCatalogue(channelId, 1, list);
}

UrlCatcher::UrlCatcher()
{
    // While this object lives, QDesktopServices hands file URLs to its open slot instead of the
    // desktop; the destructor removes the handler again.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

UrlCatcher::~UrlCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QStringList itemTexts(const CListWidgetUse &list)
{
    QStringList texts;
    for (int i = 0; i < list.listView()->count(); ++i)
        texts << list.listView()->item(i)->text();
    return texts;
}
