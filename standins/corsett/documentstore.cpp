// Server documents that the program uploads, and passwords the users change, kept in the user's
// data folder: the demo server of every program of the machine reads and writes them there, as
// the programs of several operators share one server. The shipped data folder is never written.
//
// Each kept file is written whole (a file beside it, renamed) under the folder's write lock, and
// "changes.json" gives it a new mark; a program reads a kept file again when its mark is not the
// one it read last (under the read lock, so a file and its mark agree).
#include "engine.h"

#include "filelock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

Q_DECLARE_LOGGING_CATEGORY(lcCorsett)

namespace corsett {

QString Engine::documentStoreDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/corsett-demo/documents");
}

namespace {

const QString kPasswords = QStringLiteral("passwords");

QString storedDocumentPath(int type)
{
    return Engine::documentStoreDir() + QStringLiteral("/document-%1.xml").arg(type);
}

// The passwords users changed, by user name: {"admin": "..."}.
QString storedPasswordsPath()
{
    return Engine::documentStoreDir() + QStringLiteral("/passwords.json");
}

// A device's block of per-channel records (a decoder's digital channels): its mark's name, and
// the file beside the documents ("records-12-<the device id's UTF-8 in hex>.bin").
const QString kRecordsPrefix = QStringLiteral("records-");

QString recordBlockName(int command, const QString &deviceId)
{
    return kRecordsPrefix + QString::number(command) + QLatin1Char('-')
           + QString::fromLatin1(deviceId.toUtf8().toHex());
}

QString recordBlockPath(const QString &name)
{
    return Engine::documentStoreDir() + QLatin1Char('/') + name + QStringLiteral(".bin");
}

// The command and device of a block's name; false for another name.
bool parseRecordBlockName(const QString &name, int *command, QString *deviceId)
{
    if (!name.startsWith(kRecordsPrefix))
        return false;
    const int dash = name.indexOf(QLatin1Char('-'), kRecordsPrefix.size());
    bool ok = false;
    *command = name.mid(kRecordsPrefix.size(), dash - kRecordsPrefix.size()).toInt(&ok);
    *deviceId = QString::fromUtf8(QByteArray::fromHex(name.mid(dash + 1).toLatin1()));
    return ok && dash > 0 && !deviceId->isEmpty();
}

// A kept block holds whole records of 64 channels or more; anything else was cut or is not ours.
bool wholeRecordBlock(const QByteArray &block, int recordSize)
{
    return recordSize > 0 && block.size() >= 64 * recordSize && block.size() % recordSize == 0;
}

// The mark of each kept file, by document type or "passwords": a new one at every write.
QString marksPath()
{
    return Engine::documentStoreDir() + QStringLiteral("/changes.json");
}

QByteArray readAllOf(const QString &path, bool *exists = nullptr)
{
    QFile f(path);
    const bool open = f.open(QIODevice::ReadOnly);
    if (exists)
        *exists = open;
    return open ? f.readAll() : QByteArray();
}

QJsonObject readMarks()
{
    return QJsonDocument::fromJson(readAllOf(marksPath())).object();
}

bool writeWhole(const QString &path, const QByteArray &text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        qCWarning(lcCorsett) << "Corsett: cannot keep" << path << f.errorString();
        return false;
    }
    return true;
}

// New marks for the files named; the marks of the others stay. false when not written.
bool markChanged(const QStringList &names, QJsonObject *marks)
{
    *marks = readMarks();
    for (const QString &name : names)
        marks->insert(name, QUuid::createUuid().toString());
    return writeWhole(marksPath(), QJsonDocument(*marks).toJson(QJsonDocument::Compact));
}

// The store's folder, locked: the lock is shared by every program of this user.
class StoreLock
{
public:
    explicit StoreLock(platform::FileLock::Mode mode)
    {
        const QString dir = Engine::documentStoreDir();
        // A folder that is not there holds nothing to read.
        if (mode == platform::FileLock::Write && !QDir().mkpath(dir)) {
            qCWarning(lcCorsett) << "Corsett: cannot create" << dir;
            return;
        }
        if (!QDir(dir).exists())
            return;
        m_lock.reset(new platform::FileLock(dir, QStringLiteral("store.lock")));
        m_locked = m_lock->lock(mode);
        if (!m_locked)
            qCWarning(lcCorsett) << "Corsett: cannot lock" << dir;
    }
    bool locked() const { return m_locked; }

private:
    std::unique_ptr<platform::FileLock> m_lock;
    bool m_locked = false;
};

} // namespace

