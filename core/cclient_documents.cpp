// Server documents by type: fetch into the document objects, serialise and store them,
// and the tour-plan actions built from the monitor scheme.
#include "cclient.h"

#include <QAction>
#include <QActionGroup>
#include <QDebug>
#include <QHash>
#include <QMessageBox>
#include <QSignalMapper>
#include <QTextCodec>

#include <algorithm>
#include <climits>
#include <functional>

#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "fancymessagebox.h"
#include "cnode.h"
#include "documentupload.h"
#include "modalseam.h"
#include "savedfile.h"
#include "corelog.h"
#include "xmlmerge.h"

namespace {

const int kUploadBufferSize = 2048000;
// Results of an alarm upload that sent nothing, told already: the operator kept the document
// here, or the server's copy could not be read to put the edits onto.
const int kUploadHeldBack = -1000001;
const int kUploadNotMerged = -1000002;
// An alarm upload that sent nothing because the server held the document as it is here.
const int kUploadUnchanged = 1000003;

// The three fixed entries of the tour-plan menu: pause/resume, stop, scheduled tour.
QString fixedTourText(int index)
{
    static const char *const texts[] = {"\xe6\x9a\x82\xe5\x81\x9c/\xe6\x81\xa2\xe5\xa4\x8d",
                                        "\xe5\x81\x9c\xe6\xad\xa2",
                                        "\xe5\xae\x9a\xe6\x97\xb6\xe8\xbd\xae\xe5\xb7\xa1"};
    return QString::fromUtf8(texts[index]);
}

// The task the runner runs was deleted on another workstation: the scheme read again holds no
// task of its id (one of its name put back meanwhile is another task). It ends as at Stop tour.
void endRunningTaskGone(CClient *client)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    if (reg->m_planState != 1 || client->monitorScheme()->FindTaskById(reg->m_planTaskId))
        return;
    client->onMonitorPlan(reg->m_planTaskName);
}

} // namespace

QByteArray CClient::fetchDocument(int type, bool *failed)
{
    QByteArray text;
    const int fetched = fetchServerDocument(type, &text);
    if (failed)
        *failed = fetched < 0;
    return text;
}

int CClient::fetchServerDocument(int type, QByteArray *text)
{
    return DocumentUpload::fetch(type, text);
}

bool CClient::alarmDocumentRead(int type) const
{
    return type >= P_CLIENT_DOC_ALARM_GLOBAL && type <= P_CLIENT_DOC_ALARM_LINK
           && m_alarmDocumentRead[type - P_CLIENT_DOC_ALARM_GLOBAL];
}

namespace {

// A server document that could not be read, named, with the code of the failure.
QString documentNotReadText(const char *nameKey, int code)
{
    return CInitLanguage::text(LANGKEY("Tip.%1 on the server could not be read (error %2)"))
        .arg(CInitLanguage::text(nameKey), QString::number(code));
}

const char *alarmDocumentNameKey(int type)
{
    switch (type) {
    case P_CLIENT_DOC_ALARM_GLOBAL: return LANGKEY("Document.Alarm settings");
    case P_CLIENT_DOC_ALARM_ENABLE: return LANGKEY("Document.Alarm arming");
    default: return LANGKEY("Document.Alarm linkage");
    }
}

} // namespace

QString CClient::monitorSchemeReadFailure() const
{
    return m_monitorSchemeRead ? QString() : documentNotReadText(LANGKEY("Document.Tour tasks"), m_monitorReadCode);
}

QString CClient::alarmDocumentReadFailure(int type) const
{
    if (type < P_CLIENT_DOC_ALARM_GLOBAL || type > P_CLIENT_DOC_ALARM_LINK)
        return QString();
    const int code = m_alarmReadCode[type - P_CLIENT_DOC_ALARM_GLOBAL];
    return code < 0 ? documentNotReadText(alarmDocumentNameKey(type), code) : QString();
}

const char *CClient::alarmDocumentNotReadKey(int type)
{
    switch (type) {
    case P_CLIENT_DOC_ALARM_GLOBAL: return LANGKEY("Tip.The alarm settings on the server could not be read");
    case P_CLIENT_DOC_ALARM_ENABLE: return LANGKEY("Tip.The alarm arming on the server could not be read");
    default: return LANGKEY("Tip.The alarm linkage on the server could not be read");
    }
}

namespace {

// What the server holds replaces what the document held: a text that reads whole is taken as it
// reads into a fresh document, so parts the text leaves out (AlarmGlobal's optional settings, the
// second period, AlarmEnable's VideoShelter) do not keep old values. A text that stops part way
// is not taken: the document keeps what it held, and counts as not read.
template <typename Document>
int takeWhole(Document &document, const char *text)
{
    Document probe;
    const int read = probe.Parse(text);
    if (read == 0)
        document.Copy(&probe);
    return read;
}

// The server holds none: the document is empty, as a new one.
template <typename Document>
void takeNone(Document &document)
{
    const Document fresh;
    document.Copy(&fresh);
}

} // namespace

void CClient::holdAlarmDocuments(bool hold, bool loadWaiting)
{
    m_alarmDocumentsHeld = hold;
    if (!hold && !loadWaiting)
        m_alarmLoadWaiting = false;
    if (!hold && m_alarmLoadWaiting) {
        m_alarmLoadWaiting = false;
        loadAlarmConfigs();
    }
}

int CClient::loadAlarmConfigs()
{
    return loadAlarmConfigs(false);
}

// A text that reads whole replaces what the document held; an empty text empties it.
int CClient::takeAlarmDocument(int type, const QByteArray &text, bool appliedOnly)
{
    int read = 0;
    switch (type) {
    case P_CLIENT_DOC_ALARM_GLOBAL:
        if (text.isEmpty())
            takeNone(m_appliedAlarmGlobal);
        else
            read = takeWhole(m_appliedAlarmGlobal, text.constData());
        break;
    case P_CLIENT_DOC_ALARM_ENABLE:
        if (text.isEmpty())
            takeNone(m_appliedAlarmEnable);
        else
            read = takeWhole(m_appliedAlarmEnable, text.constData());
        break;
    default:
        if (text.isEmpty())
            takeNone(m_appliedAlarmLink);
        else
            read = takeWhole(m_appliedAlarmLink, text.constData());
        break;
    }
    if (read == 0 && !appliedOnly) {
        switch (type) {
        case P_CLIENT_DOC_ALARM_GLOBAL:
            m_alarmGlobal.Copy(&m_appliedAlarmGlobal);
            m_baseAlarmGlobal.Copy(&m_appliedAlarmGlobal);
            break;
        case P_CLIENT_DOC_ALARM_ENABLE:
            m_alarmEnable.Copy(&m_appliedAlarmEnable);
            m_baseAlarmEnable.Copy(&m_appliedAlarmEnable);
            break;
        default:
            m_alarmLink.Copy(&m_appliedAlarmLink);
            m_baseAlarmLink.Copy(&m_appliedAlarmLink);
            break;
        }
    }
    return read;
}

