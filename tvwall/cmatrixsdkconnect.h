#pragma once
#include <QObject>
#include <QTimer>

// The registry of TV-wall devices (decoders and matrices) with the keep-alive tick.
class CMatrixSdkConnect : public QObject
{
    Q_OBJECT
public:
    static CMatrixSdkConnect *instance();
    static void release();

    // Starts the 2000 ms keep-alive tick.
    void start();
    bool isStarted() const { return m_timer.isActive(); }

public slots:
    void getInputList() {}

private:
    CMatrixSdkConnect();
    QTimer m_timer;
    static CMatrixSdkConnect *s_instance;
};
