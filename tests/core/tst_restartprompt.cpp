#include <QtTest>

#include "cclient.h"
#include "cclientprivate.h"
#include "cglobalregistry.h"
#include "corsett_control.h"
#include "helper_sdkpush.h"
#include "helper_signalrecorder.h"
#include "modalseam.h"

// The server reports that the user was modified (4) or locked (5): the operator is asked once
// per run whether to restart; OK ends the event loop with the restart code 773.
class TestRestartPrompt : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        CorsettControl::reset();
        CClient::instance()->init();
        m_rec.reset(new SignalRecorder);
        m_rec->watch(CClient::instance());
    }
    void cleanup()
    {
        ModalSeam::setAnswerer({});
        ModalSeam::clearRequests();
        CClient::release(); // stops the stand-in's thread before the recorder goes
        m_rec.reset();
        CGlobalRegistry::release();
    }

    void cancelledPromptIsNotShownAgain()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Cancel); });
        sdkpush::message(4, 0, QByteArray(), 0, QByteArray());
        sdkpush::message(5, 0, QByteArray(), 0, QByteArray());
        QTRY_COMPARE(m_rec->count("sysLog"), 2);
        const auto boxes = ModalSeam::requests();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Information);
        QCOMPARE(boxes[0].title, QString("System.Prompt"));
        QCOMPARE(boxes[0].text,
                 QString("Tip.Warnning, User has been modifyed!\nTip.Will you restart now?"));
        QCOMPARE(boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(CClient::instance()->clientPrivate()->restartPrompts(), 2);
        const auto logs = m_rec->named("sysLog");
        QCOMPARE(logs[0].args.value(1).toString(), QString("Tip.Warnning, User has been modifyed!"));
        QCOMPARE(logs[1].args.value(1).toString(), QString("Tip.User has been locked!"));
    }

    // Last: after QCoreApplication::exit no further event loop of this run starts.
    void okEndsTheLoopWithTheRestartCode()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QWidget window;
        window.show();
        sdkpush::message(4, 0, QByteArray(), 0, QByteArray());
        sdkpush::message(5, 0, QByteArray(), 0, QByteArray());
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(-1); });
        QCOMPARE(loop.exec(), 773);
        QVERIFY(!window.isVisible());
        // The second request is handled after the loop: no second box, only its notice.
        QTRY_COMPARE(m_rec->count("sysLog"), 1);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(m_rec->named("sysLog")[0].args.value(1).toString(),
                 QString("Tip.User has been locked!"));
    }

private:
    QScopedPointer<SignalRecorder> m_rec;
};

QTEST_MAIN(TestRestartPrompt)
#include "tst_restartprompt.moc"