void CClient::copyAppliedAlarmDocument(int type)
{
    // Stored: the server holds it, and the next edits are made on it.
    switch (type) {
    case P_CLIENT_DOC_ALARM_GLOBAL:
        m_appliedAlarmGlobal.Copy(&m_alarmGlobal);
        m_baseAlarmGlobal.Copy(&m_alarmGlobal);
        break;
    case P_CLIENT_DOC_ALARM_ENABLE:
        m_appliedAlarmEnable.Copy(&m_alarmEnable);
        m_baseAlarmEnable.Copy(&m_alarmEnable);
        break;
    default:
        m_appliedAlarmLink.Copy(&m_alarmLink);
        m_baseAlarmLink.Copy(&m_alarmLink);
        break;
    }
}

namespace {

// The whole print of a document; empty when it cannot be printed.
template <typename Document>
QByteArray printWhole(Document &document)
{
    QByteArray buffer(64 * 1024, '\0');
    int needed = 0;
    int result = document.Serialize(buffer.data(), buffer.size(), &needed);
    if (result == -102 && needed > buffer.size()) {
        buffer = QByteArray(needed + 1, '\0');
        result = document.Serialize(buffer.data(), buffer.size(), &needed);
    }
    return result < 0 ? QByteArray() : QByteArray(buffer.constData());
}

// A record both workstations changed, named as the screens name it; empty: by its path.
using RecordName = std::function<QString(const std::vector<xmlmerge::Step> &, const std::string &path)>;

// What one operator edits in the alarm documents: an attribute; an alarm type's flag with its
// period, as the page sets them together; an input's flag and period in "outside" and "exTime";
// a period's begin with its end; a child by its key (a device, a channel, a linked camera), by
// its name (an alarm type of a linked source), or by its place (the day and the night period).
xmlmerge::Rules alarmMergeRules()
{
    xmlmerge::Rules rules;
    // A linked camera is its policy's or action's key: a camera removed or added moves the
    // others' places in the list.
    rules.keys = {"id", "num", "cameraId"};
    rules.perAttribute = true;
    rules.groups = {{"motion", "motionTime"}, {"lost", "lostTime"},   {"cover", "coverTime"},
                    {"anylize", "alizeTime"}, {"human", "humanTime"}, {"begintime", "endtime"}};
    rules.rows = {"outside", "exTime"};
    // A channel nothing is armed on is left out of the print, and so is a linked source's alarm
    // type the page emptied (its flags off, no camera linked), and the source with its last
    // one: a camera removed here and another linked there meet in the alarm type, not in the
    // whole source.
    rules.optional = {"Channel", "AlarmDevice"};
    rules.optionalChildrenOf = {"AlarmDevice"};
    rules.emptyValues = {{"resumeTask", "0"}, {"notice", "0"}, {"view", "0"}, {"popVideo", "0"}};
    rules.byPlace = {"Period"};
    rules.singlesByName = true;
    return rules;
}

// An alarm type by the name its flag, element or input row has in the documents, as the pages
// name it; empty for none.
QString alarmTypeText(const QString &unit)
{
    static const QHash<QString, const char *> keys{
        {QStringLiteral("motion"), LANGKEY("Alarm.Motion Detect")},  {QStringLiteral("MotionDetect"), LANGKEY("Alarm.Motion Detect")},
        {QStringLiteral("lost"), LANGKEY("Alarm.Video Lose")},       {QStringLiteral("VideoLost"), LANGKEY("Alarm.Video Lose")},
        {QStringLiteral("cover"), LANGKEY("Alarm.Video Cover")},     {QStringLiteral("VideoShelter"), LANGKEY("Alarm.Video Cover")},
        {QStringLiteral("anylize"), LANGKEY("Alarm.Video Analyze")}, {QStringLiteral("VAnalyze"), LANGKEY("Alarm.Video Analyze")},
        {QStringLiteral("human"), LANGKEY("Alarm.Human Detect")},    {QStringLiteral("HumanDetect"), LANGKEY("Alarm.Human Detect")},
        {QStringLiteral("ExternalAlarm"), LANGKEY("Alarm.OuterAlarm")},
    };
    const auto key = keys.constFind(unit);
    return key == keys.constEnd() ? QString() : CInitLanguage::text(key.value());
}

// An alarm type by its code, as the alarm page names it.
QString alarmSoundTypeText(int type)
{
    switch (type) {
    case P_CLIENT_ALARM_VIDEO_LOST: return CInitLanguage::text(LANGKEY("Alarm.Video Lose"));
    case P_CLIENT_ALARM_EXTERNAL: return CInitLanguage::text(LANGKEY("Alarm.OuterAlarm"));
    case P_CLIENT_ALARM_MOTION_DETECT: return CInitLanguage::text(LANGKEY("Alarm.Motion Detect"));
    case P_CLIENT_ALARM_VIDEO_SHELTER: return CInitLanguage::text(LANGKEY("Alarm.Video Cover"));
    case P_CLIENT_ALARM_VIDEO_ANALYZE: return CInitLanguage::text(LANGKEY("Alarm.Video Analyze"));
    case P_CLIENT_ALARM_HUMAN_DETECT: return CInitLanguage::text(LANGKEY("Alarm.Human Detect"));
    default: return QString::number(type);
    }
}

// A record both workstations changed in an alarm document, named as the pages show it: the
// device and channel by their names, the alarm type by its own, the day or night period;
// empty where the path is the best name there is.
QString alarmRecordName(const CClient *client, int type, const std::vector<xmlmerge::Step> &steps, const std::string &path)
{
    const QString label = QString::fromStdString(path);
    const QString last = label.section(QLatin1Char('/'), -1);
    // The unit below the last element (an attribute, an input), or none: the element itself.
    const QString unit = !steps.empty() && last.startsWith(QString::fromStdString(steps.back().element)) ? QString() : last;
    const auto named = [](const QString &name, const QString &id) { return name.isEmpty() ? id : name; };
    if (type == P_CLIENT_DOC_ALARM_GLOBAL) {
        for (const xmlmerge::Step &step : steps)
            if (step.element == "Period")
                return CInitLanguage::text(step.place == 0 ? LANGKEY("Document.Day period") : LANGKEY("Document.Night period"));
        return QString();
    }
    QString device, channel, what, linked;
    QString deviceId;
    for (const xmlmerge::Step &step : steps) {
        const QString value = QString::fromStdString(step.value);
        if (type == P_CLIENT_DOC_ALARM_ENABLE && step.element == "Device") {
            deviceId = value;
            device = named(client->getDeviceName(value), value);
        } else if (type == P_CLIENT_DOC_ALARM_ENABLE && step.element == "Channel" && !deviceId.isEmpty()) {
            channel = client->getChannelNameByNo(deviceId, value.toInt() - 1);
        } else if (type == P_CLIENT_DOC_ALARM_LINK && step.element == "AlarmDevice") {
            device = named(client->getChannelDeviceName(value), value);
            channel = named(client->getChannelName(value), value);
        } else if (type == P_CLIENT_DOC_ALARM_LINK && step.key == "cameraId") {
            linked = named(client->getChannelName(value), value);
        } else if (!device.isEmpty() || step.element != "ByType") {
            const QString typeName = alarmTypeText(QString::fromStdString(step.element));
            if (!typeName.isEmpty())
                what = typeName;
        }
    }
    if (!unit.isEmpty()) {
        if (unit.startsWith(QLatin1String("outside ")) && channel.isEmpty() && !device.isEmpty())
            return CInitLanguage::text(LANGKEY("Document.Alarm input %1 of %2")).arg(unit.section(QLatin1Char(' '), 1), device);
        const QString typeName = alarmTypeText(unit);
        if (!typeName.isEmpty())
            what = typeName;
    }
    QString record;
    if (device.isEmpty())
        record = what;
    else if (channel.isEmpty())
        record = what.isEmpty() ? device : CInitLanguage::text(LANGKEY("Document.%1 of %2")).arg(what, device);
    else if (what.isEmpty())
        record = CInitLanguage::text(LANGKEY("Document.Channel %1 of %2")).arg(channel, device);
    else
        record = CInitLanguage::text(LANGKEY("Document.%1 of channel %2 of %3")).arg(what, channel, device);
    // A camera linked to the alarm: named with the alarm it is linked to.
    if (!linked.isEmpty() && !record.isEmpty())
        return CInitLanguage::text(LANGKEY("Document.The linked camera %1 of %2")).arg(linked, record);
    return record;
}

// One alarm document's side of the upload: this program's edits (mine) against the copy read
// here (base), put onto the server's copy by what one operator edits; the records both
// changed named as the pages name them.
template <typename Document>
DocumentUpload::Merged mergeAlarmDocument(Document &mine, Document &base, const QByteArray &serverText,
                                          const RecordName &recordName)
{
    DocumentUpload::Merged out;
    Document theirs;
    if (!serverText.isEmpty()) {
        const int read = theirs.Parse(serverText.constData());
        if (read != 0) {
            out.code = read;
            return out;
        }
    }
    const QByteArray baseText = printWhole(base), myText = printWhole(mine), theirText = printWhole(theirs);
    if (baseText.isEmpty() || myText.isEmpty() || theirText.isEmpty()) {
        out.code = -101;
        return out;
    }
    out.server = theirText;
    if (baseText == theirText) {
        // Nobody else stored it since: it goes as it is here.
        out.keepMine = out.keepTheirs = myText;
        return out;
    }
    const xmlmerge::Result kept =
        xmlmerge::merge(baseText.constData(), myText.constData(), theirText.constData(), alarmMergeRules(), xmlmerge::Side::Mine);
    const xmlmerge::Result given = kept.ok && !kept.conflicts.empty()
        ? xmlmerge::merge(baseText.constData(), myText.constData(), theirText.constData(), alarmMergeRules(), xmlmerge::Side::Theirs)
        : kept;
    if (!kept.ok || !given.ok) {
        out.code = -101;
        return out;
    }
    // The texts put together go through the document, so that what goes up is its own print.
    Document probe;
    if (probe.Parse(kept.text.c_str()) != 0) {
        out.code = -101;
        return out;
    }
    out.keepMine = printWhole(probe);
    Document other;
    if (other.Parse(given.text.c_str()) != 0) {
        out.code = -101;
        return out;
    }
    out.keepTheirs = printWhole(other);
    for (size_t i = 0; i < kept.conflicts.size(); ++i) {
        const std::string &path = kept.conflicts.at(i);
        const QString named = i < kept.conflictSteps.size() ? recordName(kept.conflictSteps.at(i), path) : QString();
        const QString record = !named.isEmpty() ? named : QString::fromStdString(path);
        if (!out.asked.contains(record))
            out.asked << record;
    }
    return out;
}

// The chosen text is the document here now, standing on the server's copy read (theirs). The
// pages edit the document's records in place: they are replaced only where the chosen text is
// another than the document's, and true tells the pages to let the old ones go.
template <typename Document>
bool takeAlarmTexts(Document &mine, Document &base, const QByteArray &chosen, const QByteArray &serverText)
{
    Document result, theirs;
    if (result.Parse(chosen.constData()) != 0 || (!serverText.isEmpty() && theirs.Parse(serverText.constData()) != 0))
        return false;
    base.Copy(&theirs);
    if (printWhole(result) == printWhole(mine))
        return false;
    mine.Copy(&result);
    return true;
}

} // namespace

