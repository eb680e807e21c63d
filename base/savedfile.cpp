#include "savedfile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include "cinitlanguage.h"

Q_LOGGING_CATEGORY(lcBase, "client.base")

namespace SavedFile {

bool write(const QString &path, const QByteArray &content, bool ownerOnly)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && ownerOnly)
        ok = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (ok)
        ok = file.write(content) == content.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok)
        qCWarning(lcBase) << "not written:" << path << "-" << file.errorString();
    return ok;
}

QString failureText(const QString &path)
{
    QString text = CInitLanguage::text(LANGKEY("Tip.File not saved: %s"));
    return text.replace(QLatin1String("%s"), QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

} // namespace SavedFile

WriteFailures *WriteFailures::instance()
{
    static WriteFailures *failures = new WriteFailures; // lives as long as the process
    return failures;
}

void WriteFailures::report(const QString &path)
{
    WriteFailures *w = instance();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString text = SavedFile::failureText(absolute);
    {
        std::lock_guard<std::mutex> lock(w->m_mutex);
        if (w->m_paths.contains(absolute))
            return;
        w->m_paths.insert(absolute);
        w->m_texts << text;
    }
    qCWarning(lcBase) << "a write nobody asked for failed:" << absolute;
    emit w->failed(absolute, text);
}

QStringList WriteFailures::announced()
{
    WriteFailures *w = instance();
    std::lock_guard<std::mutex> lock(w->m_mutex);
    return w->m_texts;
}
