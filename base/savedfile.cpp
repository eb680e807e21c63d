/*
 * Keeps the list of files whose unrequested writes failed and builds the operator's text for them.
 * Paths are compared in absolute form under one mutex. report adds a path and announces it,
 * written drops it once a Writer commits it, and announced returns the texts.
 */
#include "savedfile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include "cinitlanguage.h"

Q_DECLARE_LOGGING_CATEGORY(lcBase)

namespace SavedFile {

QString failureText(const QString &path)
{
    QString text = CInitLanguage::text(LANGKEY("Tip.File not saved: %s"));
    return text.replace(QLatin1String("%s"), QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

} // namespace SavedFile

WriteFailures *WriteFailures::instance()
{
    // Lives as long as the process; from then on each file written leaves the list.
    static WriteFailures *failures = [] {
        // Before the first instance exists no hook is set, so commits do no work here.
        SavedFile::setWrittenHook(&WriteFailures::written);
        return new WriteFailures;
    }();
    return failures;
}

void WriteFailures::report(const QString &path)
{
    WriteFailures *w = instance();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString text = SavedFile::failureText(absolute);
    {
        std::lock_guard<std::mutex> lock(w->m_mutex);
        // A path already listed is neither listed again nor announced.
        if (w->m_paths.contains(absolute))
            return;
        w->m_paths << absolute;
        w->m_texts << text;
        // Past kRemembered the oldest pair goes, and a later failure of that file is announced
        // again.
        while (w->m_paths.size() > kRemembered) {
            w->m_paths.removeFirst();
            w->m_texts.removeFirst();
        }
    }
    // Logged and emitted after the lock is released.
    qCWarning(lcBase) << "a write nobody asked for failed:" << absolute;
    emit w->failed(absolute, text);
}

void WriteFailures::written(const QString &path)
{
    WriteFailures *w = instance();
    std::lock_guard<std::mutex> lock(w->m_mutex);
    if (w->m_paths.isEmpty())
        return;
    const int at = w->m_paths.indexOf(QFileInfo(path).absoluteFilePath());
    if (at < 0)
        return;
    w->m_paths.removeAt(at);
    w->m_texts.removeAt(at);
}

QStringList WriteFailures::announced()
{
    WriteFailures *w = instance();
    std::lock_guard<std::mutex> lock(w->m_mutex);
    return w->m_texts;
}
