#pragma once
// The facade logged in to the demo server, with every modal request answered, in a temporary
// program folder; the live page is built on top by the tests.
#include <QScopedPointer>
#include <QStringList>
#include <QTemporaryDir>

class LiveFixture
{
public:
    // Logs in to the demo data of the source tree, or to that of demoDir when given.
    bool setUp(const QString &demoDir = QString());
    // A copy of the demo data in a temporary folder, for a test that changes it; empty on failure.
    QString copyDemoData();
    void tearDown();
    // The windows the stand-in streams into, as handles.
    static QList<void *> streamingWindows();
    static QStringList streamingChannels();
    // Channel opened in the window, or "".
    static QString channelIn(void *hWnd);
    // The stand-in has sent the last of its opening states for the window's stream, and its
    // frames flow.
    static bool framesFlowIn(void *hWnd);

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<QTemporaryDir> m_demo;
};

// The text of a language key.
QString langText(const char *key);
