#pragma once
// Writing the program's files, and telling the operator when a write failed: the screen that
// asked for a write shows the failure itself; a write that nobody asked for (at start, at exit,
// from a timer) is announced once per file as a system notice.
#include <QByteArray>
#include <QObject>
#include <QSaveFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

namespace SavedFile {
// How a replaced file is kept. Synced: a file the program keeps (settings, lists, schemes) is
// on the disk before the old one goes. Unsynced: a file that can be fetched again (a downloaded
// picture) is still replaced whole or not at all, without a sync of its own.
enum class Durability { Synced, Unsynced };

// One file being replaced: the bytes go to a file beside it, unbuffered, so that every write
// reports whether its bytes reached the disk; commit() replaces the file only when all did. A
// writer that is not committed removes what it wrote and leaves the file as it was. ownerOnly:
// readable and writable by the owner alone (files with passwords).
class Writer
{
public:
    explicit Writer(const QString &path, bool ownerOnly = false, Durability durability = Durability::Synced);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // false once any step failed (then every later step fails too).
    bool ok() const { return m_ok; }
    bool append(const char *data, qint64 size);
    bool append(const QByteArray &bytes) { return append(bytes.constData(), bytes.size()); }
    // Replaces the file with what was appended; false, and the file untouched, when any step failed.
    bool commit();
    // Drops what was written; the file stays as it was.
    void cancel();

private:
    void fail(const char *step, const QString &detail = QString());
    bool openUnsynced(bool ownerOnly);
    bool nameTemp(const std::function<int(const QByteArray &)> &create);
    bool commitUnsynced();

    QSaveFile m_file;
    // Unsynced: a file of the target's folder written with plain calls (one open, no sync);
    // without a name until the commit where the file system allows it, so a process that dies
    // leaves nothing behind.
    bool m_unsynced = false;
    bool m_unnamed = false;
    int m_fd = -1;
    QByteArray m_target;
    QByteArray m_temp;
    bool m_ok = false;
    bool m_done = false;
    bool m_failed = false;
};

// Writes content to path through a Writer: the file holds either the whole new content or what
// it held before. false when any step failed.
bool write(const QString &path, const QByteArray &content, bool ownerOnly = false);
// Copies from to a new file to, through a Writer; an existing file to is never replaced (false).
bool copyNew(const QString &from, const QString &to, bool ownerOnly = false);
// Where keepAside keeps path: first, then first + ".2", ".3" ... : the copy that holds the
// file's bytes already, else the first free name.
QString asidePath(const QString &path, const QString &first);
// Keeps the bytes of the file at path in a new file at asidePath before path is replaced: an
// older copy holding other bytes stays as it is. true when the copy is there (or there is no
// file); false when it could not be made, and then path must not be replaced.
bool keepAside(const QString &path, const QString &first, bool ownerOnly = false);
// Called with the path of every file a Writer replaced whole (any thread): the list of write
// failures learns that the file is written again.
void setWrittenHook(void (*hook)(const QString &path));
// The operator's text for a file that was not written: "Tip.File not saved: %s" with its path.
QString failureText(const QString &path);
} // namespace SavedFile

class WriteFailures : public QObject
{
    Q_OBJECT
public:
    // The files remembered: a run of weeks names more than that (a recording a day, each
    // failing), and the oldest are forgotten.
    static constexpr int kRemembered = 100;

    static WriteFailures *instance();
    // A write nobody asked for failed: the first failure of each file remembered is announced
    // (failed() is emitted); later ones are not, until the file is written. Any thread.
    static void report(const QString &path);
    // The file was written whole (every Writer's commit says so, once a failure was reported):
    // its next failure is a new one, announced again. Any thread.
    static void written(const QString &path);
    // The texts announced, oldest first, of the files remembered (for a notice bar made after
    // them).
    static QStringList announced();

signals:
    void failed(QString path, QString text);

private:
    WriteFailures() = default;
    std::mutex m_mutex;
    // Paths and their texts, oldest first.
    QStringList m_paths;
    QStringList m_texts;
};