bool Engine::storeDocument(int type, const QByteArray &text)
{
    StoreLock lock(platform::FileLock::Write);
    QJsonObject marks;
    // The mark first: a document not written is then only read again as it was.
    if (!lock.locked() || !markChanged({QString::number(type)}, &marks)
        || !writeWhole(storedDocumentPath(type), text))
        return false;
    m_storeSeen.insert(QString::number(type), marks.value(QString::number(type)).toString());
    return true;
}

void Engine::readStoreChanges()
{
    StoreLock lock(platform::FileLock::Read);
    const QJsonObject marks = readMarks();
    for (int type = P_CLIENT_DOC_MONITOR_SCHEME; type <= P_CLIENT_DOC_PRE_PROGRAM; ++type) {
        const QString name = QString::number(type);
        const QString mark = marks.value(name).toString();
        const auto seen = m_storeSeen.constFind(name);
        if (seen != m_storeSeen.constEnd() && seen.value() == mark)
            continue;
        bool kept = false;
        const QByteArray text = readAllOf(storedDocumentPath(type), &kept);
        // A document no longer kept (CORSETT_DEMO_RESET=1 of another program) is the shipped one.
        if (kept)
            documents.insert(type, text);
        else if (m_shippedDocuments.contains(type))
            documents.insert(type, m_shippedDocuments.value(type));
        else
            documents.remove(type);
        m_storeSeen.insert(name, mark);
    }
    const QString mark = marks.value(kPasswords).toString();
    const auto seen = m_storeSeen.constFind(kPasswords);
    if (seen == m_storeSeen.constEnd() || seen.value() != mark) {
        const QJsonObject passwords = QJsonDocument::fromJson(readAllOf(storedPasswordsPath())).object();
        for (DemoUser &u : m_users) {
            const QJsonValue changed = passwords.value(u.name);
            u.password = changed.isString() ? changed.toString() : m_shippedPasswords.value(u.name);
        }
        m_storeSeen.insert(kPasswords, mark);
    }
    for (auto it = marks.constBegin(); it != marks.constEnd(); ++it) {
        int command = 0;
        QString deviceId;
        if (!parseRecordBlockName(it.key(), &command, &deviceId))
            continue;
        const QString mark = it.value().toString();
        const auto seen = m_storeSeen.constFind(it.key());
        if (seen != m_storeSeen.constEnd() && seen.value() == mark)
            continue;
        const QString key = configKey(command, deviceId, -1);
        m_storeSkipped.remove(it.key());
        bool kept = false;
        const QByteArray block = readAllOf(recordBlockPath(it.key()), &kept);
        if (kept && wholeRecordBlock(block, recordSizeOf(command)))
            configBlocks.insert(key, block);
        else if (kept)
            qCWarning(lcCorsett) << "Corsett: cannot read" << recordBlockPath(it.key()) << "- not a whole block";
        else if (m_shippedRecordBlocks.contains(key))
            configBlocks.insert(key, m_shippedRecordBlocks.value(key));
        else
            configBlocks.remove(key);
        m_storeSeen.insert(it.key(), mark);
    }
}

