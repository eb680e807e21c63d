#pragma once
// A reader/writer lock shared between processes, named after the file it guards.
// Readers share it, a writer holds it alone. The lock belongs to an open descriptor of a
// small lock file, so the system drops it when its holder exits or is killed.
#include <QString>

namespace platform {

class FileLock
{
public:
    enum Mode { Read, Write };

    // key: usually the absolute path of the guarded file.
    explicit FileLock(const QString &key);
    // A lock whose file is name in folder (a folder of this user's, where the guarded files
    // live), not in the folder of lock files: every program that writes there finds it.
    FileLock(const QString &folder, const QString &name);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Waits without a time limit. False when the lock file cannot be opened or locked.
    bool lock(Mode mode);
    // Does not wait: false when another holder stands in the way.
    bool tryLock(Mode mode);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    // After a refused tryLock: true when another holder had it, false when the lock file could
    // not be opened or locked at all.
    bool heldElsewhere() const { return m_heldElsewhere; }

    // The lock file used for a key (in the folder below); empty when there is no usable folder.
    static QString lockFilePath(const QString &key);
    // Folder of the lock files; empty restores the default: XDG_RUNTIME_DIR, else the user's own
    // 0700 folder under the temporary folder, each checked to be the user's and not a link.
    static void setLockDirectory(const QString &dir);
    static QString lockDirectory();

private:
    bool acquire(Mode mode, bool wait);

    QString m_path;
    int m_fd = -1;
    bool m_heldElsewhere = false;
};

} // namespace platform
