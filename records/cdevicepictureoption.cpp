/*
 * Fills the picture search tab's lists and runs its searches. onSearched dispatches on the chosen
 * source: a device search runs queryPicture, a local one asks the window through onOpenPictureUrl
 * with an empty address, and any other clears the list and warns. queryPicture clears the old
 * pictures, opens the SDK record query for the first checked channel and walks its records. For
 * each record it asks the SDK for a download address and emits the address with a name. Records
 * without an address are counted and reported in one message box, and the query is closed after
 * the walk.
 */
#include "cdevicepictureoption.h"

#include "cclient.h"
#include "cinitlanguage.h"
#include "corsett_pictures.h"
#include "recordsearchresult.h"
#include "recordslog.h"
#include "safestring.h"

#include <QComboBox>

#include <cstring>

namespace {
// The server's answer that it holds no record in the range: nothing found, not a refusal.
const int kNoRecord = -210;
} // namespace

CDevicePictureOption::CDevicePictureOption(QWidget *parent, int)
    : CRecordQueryOption(parent, LANGKEY("Playback.Source"))
{
    // The Source enum values are stored as item data, so the switch in onSearched matches them
    // directly; Platform falls to its default branch.
    m_cmbSource->addItem(translated(LANGKEY("Picture.Platform")), Platform);
    m_cmbSource->addItem(translated(LANGKEY("Picture.Device")), Device);
    m_cmbSource->addItem(translated(LANGKEY("Picture.Local")), Local);
    const struct { const char *key; int code; } kinds[] = {
        {LANGKEY("Picture.AllPicture"), 18}, {LANGKEY("Picture.AlarmSnap"), 19},
        {LANGKEY("Picture.DetectSnap"), 20}, {LANGKEY("Picture.RegularSnap"), 21},
        {LANGKEY("Picture.ManualSnap"), 22}};
    for (const auto &k : kinds)
        m_cmbType->addItem(translated(k.key), k.code);
}

CDevicePictureOption::~CDevicePictureOption() = default;

QString CDevicePictureOption::pictureName(const QString &nodeName, const QString &fileName)
{
    // Example: node "Gate" and file "pics/2/a.jpg" give "Gate_a.jpg"; a file name without a slash
    // is kept whole.
    return nodeName + QLatin1Char('_') + fileName.section(QLatin1Char('/'), -1);
}

void CDevicePictureOption::onSearched()
{
    const int source = m_cmbSource->currentData().toInt();
    const int kind = m_cmbType->currentData().toInt();
    switch (source) {
    case Device:
        queryPicture(source, kind, beginTime(), endTime());
        break;
    case Local:
        emit onOpenPictureUrl(QString(), QString(), Local);
        break;
    default:
        // No pictures here: the list and the downloads of the search before go, as after a
        // device query that finds none.
        emit clearPicture();
        warn(QStringLiteral(LANGKEY("Tip.PictureNotFound")));
        break;
    }
}

int CDevicePictureOption::queryPicture(int source, int, const QDateTime &begin, const QDateTime &end)
{
    if (!inputsAccepted(begin, end))
        return 0;
    // Emitted before the channel is resolved, so a search with no checked channel still leaves the
    // list empty; rejected inputs leave it as it was.
    emit clearPicture();
    QueriedNode node;
    if (!resolveFirstChecked(&node))
        return 0;

    // The request carries the codes of the lists' current entries.
    P_Client_RecordQuery query;
    std::memset(&query, 0, sizeof query);
    SafeStrCpy(query.szChannelId, node.channelId.toLocal8Bit().constData());
    query.nSource = m_cmbSource->currentData().toInt();
    query.nRecordType = m_cmbType->currentData().toInt();
    const QDateTime range[2] = {begin, end};
    int32_t *fields[2] = {query.nBegin, query.nEnd};
    // Each time is split into six int32 values (year, month, day, hour, minute, second) copied
    // into nBegin or nEnd; 08:30:05 ends in 8, 30, 5.
    for (int i = 0; i < 2; ++i) {
        const QDate d = range[i].date();
        const QTime t = range[i].time();
        const int32_t parts[6] = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
        std::memcpy(fields[i], parts, sizeof parts);
    }
    const int handle = P_Client_QueryRecordOpen(&query);

    int count = 0;
    // Pictures found whose address the SDK did not give, and its first refusal.
    int missing = 0;
    int missingCode = 0;
    if (handle >= 0) {
        const QByteArray deviceId = node.deviceId.toLocal8Bit();
        char url[P_CLIENT_PICTURE_URL_LEN];
        std::memset(url, 0, sizeof url);
        RecordSearchResult result;
        while (CClient::nextRecord(handle, &result.record)) {
            // qstrnlen stops at the field's size, so a name that fills szText without a terminator
            // is not read past it.
            const QByteArray fileName(result.record.szText,
                                      int(qstrnlen(result.record.szText, sizeof result.record.szText)));
            const int given = P_Client_GetPictureURL(url, deviceId.constData(), node.channelNumber, 0,
                                                     fileName.constData());
            const QString address = QString::fromUtf8(url, int(qstrnlen(url, sizeof url)));
            // Cleared after each call so a record whose address comes back empty does not keep the
            // previous record's address.
            std::memset(url, 0, sizeof url);
            if (given < 0 || address.isEmpty()) {
                // Nothing to show for it: not listed, and told below.
                if (missing++ == 0)
                    missingCode = given < 0 ? given : P_CLIENT_ERR_FAILED;
                continue;
            }
            emit onOpenPictureUrl(address, pictureName(node.displayName, result.text()), source);
            ++count;
        }
        CClient::closeRecordQuery(handle);
    } else {
        qCDebug(lcRecords) << "picture query not opened:" << handle;
    }
    if (missing > 0)
        ModalSeam::messageBox(QMessageBox::Warning, translated(LANGKEY("System.Prompt")),
                              QStringLiteral("%1 %2 (%3)")
                                  .arg(translated(LANGKEY("Tip.Pictures without address")), QString::number(missing),
                                       QString::number(missingCode)),
                              QMessageBox::Ok, this);
    // Any record found, even one without an address, stops the not-found warning; the count
    // returned is then 0 if every record lacked an address.
    if (count > 0 || missing > 0)
        return count;
    // A query not opened is refused, unless the server says it has no record.
    if (handle < 0 && handle != kNoRecord)
        warnRefused(handle);
    else
        warn(QStringLiteral(LANGKEY("Tip.PictureNotFound")));
    return 0;
}