int CClient::loadAlarmConfigs(bool tellAgain)
{
    static const char *const headings[] = {"AlarmGlobal:\r\n", "AlarmEnable:\r\n", "AlarmLink:\r\n"};
    if (m_alarmDocumentsHeld) {
        // The page's edits wait for Apply: its documents' load waits with them, while live
        // alarms follow what the server holds now.
        qCDebug(lcCore) << "alarm documents held: their load waits";
        m_alarmLoadWaiting = true;
        for (int i = 0; i < 3; ++i) {
            QByteArray text;
            const int type = P_CLIENT_DOC_ALARM_GLOBAL + i;
            const int fetched = fetchServerDocument(type, &text);
            if (fetched >= 0 && takeAlarmDocument(type, fetched == 0 ? QByteArray() : text, true) != 0)
                qCWarning(lcCore).noquote() << headings[i] << "not read";
        }
        return 0;
    }
    int before[3];
    std::copy(m_alarmReadCode, m_alarmReadCode + 3, before);
    for (int i = 0; i < 3; ++i) {
        const int type = P_CLIENT_DOC_ALARM_GLOBAL + i;
        QByteArray text;
        const int fetched = fetchServerDocument(type, &text);
        if (fetched < 0) {
            // A failed fetch says nothing of what the server holds.
            m_alarmDocumentRead[i] = false;
            m_alarmReadCode[i] = fetched;
            qCWarning(lcCore).noquote() << headings[i] << "not fetched:" << fetched;
            continue;
        }
        if (fetched == 0) {
            // None on the server: nothing of the old document stays to be acted on or uploaded.
            takeAlarmDocument(type, QByteArray(), false);
            m_alarmDocumentRead[i] = true;
            m_alarmReadCode[i] = 0;
            qCDebug(lcCore).noquote() << headings[i] << "none on the server";
            continue;
        }
        qCDebug(lcCore).noquote() << headings[i] << text.constData();
        const int read = takeAlarmDocument(type, text, false);
        m_alarmDocumentRead[i] = read == 0;
        m_alarmReadCode[i] = read;
        if (read != 0)
            qCWarning(lcCore).noquote() << headings[i] << "not read:" << read;
    }
    emit alarmCfgUpdated();
    // Told at the read, naming the document: what the program acts on and shows of it is not
    // the server's copy. A failure already told is not told again at each load.
    QStringList failures;
    for (int i = 0; i < 3; ++i)
        if (m_alarmReadCode[i] < 0 && (tellAgain || m_alarmReadCode[i] != before[i]))
            failures << alarmDocumentReadFailure(P_CLIENT_DOC_ALARM_GLOBAL + i);
    if (!failures.isEmpty())
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              failures.join(QLatin1Char('\n')), QMessageBox::Ok);
    return 0;
}