bool Engine::storeRecordBlock(int command, const QString &deviceId, const std::function<void(QByteArray &)> &change)
{
    StoreLock lock(platform::FileLock::Write);
    if (!lock.locked())
        return false;
    // Read and written under one lock: the records another program wrote since stay.
    const QString name = recordBlockName(command, deviceId);
    const QString key = configKey(command, deviceId, -1);
    bool kept = false;
    QByteArray whole = readAllOf(recordBlockPath(name), &kept);
    const auto skipped = m_storeSkipped.constFind(name);
    if (skipped != m_storeSkipped.constEnd() && skipped.value() == readMarks().value(name).toString()) {
        kept = false;
        whole.clear();
    } else if (kept && !wholeRecordBlock(whole, recordSizeOf(command))) {
        qCWarning(lcCorsett) << "Corsett: cannot read" << recordBlockPath(name) << "- not written over";
        return false;
    }
    else if (!kept && QFile::exists(recordBlockPath(name)))
        return false;
    if (!kept)
        whole = configBlocks.value(key);
    change(whole);
    QJsonObject marks;
    if (!markChanged({name}, &marks) || !writeWhole(recordBlockPath(name), whole))
        return false;
    configBlocks.insert(key, whole);
    m_storeSeen.insert(name, marks.value(name).toString());
    m_storeSkipped.remove(name);
    return true;
}

void Engine::skipStoreAsItStands()
{
    StoreLock lock(platform::FileLock::Read);
    const QJsonObject marks = readMarks();
    m_storeSeen.clear();
    m_storeSkipped.clear();
    for (int type = P_CLIENT_DOC_MONITOR_SCHEME; type <= P_CLIENT_DOC_PRE_PROGRAM; ++type)
        m_storeSeen.insert(QString::number(type), marks.value(QString::number(type)).toString());
    m_storeSeen.insert(kPasswords, marks.value(kPasswords).toString());
    for (auto it = marks.constBegin(); it != marks.constEnd(); ++it) {
        if (it.key().startsWith(kRecordsPrefix)) {
            m_storeSeen.insert(it.key(), it.value().toString());
            m_storeSkipped.insert(it.key(), it.value().toString());
        }
    }
}

bool Engine::storePassword(const QString &userName, const QString &password)
{
    StoreLock lock(platform::FileLock::Write);
    if (!lock.locked())
        return false;
    // Read and written under one lock: another program's change of another user stays. A kept
    // file that cannot be read is not written over: the others' passwords are in it.
    bool kept = false;
    QJsonParseError error{};
    const QJsonDocument read = QJsonDocument::fromJson(readAllOf(storedPasswordsPath(), &kept), &error);
    if ((kept && (error.error != QJsonParseError::NoError || !read.isObject()))
        || (!kept && QFile::exists(storedPasswordsPath()))) {
        qCWarning(lcCorsett) << "Corsett: cannot read" << storedPasswordsPath() << error.errorString()
                             << "- the password of" << userName << "is not changed";
        return false;
    }
    QJsonObject passwords = read.object();
    passwords.insert(userName, password);
    QJsonObject marks;
    if (!markChanged({kPasswords}, &marks)
        || !writeWhole(storedPasswordsPath(), QJsonDocument(passwords).toJson())) {
        qCWarning(lcCorsett) << "Corsett: cannot keep the password of" << userName;
        return false;
    }
    // The others' changes read with it.
    for (DemoUser &u : m_users) {
        const QJsonValue changed = passwords.value(u.name);
        u.password = changed.isString() ? changed.toString() : m_shippedPasswords.value(u.name);
    }
    m_storeSeen.insert(kPasswords, marks.value(kPasswords).toString());
    return true;
}

bool Engine::resetAtStart()
{
    return qEnvironmentVariable("CORSETT_DEMO_RESET") == QLatin1String("1");
}

void Engine::forgetStoredDocuments()
{
    if (!QDir(documentStoreDir()).exists())
        return;
    StoreLock lock(platform::FileLock::Write);
    QStringList names{kPasswords};
    for (int type = P_CLIENT_DOC_MONITOR_SCHEME; type <= P_CLIENT_DOC_PRE_PROGRAM; ++type) {
        QFile::remove(storedDocumentPath(type));
        names << QString::number(type);
    }
    QFile::remove(storedPasswordsPath());
    const QDir dir(documentStoreDir());
    for (const QString &file : dir.entryList({kRecordsPrefix + QStringLiteral("*.bin")}, QDir::Files)) {
        QFile::remove(dir.filePath(file));
        names << file.chopped(4);
    }
    // Programs running on the store read the shipped documents and passwords at their next read.
    QJsonObject marks;
    markChanged(names, &marks);
}

} // namespace corsett
