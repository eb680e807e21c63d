#pragma once
// Writing the program's files, and telling the operator when a write failed: the screen that
// asked for a write shows the failure itself; a write that nobody asked for (at start, at exit,
// from a timer) is announced once per file as a system notice.
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>

namespace SavedFile {
// Writes content to path through a file beside it that replaces it at the end: the file holds
// either the whole new content or what it held before. ownerOnly: readable and writable by the
// owner alone (files with passwords). false when any step failed.
bool write(const QString &path, const QByteArray &content, bool ownerOnly = false);
// The operator's text for a file that was not written: "Tip.File not saved: %s" with its path.
QString failureText(const QString &path);
} // namespace SavedFile

class WriteFailures : public QObject
{
    Q_OBJECT
public:
    static WriteFailures *instance();
    // A write nobody asked for failed: the first failure of each file in this run is announced
    // (failed() is emitted); later ones are not. Any thread.
    static void report(const QString &path);
    // The texts announced so far, in order (for a notice bar made after them).
    static QStringList announced();

signals:
    void failed(QString path, QString text);

private:
    WriteFailures() = default;
    std::mutex m_mutex;
    QSet<QString> m_paths;
    QStringList m_texts;
};