int CClient::uploadAlarmDocument(int type)
{
    if (type < P_CLIENT_DOC_ALARM_GLOBAL || type > P_CLIENT_DOC_ALARM_LINK)
        return -101;
    // What another workstation stored since the read stays: the edits go onto the server's copy.
    DocumentUpload upload(type);
    upload.name = CInitLanguage::text(alarmDocumentNameKey(type));
    upload.measuredBySdk = true;
    const RecordName recordName = [this, type](const std::vector<xmlmerge::Step> &steps, const std::string &path) {
        return alarmRecordName(this, type, steps, path);
    };
    upload.merge = [this, type, &recordName](const QByteArray &theirs) {
        switch (type) {
        case P_CLIENT_DOC_ALARM_GLOBAL: return mergeAlarmDocument(m_alarmGlobal, m_baseAlarmGlobal, theirs, recordName);
        case P_CLIENT_DOC_ALARM_ENABLE: return mergeAlarmDocument(m_alarmEnable, m_baseAlarmEnable, theirs, recordName);
        default: return mergeAlarmDocument(m_alarmLink, m_baseAlarmLink, theirs, recordName);
        }
    };
    // Whether a round replaced the document's records.
    bool merged = false;
    upload.take = [this, type, &merged](const QByteArray &chosen, const QByteArray &theirs) {
        switch (type) {
        case P_CLIENT_DOC_ALARM_GLOBAL: merged = takeAlarmTexts(m_alarmGlobal, m_baseAlarmGlobal, chosen, theirs) || merged; break;
        case P_CLIENT_DOC_ALARM_ENABLE: merged = takeAlarmTexts(m_alarmEnable, m_baseAlarmEnable, chosen, theirs) || merged; break;
        default: merged = takeAlarmTexts(m_alarmLink, m_baseAlarmLink, chosen, theirs) || merged; break;
        }
    };
    // Applied: live alarms follow it from now on.
    upload.stored = [this, type](const QByteArray &) { copyAppliedAlarmDocument(type); };
    const DocumentUpload::Outcome outcome = upload.run();
    // A round that merged replaced the documents' records, whatever the rounds after it did.
    if (merged)
        emit alarmDocumentsMerged();
    // The sound files are this computer's own and go to sound.ini whatever the server did with
    // the document, but not at the operator's Cancel: nothing of that Apply is applied.
    bool soundsApplied = false;
    if (type == P_CLIENT_DOC_ALARM_GLOBAL && outcome != DocumentUpload::HeldBack) {
        soundsApplied = writeAlarmSounds();
    }
    switch (outcome) {
    case DocumentUpload::Stored:
    case DocumentUpload::Failed:
        return upload.code();
    case DocumentUpload::Unchanged:
        // A sound file edited here went into use: that Apply did something, told as a store is.
        return soundsApplied ? 0 : kUploadUnchanged;
    case DocumentUpload::NotRead:
        // Not put onto the server's copy: nothing goes over it.
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              documentNotReadText(alarmDocumentNameKey(type), upload.code()), QMessageBox::Ok);
        return kUploadNotMerged;
    default:
        return kUploadHeldBack;
    }
}

bool CClient::writeAlarmSounds()
{
    const QString dir = appPath();
    // A type whose path another program on the folder (or a hand edit) changed too since the
    // file's read is asked about, and again where the file holds another path since the answer.
    QList<int> theirs;
    QMap<int, QString> answered;
    for (;;) {
        const QMap<int, QString> now = LocalSettings::readAlarmSounds(dir);
        QList<int> asked;
        for (int type : LocalSettings::alarmSoundsChangedBoth(m_alarmSounds, m_appliedAlarmSounds, now))
            if (!answered.contains(type) || !LocalSettings::samePath(answered.value(type), now.value(type)))
                asked << type;
        if (asked.isEmpty())
            break;
        for (int type : qAsConst(asked)) {
            const int answer = ModalSeam::messageBox(
                QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")),
                CInitLanguage::text(LANGKEY("Alarm.Sound file changed by another program too"))
                    .arg(alarmSoundTypeText(type), now.value(type), m_alarmSounds.value(type)),
                QMessageBox::Yes | QMessageBox::No, nullptr, QMessageBox::No);
            theirs.removeAll(type);
            if (answer != QMessageBox::Yes)
                theirs << type;
            answered.insert(type, now.value(type));
        }
        // Read again: the other program may have written while the question stood.
    }
    const QMap<int, QString> held = m_appliedAlarmSounds;
    if (!LocalSettings::writeAlarmSounds(dir, m_alarmSounds, &held, theirs)) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              SavedFile::failureText(LocalSettings::soundIniPath(dir)), QMessageBox::Ok);
        return false;
    }
    // A type not changed here, or left to the other program at the question, takes the path the
    // file holds now: the page shows it and live alarms play it.
    const QMap<int, QString> now = LocalSettings::readAlarmSounds(dir);
    bool wroteMine = false;
    for (auto it = m_alarmSounds.begin(); it != m_alarmSounds.end(); ++it) {
        const bool mine = !theirs.contains(it.key())
                          && !(held.contains(it.key()) && LocalSettings::samePath(held.value(it.key()), it.value()));
        wroteMine = wroteMine || mine;
        if (!mine && !now.value(it.key()).isEmpty())
            it.value() = now.value(it.key());
    }
    m_appliedAlarmSounds = m_alarmSounds;
    return wroteMine;
}

int CClient::uploadAlarmConfig(int type, bool showSuccess)
{
    if (!alarmDocumentRead(type)) {
        // The sound files are this computer's own: they are kept even while the server's copy
        // of AlarmGlobal stays where it is.
        if (type == P_CLIENT_DOC_ALARM_GLOBAL)
            writeAlarmSounds();
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(alarmDocumentNotReadKey(type)), QMessageBox::Ok);
        return 0;
    }
    const int result = uploadAlarmDocument(type);
    if (result == kUploadHeldBack || result == kUploadNotMerged)
        return 0;
    if (result < 0) {
        ModalSeam::messageBox(QMessageBox::Critical, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Upload Failed!")) + QStringLiteral("error:%1").arg(result), QMessageBox::Ok);
        return 0;
    }
    // The server held it already: nothing went up, and nothing is told of it, as when Apply
    // finds no edit to send.
    if (result == kUploadUnchanged)
        return 2;
    if (showSuccess)
        ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text(LANGKEY("System.Prompt")), CInitLanguage::text(LANGKEY("Tip.Upload successfully!")),
                              QMessageBox::Ok | QMessageBox::Cancel);
    return 1;
}

int CClient::uploadAllAlarmConfigs()
{
    // Any one failure fails the whole upload. A document whose server copy was not read whole
    // stays here.
    bool failed = false;
    bool kept = false; // told at the document
    bool sent = false;
    QStringList held;
    for (int type = P_CLIENT_DOC_ALARM_GLOBAL; type <= P_CLIENT_DOC_ALARM_LINK; ++type) {
        if (!alarmDocumentRead(type)) {
            held << CInitLanguage::text(alarmDocumentNotReadKey(type));
            if (type == P_CLIENT_DOC_ALARM_GLOBAL)
                writeAlarmSounds();
        } else {
            const int result = uploadAlarmDocument(type);
            if (result == kUploadHeldBack || result == kUploadNotMerged)
                kept = true;
            else if (result < 0)
                failed = true;
            else if (result != kUploadUnchanged)
                sent = true;
        }
    }
    if (!held.isEmpty())
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              held.join(QLatin1Char('\n')), QMessageBox::Ok);
    if (failed)
        ModalSeam::messageBox(QMessageBox::Critical, CInitLanguage::text(LANGKEY("System.Prompt")), CInitLanguage::text(LANGKEY("Tip.Upload Failed!")),
                              QMessageBox::Ok);
    if (failed || kept || !held.isEmpty())
        return 0;
    if (!sent)
        return 2;
    ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text(LANGKEY("System.Prompt")), CInitLanguage::text(LANGKEY("Tip.Upload successfully!")),
                          QMessageBox::Ok | QMessageBox::Cancel);
    return 1;
}

