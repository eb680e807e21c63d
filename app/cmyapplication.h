#pragma once
#include <QApplication>

class QLocalServer;
class CSplashScreen;

// The program's application object: single-instance exchange over the local server "Client"
// and the (hidden) splash screen.
class CMyApplication : public QApplication
{
    Q_OBJECT
public:
    CMyApplication(int &argc, char **argv);
    ~CMyApplication() override;

    void finishSplash(QWidget *window);
    QLocalServer *localServer() const { return m_server; }

signals:
    void resetApp(const QString &text);

public slots:
    void newLocalSocketConnection();

private:
    void notifyRunningInstance();
    void listen();
    bool takeOverStaleName();

    QLocalServer *m_server = nullptr;
    bool m_runningInstanceAnswered = false;
    CSplashScreen *m_splash = nullptr;
};
