#pragma once
// A facade logged in to the demo server with the organisation loaded, every modal request
// answered at once (so a page's job runs while the test goes on), in a temporary program folder.
#include <QByteArray>
#include <QScopedPointer>
#include <QSemaphore>
#include <QString>
#include <QTemporaryDir>

#include "cgeneralconfig.h"

class CConfigPageBase;

// A general page whose fetch jobs wait for the test: each tells when it starts (started) and
// reads the shared blocks only when the test lets it go on (go).
class HeldPage : public CGeneralConfig
{
public:
    QSemaphore started;
    QSemaphore go;
    int getConfig() override;
};

// Lets the page's job go on after a while, from another thread, while the GUI thread may be
// waiting for that job.
void releaseLater(QSemaphore *go, int ms = 300);
void joinReleases();

class ConfigFixture
{
public:
    bool setUp();
    void tearDown();

    // Waits until the page's job has come back; false on time-out.
    static bool waitIdle(CConfigPageBase *page);
    // Stores a block in the stand-in as the device would hold it.
    static void storeBlock(const QString &deviceId, int channel, int command, const QByteArray &block);
    // Configuration reads and writes made since the call log was cleared: "command/channel/size".
    static QStringList reads();
    static QStringList writes();
    // The fading line's text, or empty when it was not shown since clearMessage.
    static QString message();
    static void clearMessage();
    static int busyDialogRuns();
    // Every modal request answered at once (as set up), or, with false, none: the busy
    // indicator then runs as the operator sees it.
    static void answerModals(bool on);

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

QByteArray i32Bytes(int value);
int i32At(const QByteArray &block, int offset);