AlarmLinkItem *CClient::getAlarmDeviceLink(const QString &id, int alarmType)
{
    if (id.isNull())
        return nullptr;
    const AlarmLinkDevice *device = m_appliedAlarmLink.FindDevice(id.toLocal8Bit().constData());
    return device ? device->FindItem(uint8_t(alarmType)) : nullptr;
}

QStringList CClient::composeAlarmEmail(const QString &text, CDevice *device, const QString &channelId, int type)
{
    Q_UNUSED(type);
    if (!m_localSettings.AlarmEmail || !device)
        return {};
    CChannel *node = device->findChannel(channelId);
    if (!node)
        return {};
    // The device's text fields are terminated copies of the organisation document.
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    const QStringList lines{
        QStringLiteral("DeviceType: ") + codec->toUnicode(device->type()),
        QStringLiteral("IP: ") + codec->toUnicode(device->address()),
        QStringLiteral("DeviceID: ") + device->id(),
        QStringLiteral("DeviceName: ") + device->name(),
        QStringLiteral("ChannelNo: ") + QString::number(node->number() + 1),
        QStringLiteral("ChannelID: ") + node->id(),
        QStringLiteral("Time: ") + platform::clock()->now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
        QStringLiteral("Type: ") + text,
    };
    qCDebug(lcCore) << "alarm e-mail" << lines;
    return lines;
}

void CClient::loadMonitorProject()
{
    QByteArray text;
    const int before = m_monitorReadCode;
    const int fetched = fetchServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, &text);
    if (fetched > 0) {
        // A text not read whole leaves the scheme as it was (Parse takes none of it), and the
        // scheme is not uploaded over the server's whole one until a later fetch reads it whole.
        const int read = m_monitorScheme.Parse(text.constData());
        m_monitorSchemeRead = read == 0;
        m_monitorReadCode = read;
        if (m_monitorSchemeRead)
            m_baseMonitorText = text;
        else
            qCWarning(lcCore) << "MonitorScheme document not read whole:" << read;
    } else {
        // None on the server: nothing an upload could replace, and no task of an earlier fetch
        // stays. A failed fetch says nothing of what the server holds.
        m_monitorSchemeRead = fetched == 0;
        m_monitorReadCode = fetched;
        if (fetched == 0) {
            m_monitorScheme.ClearTasks();
            m_monitorScheme.ClearProjects();
            m_baseMonitorText.clear();
        }
    }
    rebuildTourPlanActions();
    // Parse takes a text whole or none of it; a failed fetch changes nothing either.
    if (m_monitorSchemeRead) {
        endRunningTaskGone(this);
        emit monitorSchemeLoaded();
    }
    // Told at the read, as the alarm documents are: the tasks shown are not the server's, and
    // they are not uploaded over it.
    if (m_monitorReadCode < 0 && m_monitorReadCode != before)
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              documentNotReadText(LANGKEY("Document.Tour tasks"), m_monitorReadCode), QMessageBox::Ok);
}

int CClient::readServerMonitorScheme(XMLMonitorScheme *into)
{
    QByteArray text;
    const int fetched = fetchServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, &text);
    return readMonitorSchemeText(fetched, text, into);
}

int CClient::readMonitorSchemeText(int fetched, const QByteArray &text, XMLMonitorScheme *into)
{
    XMLMonitorScheme read;
    const int code = fetched < 0 ? fetched : read.Parse(text.isEmpty() ? read.Print().constData() : text.constData());
    // The server's document as it is now, read whole or not: an upload goes onto it or not at all.
    m_monitorSchemeRead = code == 0;
    m_monitorReadCode = code;
    if (code != 0) {
        qCWarning(lcCore) << "MonitorScheme document not read again before the upload:" << code;
        return code;
    }
    return into ? into->Parse(read.Print().constData()) : 0;
}

void CClient::monitorSchemeStored(const QByteArray &text)
{
    // What runs follows what the server holds now, and the next save's merge starts from it.
    if (m_monitorScheme.Parse(text.constData()) != 0)
        qCWarning(lcCore) << "the uploaded MonitorScheme was not taken as the one that runs";
    else
        m_baseMonitorText = text;
    rebuildTourPlanActions();
    endRunningTaskGone(this);
}

QString CClient::tourUnitName(const QString &task, const std::vector<xmlmerge::Step> &steps) const
{
    QString window, channel;
    for (const xmlmerge::Step &step : steps) {
        if (step.element == "Window")
            window = QString::fromStdString(step.value);
        else if (step.element == "Channel")
            channel = QString::fromStdString(step.value);
    }
    if (!channel.isEmpty()) {
        const QString name = getChannelName(channel);
        return CInitLanguage::text(LANGKEY("Tip.Tour task %1, window %2, channel %3"))
            .arg(task, window, name.isEmpty() ? channel : name);
    }
    if (!window.isEmpty())
        return CInitLanguage::text(LANGKEY("Tip.Tour task %1, window %2")).arg(task, window);
    return task;
}

