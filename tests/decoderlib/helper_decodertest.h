// Small conversions shared by the decoder library tests.
#pragma once

#include "helper_fakedecoder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMetaType>
#include <QString>
#include <QtTest>
#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>

#include "bramlin.h"

#include <fcntl.h>
#include <poll.h>

using Bytes = FakeDecoder::Bytes;
using Call = std::function<int32_t(HdSocket)>;
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(std::string)
using TimeFields = std::array<uint32_t, 6>;
Q_DECLARE_METATYPE(TimeFields)
Q_DECLARE_METATYPE(FakeDecoder::Answer)
using Answer = FakeDecoder::Answer;

// An answer of one reply, sent whole and at once.
inline Answer oneReply(const Bytes &b)
{
    return Answer{{b}, 0, false};
}

inline QString hexOf(const Bytes &b)
{
    return QString::fromStdString(FakeDecoder::toHex(b));
}

// Expected control request: header with loginId, group and code, then the parameters.
inline Bytes controlRequest(uint32_t loginId, uint8_t group, uint8_t code, const std::string &paramsHex)
{
    return FakeDecoder::frame(loginId, 0, 0, group, code, FakeDecoder::hex(paramsHex));
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A fake decoder and one login to it, kept for the whole test program.
struct DecoderSession {
    std::unique_ptr<FakeDecoder> m_fake;
    HdSocket m_socket = 0;

    // Starts the decoder on ip and logs in; the decoder issues id to the login.
    void startAndLogin(const char *ip, uint32_t id)
    {
        m_fake = std::make_unique<FakeDecoder>(ip);
        QVERIFY(m_fake->listening());
        m_fake->setNextLoginId(id);
        uint32_t info[6];
        QCOMPARE(NetworkHdLogin("admin", "pw", info, ip, &m_socket), 0);
    }

    void logout() { QCOMPARE(NetworkHdLogout(m_socket), 0); }

    // Forgets the requests so far and the decoder's files of the given types. The login keeps the
    // window file it last read for its next write: with the window file gone, it reads that the
    // decoder holds none, so that what an earlier test read (or failed to) stays that test's.
    void resetDecoder(std::initializer_list<uint8_t> fileTypes = {})
    {
        for (uint8_t type : fileTypes)
            m_fake->removeFile(type);
        if (std::find(fileTypes.begin(), fileTypes.end(), uint8_t(1)) != fileTypes.end() && m_socket) {
            int32_t err = 1;
            NetworkHdFreeCanvas(NetworkHdGetWindowConfigFile(&err, m_socket));
            QCOMPARE(err, 0);
        }
        m_fake->clearRequests();
    }

    // The library dropped the connection after a reply it could not read whole: the decoder sees
    // it end, a call on it fails at once without sending anything (no leftover is taken for its
    // answer), and the logout closes it with 0. Then logs in again, the decoder issuing id.
    void checkDroppedAndLoginAgain(uint32_t id)
    {
        QVERIFY(m_fake->waitForOpenConnections(0));
        const size_t before = m_fake->requestCount();
        QElapsedTimer t;
        t.start();
        QCOMPARE(NetworkHdOpenVideo(1, m_socket), -1);
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(m_fake->requestCount(), before);
        QCOMPARE(NetworkHdLogout(m_socket), 0);
        QCOMPARE(::fcntl(int(m_socket), F_GETFD), -1);
        m_fake->setNextLoginId(id);
        uint32_t info[6];
        QCOMPARE(NetworkHdLogin("admin", "pw", info, m_fake->ip().c_str(), &m_socket), 0);
    }

    // The library shut the connection down (out of step, or a reply it could not read whole):
    // both directions are closed (hang-up), whatever bytes still wait in it.
    bool droppedByLibrary() const
    {
        pollfd p{int(m_socket), POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
    }

    // After a call whose answer may have ended the connection (the library dropped it, or the
    // decoder closed it after its answer): waits until the decoder's thread has seen it end, then
    // logs in again to ip. A connection still in use is kept.
    void loginAgainIfEnded(const char *ip, bool decoderClosed)
    {
        if (!decoderClosed && !droppedByLibrary())
            return;
        QVERIFY2(m_fake->waitForOpenConnections(0),
                 qPrintable(QString("open: %1").arg(m_fake->openConnections())));
        NetworkHdLogout(m_socket);
        uint32_t info[6];
        QCOMPARE(NetworkHdLogin("admin", "pw", info, ip, &m_socket), 0);
    }

    // The decoder's thread has seen exactly count connections open (it counts a close on its own
    // thread, after the library already saw it).
    void checkOpenConnections(int count)
    {
        QVERIFY2(m_fake->waitForOpenConnections(count),
                 qPrintable(QString("open: %1, awaited %2").arg(m_fake->openConnections()).arg(count)));
    }

    // Every scripted answer was taken; with oneConnection, only the login connection is open.
    void checkScriptTaken(bool oneConnection)
    {
        QCOMPARE(m_fake->scriptLeft(), size_t(0));
        if (oneConnection)
            checkOpenConnections(1);
    }
};
