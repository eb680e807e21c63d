// Server documents that the program uploads, and passwords the users change, kept in the user's
// data folder so that the demo server still has them at the next start. The shipped data folder
// is never written.
#include "engine.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_DECLARE_LOGGING_CATEGORY(lcCorsett)

namespace corsett {

QString Engine::documentStoreDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/corsett-demo/documents");
}

namespace {

QString storedDocumentPath(int type)
{
    return Engine::documentStoreDir() + QStringLiteral("/document-%1.xml").arg(type);
}

// The passwords users changed, by user name: {"admin": "..."}.
QString storedPasswordsPath()
{
    return Engine::documentStoreDir() + QStringLiteral("/passwords.json");
}

QJsonObject storedPasswords()
{
    QFile f(storedPasswordsPath());
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

bool Engine::storeDocument(int type, const QByteArray &text)
{
    if (!QDir().mkpath(documentStoreDir())) {
        qCWarning(lcCorsett) << "Corsett: cannot create" << documentStoreDir();
        return false;
    }
    QSaveFile f(storedDocumentPath(type));
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        qCWarning(lcCorsett) << "Corsett: cannot keep document" << type << f.errorString();
        return false;
    }
    return true;
}

void Engine::loadStoredDocuments()
{
    for (int type = P_CLIENT_DOC_MONITOR_SCHEME; type <= P_CLIENT_DOC_PRE_PROGRAM; ++type) {
        QFile f(storedDocumentPath(type));
        if (f.open(QIODevice::ReadOnly))
            documents.insert(type, f.readAll());
    }
}

bool Engine::storePassword(const QString &userName, const QString &password)
{
    if (!QDir().mkpath(documentStoreDir())) {
        qCWarning(lcCorsett) << "Corsett: cannot create" << documentStoreDir();
        return false;
    }
    QJsonObject passwords = storedPasswords();
    passwords.insert(userName, password);
    QSaveFile f(storedPasswordsPath());
    const QByteArray text = QJsonDocument(passwords).toJson();
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        qCWarning(lcCorsett) << "Corsett: cannot keep the password of" << userName << f.errorString();
        return false;
    }
    return true;
}

void Engine::loadStoredPasswords()
{
    const QJsonObject passwords = storedPasswords();
    for (DemoUser &u : m_users) {
        const QJsonValue kept = passwords.value(u.name);
        if (kept.isString())
            u.password = kept.toString();
    }
}

bool Engine::resetAtStart()
{
    return qEnvironmentVariable("CORSETT_DEMO_RESET") == QLatin1String("1");
}

void Engine::forgetStoredDocuments()
{
    for (int type = P_CLIENT_DOC_MONITOR_SCHEME; type <= P_CLIENT_DOC_PRE_PROGRAM; ++type)
        QFile::remove(storedDocumentPath(type));
    QFile::remove(storedPasswordsPath());
}

} // namespace corsett