namespace {

// saveMonitorProject's side of the upload: this program's scheme (mine) against the one read or
// stored last (base), put task by task onto the server's scheme as it reads now (serverText,
// empty for none); the units both changed named as the Tour page names them. The projects and
// the on-screen text, which no screen edits, stay as the server holds them.
DocumentUpload::Merged mergeMonitorScheme(CClient *client, const QByteArray &baseText, const QByteArray &mineText,
                                          const QByteArray &serverText)
{
    DocumentUpload::Merged out;
    XMLMonitorScheme base, mine, theirs;
    // The server's scheme as it reads now: a text not read whole is not uploaded over.
    const int read = client->readMonitorSchemeText(serverText.isEmpty() ? 0 : 1, serverText, &theirs);
    if (read != 0) {
        out.code = read;
        return out;
    }
    if ((!baseText.isEmpty() && base.Parse(baseText.constData()) != 0) || mine.Parse(mineText.constData()) != 0) {
        out.code = -101;
        return out;
    }
    if (!serverText.isEmpty())
        out.server = theirs.Print();
    if (base.Print() == theirs.Print()) {
        // Nobody else stored it since: it goes as it is here.
        out.keepMine = out.keepTheirs = mine.Print();
        return out;
    }
    // The tasks by what they hold, whatever their ids.
    const auto printed = [](const MonitorTask *task) {
        XMLMonitorScheme one;
        one.PushTask(task->Clone());
        return one.Print();
    };
    // A task both changed: merged as the Tour page merges one (each value a unit, a window by its
    // number, a channel by its id), with the units both changed named; empty where the merge
    // does not give one task (the task is then one unit).
    const auto mergeTask = [client](const QByteArray &was, const QByteArray &here, const QByteArray &there,
                               xmlmerge::Side side, QStringList *units, const char *name) {
        const xmlmerge::Result merged = xmlmerge::merge(was.constData(), here.constData(), there.constData(),
                                                        XMLMonitorScheme::TaskMergeRules(), side);
        XMLMonitorScheme probe;
        if (!merged.ok || probe.Parse(merged.text.c_str()) != 0 || probe.TaskCount() != 1)
            return QByteArray();
        if (units)
            for (const auto &steps : merged.conflictSteps)
                *units << client->tourUnitName(deviceText(name), steps);
        return probe.Print();
    };
    QStringList asked;
    const auto build = [&](xmlmerge::Side side) {
        const bool mineKept = side == xmlmerge::Side::Mine;
        QStringList *units = mineKept ? &asked : nullptr;
        const auto ask = [units](const char *name) {
            if (units)
                *units << deviceText(name);
        };
        XMLMonitorScheme onto;
        if (onto.Parse(theirs.Print().constData()) != 0)
            return QByteArray();
        QList<const MonitorTask *> added;
        for (int i = 0; i < mine.TaskCount(); ++i) {
            const MonitorTask *task = mine.TaskAt(i);
            const MonitorTask *was = base.FindTaskById(task->Id());
            if (!was) {
                added << task;
                continue;
            }
            const QByteArray here = printed(task), read = printed(was);
            if (here == read)
                continue; // not changed here: as the server holds it
            MonitorTask *held = onto.FindTaskById(task->Id());
            if (!held) {
                // Removed there, changed here.
                ask(task->Name());
                if (mineKept) {
                    MonitorTask *back = task->Clone();
                    onto.PushTask(back);
                    back->SetId(task->Id());
                }
                continue;
            }
            const QByteArray there = printed(held);
            QByteArray sent = here;
            if (there != read) {
                sent = mergeTask(read, here, there, side, units, task->Name());
                if (sent.isEmpty()) {
                    ask(task->Name());
                    if (!mineKept)
                        continue;
                    sent = here;
                }
            }
            XMLMonitorScheme holder;
            if (holder.Parse(sent.constData()) != 0 || holder.TaskCount() != 1)
                return QByteArray();
            const int id = held->Id();
            held->CopyFrom(holder.TaskAt(0));
            held->SetId(id);
        }
        // Removed here: gone from the server's too, unless changed there since.
        for (int i = 0; i < base.TaskCount(); ++i) {
            const MonitorTask *was = base.TaskAt(i);
            if (mine.FindTaskById(was->Id()))
                continue;
            const MonitorTask *held = onto.FindTaskById(was->Id());
            if (!held)
                continue;
            if (printed(held) != printed(was)) {
                ask(held->Name());
                if (!mineKept)
                    continue;
            }
            onto.RemoveTaskById(was->Id());
        }
        // New here: under its own id where the server's holds none, else under a free one; one
        // the server holds as it is here under its id already goes once.
        for (const MonitorTask *task : qAsConst(added)) {
            const MonitorTask *held = onto.FindTaskById(task->Id());
            if (held && printed(held) == printed(task))
                continue;
            const bool free = !held;
            MonitorTask *copy = task->Clone();
            onto.PushTask(copy);
            if (free)
                copy->SetId(task->Id());
        }
        return onto.Print();
    };
    out.keepMine = build(xmlmerge::Side::Mine);
    out.keepTheirs = asked.isEmpty() ? out.keepMine : build(xmlmerge::Side::Theirs);
    asked.removeDuplicates();
    out.asked = asked;
    if (out.keepMine.isEmpty() || out.keepTheirs.isEmpty() || out.keepMine.size() >= XMLMonitorScheme::UploadBufferSize
        || out.keepTheirs.size() >= XMLMonitorScheme::UploadBufferSize)
        out.code = -1;
    return out;
}

} // namespace

int CClient::saveMonitorProject()
{
    return saveMonitorProject(&m_monitorScheme);
}

int CClient::saveMonitorProject(XMLMonitorScheme *edited)
{
    if (!m_monitorSchemeRead) {
        qCWarning(lcCore) << "MonitorScheme not uploaded: the server's document was not read whole";
        return -1;
    }
    if (!edited)
        return -1;
    // This program's scheme (mine) against the one read or stored last (base), put onto the
    // server's as it reads now; after an answer, the next round starts from what was chosen on
    // the copy read then.
    QByteArray mine = edited->Print(), base = m_baseMonitorText;
    if (mine.size() >= XMLMonitorScheme::UploadBufferSize)
        return -1;
    DocumentUpload upload(P_CLIENT_DOC_MONITOR_SCHEME);
    upload.name = CInitLanguage::text(LANGKEY("Document.Tour tasks"));
    // Enter keeps what another client stored, as on the Tour page.
    upload.defaultAnswer = QMessageBox::No;
    upload.merge = [this, &mine, &base](const QByteArray &theirs) { return mergeMonitorScheme(this, base, mine, theirs); };
    upload.take = [&mine, &base](const QByteArray &chosen, const QByteArray &theirs) {
        mine = chosen;
        base = theirs;
    };
    upload.stored = [this](const QByteArray &text) { monitorSchemeStored(text); };
    switch (upload.run()) {
    case DocumentUpload::Stored:
    case DocumentUpload::Failed:
        return upload.code();
    case DocumentUpload::Unchanged:
        return 0;
    case DocumentUpload::NotRead:
        return upload.code() < 0 ? upload.code() : -1;
    default:
        return -1;
    }
}


int CClient::loadDecoderPreProgram()
{
    // Told apart: the server holds none (0), the fetch failed (negative), a document.
    m_preProgramRead = false;
    QByteArray buffer;
    const int fetched = fetchServerDocument(P_CLIENT_DOC_PRE_PROGRAM, &buffer);
    if (fetched < 0) {
        qCWarning(lcCore) << "pre-programs not fetched:" << fetched;
        return fetched;
    }
    if (fetched == 0) {
        // None on the server: no program of an earlier fetch stays.
        m_preProgramManager.Clear();
        m_preProgramRead = true;
        m_basePreProgramText = printWhole(m_preProgramManager);
        return 0;
    }
    // The server's programs replace the ones held: a program it no longer holds goes too. Text
    // that is no XML at all changes nothing.
    CXmlDecoderPreProgramManager probe;
    if (probe.Parse(buffer.constData()) == -102) {
        qCWarning(lcCore) << "pre-programs not read:" << -102;
        return -102;
    }
    m_preProgramManager.Clear();
    const int read = m_preProgramManager.Parse(buffer.constData());
    m_preProgramRead = read == 0;
    m_basePreProgramText = m_preProgramRead ? printWhole(m_preProgramManager) : QByteArray();
    if (!m_preProgramRead)
        qCWarning(lcCore) << "pre-programs read part way:" << read;
    return read;
}

