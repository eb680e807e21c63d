#pragma once
// LAN discovery of web matrices: one JSON command 5001 sent by UDP broadcast, then every reply
// that carries a result of 0 or more reported with the matrix's address and web port.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QThread>
#include <atomic>

class CQvMatrixSearch : public QThread
{
    Q_OBJECT
public:
    // Address and port of the command: the local settings' (255.255.255.255 and 9999).
    explicit CQvMatrixSearch(QObject *parent = nullptr);
    ~CQvMatrixSearch() override;

    // Runs one search of at least ms milliseconds; while one runs, only its time changes.
    void startSearch(int ms);
    void setTarget(const QString &address, quint16 port);

    // The command as sent: compact JSON, 142 bytes.
    static QByteArray discoveryCommand();
    // A reply's address and port; false when it is to be ignored (not JSON, a negative
    // "Result", or an address that is not IPv4 text).
    static bool parseReply(const QByteArray &datagram, QString &ip, int &port);
    // parseReply, and only when the address the reply names is the address it came from.
    static bool acceptReply(const QByteArray &datagram, const QHostAddress &sender, QString &ip, int &port);

signals:
    void qvMatrixSearched(QString ip, int port);

protected:
    void run() override;

private:
    std::atomic<int> m_searchMs{0};
    QString m_address;
    quint16 m_port = 9999;
};
