// What the decoder's channel dialogs tell the operator, read as the shipped English shows it:
// the decoder's own address refused as a source however it is typed, and a refused save named
// with the decoder's code.
#include "cclient.h"
#include "cdigichannelcfgpanel.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "cremotechannelcfgpanel.h"
#include "decoderchannelrecords.h"
#include "helper_loggedclient.h"
#include "helper_walltests.h"
#include "modalseam.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>
#include <QtTest>
#include <cstring>

class TestDecoderDialogTexts : public QObject {
    Q_OBJECT

    LoggedClientFixture m_client;

private slots:
    void initTestCase()
    {
        QVERIFY(m_client.setUp());
        QVERIFY(useShippedEnglish(m_client.dir()));
    }
    void cleanupTestCase() { m_client.tearDown(); }

    void init()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        ModalSeam::clearRequests();
    }

    // The address typed as a source is the decoder's own one whatever its letter case or the
    // blanks around it: refused, and nothing is written.
    void remoteDialogRefusesTheDecoderItself_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the same") << "decoder-7.site" << "decoder-7.site" << true;
        QTest::newRow("a name in capitals") << "decoder-7.site" << "DECODER-7.Site" << true;
        QTest::newRow("an IPv6 address in capitals") << "fe80::a1" << " FE80::A1" << true;
        QTest::newRow("another device") << "decoder-7.site" << "DECODER-8.site" << false;
    }

    void remoteDialogRefusesTheDecoderItself()
    {
        QFETCH(QString, own);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        RemoteChannelEntry e;
        std::memset(&e, 0, sizeof e);
        CRemoteChannelCfgPanel d;
        d.setChannelConfig(&e, own);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.m_leChannel->clear();
        QTest::keyClicks(d.m_leChannel, QStringLiteral("2"));
        d.m_lePort->clear();
        QTest::keyClicks(d.m_lePort, QStringLiteral("80"));
        d.m_leIp->clear();
        QTest::keyClicks(d.m_leIp, typed);
        QTest::mouseClick(d.m_btnOk, Qt::LeftButton);
        if (refused) {
            QCOMPARE(ModalSeam::requests().size(), 1);
            QCOMPARE(ModalSeam::requests().first().text, tr_("Tip.Can't set the decoder own channel!"));
            QCOMPARE(d.result(), 0);
            QCOMPARE(QByteArray(e.address), QByteArray());
        } else {
            QVERIFY(ModalSeam::requests().isEmpty());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(QByteArray(e.address), typed.toUtf8());
        }
    }

    // The decoder refuses a save with a code the dialog has no text of its own for: the box
    // names the code in the operator's language, not the key of the text.
    void refusedSaveNamesTheCode_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::newRow("reading") << false;
        QTest::newRow("saving") << true;
    }

    void refusedSaveNamesTheCode()
    {
        QFETCH(bool, saving);
        CorsettControl::reset();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        CDigiChannelCfgPanel panel;
        // Every channel is read as the decoder is bound.
        if (!saving)
            CorsettControl::scriptResult(QStringLiteral("P_Client_GetDeviceConfig"), -7);
        panel.setDecoder(kSixChannelDecoder);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        if (saving) {
            QVERIFY(ModalSeam::requests().isEmpty());
            QTest::mouseClick(panel.m_ckbEnable, Qt::LeftButton);
            CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -7);
            QTest::mouseClick(panel.m_btnSave, Qt::LeftButton);
            QCOMPARE(panel.result(), 0); // open, to try again
        }
        QVERIFY(!ModalSeam::requests().isEmpty());
        QCOMPARE(ModalSeam::requests().last().text,
                 saving ? QStringLiteral("The device answered with error -7, saving failed")
                        : QStringLiteral("The device answered with error -7, reading failed"));
    }
};

QTEST_MAIN(TestDecoderDialogTexts)
#include "tst_decoderdialogtexts.moc"