namespace {

const int32_t kNoSchemeInUse = INT32_MIN;

// The scheme in use: the first one marked so.
int32_t schemeInUse(const CXmlDecoderPreProgramManager &programs)
{
    for (const DecoderPreProgram *program : programs.Programs())
        if (program->used)
            return program->id;
    return kNoSchemeInUse;
}

// The print with no scheme marked in use: which one is, is one value of the whole document,
// merged apart from the schemes it is written on.
QByteArray printedWithoutUse(const QByteArray &text)
{
    CXmlDecoderPreProgramManager programs;
    if (programs.Parse(text.constData()) != 0)
        return QByteArray();
    for (DecoderPreProgram *program : programs.Programs()) {
        program->used = false;
        program->usedText.clear();
    }
    return printWhole(programs);
}

// The merged text with the one scheme in use marked, each mark written as the server's copy
// (else this program's) spells it.
QByteArray printedWithUse(const std::string &text, int32_t inUse, CXmlDecoderPreProgramManager &theirs,
                          CXmlDecoderPreProgramManager &mine)
{
    CXmlDecoderPreProgramManager programs;
    if (programs.Parse(text.c_str()) != 0)
        return QByteArray();
    for (DecoderPreProgram *program : programs.Programs()) {
        program->used = program->id == inUse;
        const DecoderPreProgram *spelt = theirs.FindById(program->id);
        if (!spelt)
            spelt = mine.FindById(program->id);
        program->usedText = spelt ? spelt->usedText : QByteArray();
        program->usedRead = spelt && spelt->usedRead;
    }
    return printWhole(programs);
}

} // namespace

