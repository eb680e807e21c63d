#pragma once
// A facade logged in to the demo server, with the organisation loaded and every modal
// request answered, in a temporary program folder.
#include <QScopedPointer>
#include <QTemporaryDir>

class CClient;

class LoggedClientFixture
{
public:
    // Call from initTestCase; false when the login failed.
    bool setUp();
    // Call from cleanupTestCase.
    void tearDown();
    QString dir() const { return m_dir ? m_dir->path() : QString(); }
    // A live window record showing the channel with a play handle.
    static void *openLiveWindow(quintptr hWnd, const QString &channelId, int handle);
    static void closeLiveWindows();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};