int CClient::saveDecoderPreProgram(int)
{
    QByteArray buffer(kUploadBufferSize, '\0');
    int printed = 0;
    const int result = m_preProgramManager.Serialize(buffer.data(), buffer.size(), &printed);
    const auto tellTooLarge = [] {
        ModalSeam::messageBox(QMessageBox::Critical, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Alarm scheme is too large to serialize!")), QMessageBox::Ok);
    };
    if (result < 0) {
        tellTooLarge();
        return result;
    }
    if (!m_preProgramRead) {
        qCWarning(lcCore) << "pre-programs not uploaded: the server's document was not read whole";
        return PreProgramNotRead;
    }
    const int kTooLarge = -1000004;
    DocumentUpload upload(P_CLIENT_DOC_PRE_PROGRAM);
    upload.name = CInitLanguage::text(LANGKEY("Document.TV wall schemes"));
    // The server's copy as the merge took it (ids and counter put right): the base of the next round.
    QByteArray mergedOnto;
    upload.merge = [this, &mergedOnto, kTooLarge](const QByteArray &serverText) {
        DocumentUpload::Merged out;
        CXmlDecoderPreProgramManager theirs;
        if (!serverText.isEmpty() && theirs.Parse(serverText.constData()) != 0) {
            out.code = PreProgramNotRead;
            return out;
        }
        QByteArray theirText = printWhole(theirs);
        // As the server holds it, before the counters are put right: what would go is compared
        // with it.
        if (!serverText.isEmpty())
            out.server = theirText;
        if (!m_basePreProgramText.isEmpty() && theirText != m_basePreProgramText) {
            // Both counters may have given one id since the read: a scheme added here under an id
            // the server's copy gives another scheme moves to an id neither holds, and the
            // counters agree.
            CXmlDecoderPreProgramManager base;
            if (base.Parse(m_basePreProgramText.constData()) == 0) {
                int32_t next = std::max(m_preProgramManager.NextId(), theirs.NextId());
                for (const DecoderPreProgram *program : m_preProgramManager.Programs()) {
                    if (base.FindById(program->id) || !theirs.FindById(program->id))
                        continue;
                    while (theirs.FindById(next) || m_preProgramManager.FindById(next))
                        ++next;
                    const int32_t from = program->id;
                    qCInfo(lcCore) << "pre-program" << from << "added here moves to" << next;
                    if (m_preProgramManager.Renumber(from, next))
                        emit preProgramRenumbered(from, next);
                    ++next;
                }
                next = std::max(next, std::max(m_preProgramManager.NextId(), theirs.NextId()));
                m_preProgramManager.RaiseNextId(next);
                theirs.RaiseNextId(next);
                theirText = printWhole(theirs);
            }
        }
        mergedOnto = theirText;
        const QByteArray myText = printWhole(m_preProgramManager);
        if (m_basePreProgramText.isEmpty() || theirText.isEmpty() || myText.isEmpty()) {
            out.code = PreProgramNotRead;
            return out;
        }
        if (theirText == m_basePreProgramText) {
            // Nobody else stored it since: it goes as it is here.
            out.keepMine = out.keepTheirs = myText;
        } else {
            // A scheme is told by its name, a placed decoder by the decoder's name and the scheme's.
            const auto schemeName = [this, &theirs](int32_t value) {
                const DecoderPreProgram *program = m_preProgramManager.FindById(value);
                if (!program)
                    program = theirs.FindById(value);
                return program && !program->name.isEmpty() ? program->name : QString::number(value);
            };
            // An entry placed by its decoder's id and address: named by that entry, here or there.
            const auto placedEntry = [this, &theirs](int32_t scheme, const QString &id, int place) -> const PreProgramWnd * {
                for (DecoderPreProgram *program : {m_preProgramManager.FindById(scheme), theirs.FindById(scheme)}) {
                    int seen = 0;
                    for (const PreProgramWnd *w : program ? program->windows : QList<PreProgramWnd *>())
                        if (w && w->devID == id && seen++ == place)
                            return w;
                }
                return nullptr;
            };
            const auto recordName = [this, &schemeName, &placedEntry](const std::vector<xmlmerge::Step> &steps) {
                if (steps.empty() || steps.front().element != "PROGRAM" || steps.front().key != "id")
                    return QString();
                const int32_t schemeId = QByteArray::fromStdString(steps.front().value).toInt();
                const QString scheme = schemeName(schemeId);
                if (steps.size() == 1)
                    return CInitLanguage::text(LANGKEY("Document.Scheme %1")).arg(scheme);
                const xmlmerge::Step &placed = steps.at(1);
                if (placed.element != "WND" || placed.key != "devID")
                    return QString();
                const QString id = QString::fromStdString(placed.value);
                const PreProgramWnd *entry = placedEntry(schemeId, id, placed.place);
                const QString decoder = entry ? placedDecoderName(*entry) : getDeviceName(id);
                if (placed.place > 0)
                    return CInitLanguage::text(LANGKEY("Document.Decoder %1, placed again (%3), in scheme %2"))
                        .arg(decoder, scheme, QString::number(placed.place + 1));
                return CInitLanguage::text(LANGKEY("Document.Decoder %1 in scheme %2")).arg(decoder, scheme);
            };
            CXmlDecoderPreProgramManager base;
            if (base.Parse(m_basePreProgramText.constData()) != 0) {
                out.code = PreProgramNotRead;
                return out;
            }
            // A placed decoder is its scheme's record by its id: one removed and another placed
            // here do not take the place of a third that another workstation moved.
            xmlmerge::Rules rules;
            rules.keys = {"id", "devID"};
            const QByteArray b = printedWithoutUse(m_basePreProgramText), m = printedWithoutUse(myText),
                             t = printedWithoutUse(theirText);
            const xmlmerge::Result kept = xmlmerge::merge(b.constData(), m.constData(), t.constData(), rules, xmlmerge::Side::Mine);
            const xmlmerge::Result given = kept.ok && !kept.conflicts.empty()
                ? xmlmerge::merge(b.constData(), m.constData(), t.constData(), rules, xmlmerge::Side::Theirs)
                : kept;
            if (b.isEmpty() || m.isEmpty() || t.isEmpty() || !kept.ok || !given.ok) {
                out.code = PreProgramNotRead;
                return out;
            }
            for (size_t i = 0; i < kept.conflicts.size(); ++i) {
                const QString named = i < kept.conflictSteps.size() ? recordName(kept.conflictSteps.at(i)) : QString();
                const QString record = !named.isEmpty() ? named
                    : kept.conflicts.at(i).empty()    ? CInitLanguage::text(LANGKEY("Document.TV wall schemes"))
                                                      : QString::fromStdString(kept.conflicts.at(i));
                if (!out.asked.contains(record))
                    out.asked << record;
            }
            // The scheme in use: the one a side chose since the read; asked where both chose
            // another.
            // The scheme in use deleted here chose no other: whether it stays (in use) is the
            // merge of the scheme itself.
            const int32_t usedBase = schemeInUse(base), usedTheirs = schemeInUse(theirs);
            int32_t usedMine = schemeInUse(m_preProgramManager);
            if (usedMine == kNoSchemeInUse && !m_preProgramManager.FindById(usedBase))
                usedMine = usedBase;
            int32_t keepMineUse = usedTheirs, keepTheirsUse = usedTheirs;
            if (usedMine != usedTheirs && usedMine != usedBase) {
                keepMineUse = usedMine;
                if (usedTheirs != usedBase) {
                    const auto shown = [&schemeName](int32_t id) {
                        return id == kNoSchemeInUse ? CInitLanguage::text(LANGKEY("Document.none")) : schemeName(id);
                    };
                    out.asked << CInitLanguage::text(LANGKEY("Document.The scheme in use (%1 here, %2 there)"))
                                     .arg(shown(usedMine), shown(usedTheirs));
                } else {
                    keepTheirsUse = usedMine;
                }
            }
            out.keepMine = printedWithUse(kept.text, keepMineUse, theirs, m_preProgramManager);
            out.keepTheirs = printedWithUse(given.text, keepTheirsUse, theirs, m_preProgramManager);
            if (out.keepMine.isEmpty() || out.keepTheirs.isEmpty()) {
                out.code = PreProgramNotRead;
                return out;
            }
        }
        if (out.keepMine.size() >= kUploadBufferSize || out.keepTheirs.size() >= kUploadBufferSize)
            out.code = kTooLarge;
        return out;
    };
    upload.take = [this, &mergedOnto](const QByteArray &chosen, const QByteArray &) {
        if (chosen != printWhole(m_preProgramManager)) {
            // The records are new objects: the page lets the old ones go and shows them again.
            emit preProgramsAboutToMerge();
            m_preProgramManager.Clear();
            m_preProgramManager.Parse(chosen.constData());
            emit preProgramsMerged();
        }
        m_basePreProgramText = mergedOnto;
    };
    // Stored: the next edits are put onto what the server holds now.
    upload.stored = [this](const QByteArray &text) { m_basePreProgramText = text; };
    switch (upload.run()) {
    case DocumentUpload::Stored:
    case DocumentUpload::Failed:
        return upload.code();
    case DocumentUpload::Unchanged:
        return PreProgramUnchanged;
    case DocumentUpload::NotRead:
        if (upload.code() == kTooLarge) {
            tellTooLarge();
            return -102;
        }
        qCWarning(lcCore) << "pre-programs not put onto the server's copy:" << upload.code();
        return PreProgramNotRead;
    default:
        return PreProgramHeldBack;
    }
}

int CClient::loadEmapDocument()
{
    QByteArray text;
    const int fetched = fetchServerDocument(P_CLIENT_DOC_EMAP, &text);
    if (fetched < 0) {
        // The map shows what it held.
        tellEmapNotFetched(fetched);
        return 0;
    }
    if (text.isEmpty())
        return 0;
    m_emapRefusalTold = false;
    emit updateEMap(text.data());
    return 1;
}

int CClient::updateEmapInfo()
{
    return P_Client_UpdateEmapInfo();
}

void CClient::refetchEmap()
{
    const int requested = updateEmapInfo();
    if (requested < 0)
        tellEmapNotFetched(requested);
}

void CClient::tellEmapNotFetched(int code)
{
    // The server may say again and again that the map changed: told once until a fetch goes through.
    if (m_emapRefusalTold)
        return;
    m_emapRefusalTold = true;
    FancyMessageBox::showMessage(QStringLiteral("%1 (%2)").arg(CInitLanguage::text(LANGKEY("Tip.Map document not fetched")),
                                                              QString::number(code)));
}

int CClient::uploadEmapDocument()
{
    // Nothing is serialised into the buffer; zeroed, it sends an empty text.
    const QByteArray buffer(kUploadBufferSize, '\0');
    return P_Client_SetServerDocument(P_CLIENT_DOC_EMAP, buffer.constData(), 0);
}

void CClient::rebuildTourPlanActions()
{
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    if (!codec)
        return;
    QList<QAction *> actions = m_tourPlanActions->actions();
    auto addAction = [this](const QString &text, int index) {
        auto *action = new QAction(text, this);
        action->setCheckable(true);
        m_tourPlanActions->addAction(action);
        m_tourPlanMapper->setMapping(action, index);
        connect(action, SIGNAL(triggered()), m_tourPlanMapper, SLOT(map()));
        return action;
    };
    if (actions.size() < 3) {
        for (int i = actions.size(); i < 3; ++i)
            addAction(fixedTourText(i), i);
    } else {
        for (int i = 0; i < 3; ++i)
            actions.at(i)->setText(fixedTourText(i));
    }
    actions = m_tourPlanActions->actions();

    int index = 3;
    for (const MonitorTask *task = m_monitorScheme.FirstTask(); task; task = m_monitorScheme.NextTask(), ++index) {
        const QString name = codec->toUnicode(task->Name());
        // The task's name as written: an "&" in it is no shortcut that would start the task.
        const QString shown = QString(name).replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *entry = index < actions.size() ? actions.at(index) : addAction(shown, index);
        entry->setText(shown);
        // The entry starts the task it names, wherever the scheme holds it by then.
        entry->setData(task->Id());
    }
    actions = m_tourPlanActions->actions();
    for (int i = actions.size() - 1; i >= index; --i) {
        QAction *action = actions.at(i);
        m_tourPlanActions->removeAction(action);
        m_tourPlanMapper->removeMappings(action);
        delete action;
    }
    // A running task that the scheme now holds under another name (renamed and uploaded) runs
    // under that name: the task is the one of its id, whatever another task is called now.
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    if (reg->m_planState == 1)
        if (const MonitorTask *running = m_monitorScheme.FindTaskById(reg->m_planTaskId))
            reg->m_planTaskName = codec->toUnicode(running->Name());
    checkRunningTaskEntry();
}
