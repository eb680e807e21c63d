// The serial alarm output through a real pseudo-terminal pair (socat): the bytes the manager
// writes to one end are read at the other, tick by tick. Also the code text and the dialog.
#include <memory>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSerialPort>
#include <QStandardPaths>

#include "calarmmanager.h"
#include "ccomsenddlg.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "cclient.h"
#include "cinisettings.h"
#include "modalseam.h"
#include "helper_alarmfixture.h"

class TestSerialOutput : public QObject
{
    Q_OBJECT

private:
    AlarmFixture m_fixture;
    QProcess m_socat;
    QTemporaryDir m_ptyDir;
    QString m_near;
    QString m_far;

    // The port of the pair's near end, start code AA and end code BB, each sent twice a tick apart.
    void writeCodesSentTwice()
    {
        m_fixture.writeConfig({{"ComEnable", "1"}, {"Com", m_near}, {"StartCode", "AA"},
                               {"EndCode", "BB"}, {"SendTimes", 2}, {"SendInterval", 1}});
    }

    // Sends one alarm start that the program handles: video loss of D1001 channel 1, armed for
    // the day at the fixture's noon (stay 20, no link of its own).
    static void alarmStart(CAlarmManager &manager)
    {
        manager.onAlarmEmited(enum_P_Client_AlarmMsg(1), "D1001", 0, 1, 0);
    }

    // What the far end reads, waiting until size bytes came (or none came for a while).
    static QByteArray readAtFarEnd(QSerialPort &far, int size)
    {
        QByteArray got;
        while (got.size() < size && far.waitForReadyRead(10000))
            got += far.readAll();
        return got;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("socat").isEmpty())
            QSKIP("socat is not installed (scripts/install-deps)");
        QVERIFY(m_fixture.setUp());
        QVERIFY(AlarmFixture::loadDocuments());
        m_near = m_ptyDir.path() + "/ttyNear";
        m_far = m_ptyDir.path() + "/ttyFar";
        m_socat.start("socat", {"pty,raw,echo=0,link=" + m_near, "pty,raw,echo=0,link=" + m_far});
        QVERIFY(m_socat.waitForStarted());
        QTRY_VERIFY(QFile::exists(m_near) && QFile::exists(m_far));
        m_fixture.ports.ports = QStringList{QStringLiteral("/dev/null-port"), m_near};
    }

    void cleanupTestCase()
    {
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.terminate();
            m_socat.waitForFinished(3000);
        }
        m_fixture.tearDown();
    }

    void codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("hex pairs") << "AA55" << QByteArray::fromHex("aa55");
        QTest::newRow("single trailing digit") << "A" << QByteArray::fromHex("0a");
        QTest::newRow("lower case") << "0f1e" << QByteArray::fromHex("0f1e");
        QTest::newRow("invalid piece skipped") << "AAZZ55" << QByteArray::fromHex("aa55");
        QTest::newRow("blanks separate pairs") << "AA BB" << QByteArray::fromHex("aabb");
        QTest::newRow("blanks separate single digits") << " A  B\t0C " << QByteArray::fromHex("0a0b0c");
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("commas separate bytes") << "0x1,0x2" << QByteArray::fromHex("0102");
        QTest::newRow("commas and blanks") << "0xAA, 0x5 ,B" << QByteArray::fromHex("aa050b");
    }

    void codes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CAlarmManager::hexToBytes(text), bytes);
    }

    void cycleAtTheFarEnd_data()
    {
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QList<int>>("startTicks");
        QTest::addColumn<QList<int>>("endTicks");
        QTest::addColumn<int>("stopTick");
        QTest::newRow("2 times, every tick") << 2 << 1 << QList<int>{1, 2} << QList<int>{21, 22} << 23;
        QTest::newRow("2 times, every third tick") << 2 << 3 << QList<int>{3, 6} << QList<int>{23, 26} << 27;
        QTest::newRow("interval 0 is every tick") << 1 << 0 << QList<int>{1} << QList<int>{21} << 22;
        QTest::newRow("no sends") << 0 << 1 << QList<int>{} << QList<int>{} << 21;
    }

    void cycleAtTheFarEnd()
    {
        QFETCH(int, times);
        QFETCH(int, interval);
        QFETCH(QList<int>, startTicks);
        QFETCH(QList<int>, endTicks);
        QFETCH(int, stopTick);
        m_fixture.writeConfig({{"ComEnable", "true"}, {"Com", m_near}, {"StartCode", "0xAA,0x55"},
                               {"EndCode", "0x0F"}, {"SendTimes", times}, {"SendInterval", interval}});
        QSerialPort far(m_far);
        QVERIFY(far.open(QIODevice::ReadOnly));
        far.clear();

        CAlarmManager manager;
        alarmStart(manager);
        QVERIFY(manager.serialRunning());
        for (int tick = 1; tick <= stopTick; ++tick) {
            QVERIFY2(manager.serialRunning(), qPrintable(QString("stopped before tick %1").arg(tick)));
            manager.serialTick();
            QByteArray expected;
            if (startTicks.contains(tick))
                expected = QByteArray::fromHex("aa55");
            else if (endTicks.contains(tick))
                expected = QByteArray::fromHex("0f");
            const QByteArray got = readAtFarEnd(far, expected.size());
            QVERIFY2(got == expected, qPrintable(QString("tick %1: %2").arg(tick).arg(QString(got.toHex()))));
        }
        QVERIFY(!manager.serialRunning());
        QVERIFY(!far.waitForReadyRead(100));
    }

    void secondAlarmRestartsTheStay()
    {
        writeCodesSentTwice();
        QSerialPort far(m_far);
        QVERIFY(far.open(QIODevice::ReadOnly));
        far.clear();
        CAlarmManager manager;
        alarmStart(manager);
        // Two start codes, then nothing: spent start codes are not sent again, and the second
        // alarm after tick 10 gives a stay of 20 again, so the end codes come at ticks 31 and 32.
        // Each tick's bytes are waited for at that tick (they pass through socat, which a loaded
        // machine may hold back for a while).
        for (int tick = 1; tick <= 33; ++tick) {
            QVERIFY2(manager.serialRunning(), qPrintable(QString("stopped before tick %1").arg(tick)));
            manager.serialTick();
            if (tick == 10) {
                alarmStart(manager);
                QCOMPARE(manager.stayLeft(), 20);
            }
            const QByteArray expected = tick <= 2 ? QByteArray::fromHex("aa")
                                        : tick >= 31 && tick <= 32 ? QByteArray::fromHex("bb")
                                                                   : QByteArray();
            const QByteArray got = readAtFarEnd(far, expected.size());
            QVERIFY2(got == expected, qPrintable(QString("tick %1: %2").arg(tick).arg(QString(got.toHex()))));
        }
        QVERIFY(!manager.serialRunning());
        QVERIFY(!far.waitForReadyRead(100));
    }

    // An alarm that comes once the stay is over, while the end codes go out (the siren turned
    // off, or about to be), starts the output again: its start codes go out, and its end codes
    // after its own stay. Before, the spent start codes were not sent again, so the device stayed
    // off for that alarm (and, after the last end code, got no code at all).
    void alarmOnceTheStayIsOverStartsAgain_data()
    {
        QTest::addColumn<int>("alarmTick");
        QTest::addColumn<QList<int>>("startTicks");
        QTest::addColumn<QList<int>>("endTicks");
        QTest::addColumn<int>("stopTick");
        QTest::newRow("after the first end code") << 21 << QList<int>{1, 2, 22, 23} << QList<int>{21, 42, 43} << 44;
        QTest::newRow("after the last end code") << 22 << QList<int>{1, 2, 23, 24} << QList<int>{21, 22, 43, 44} << 45;
    }
    void alarmOnceTheStayIsOverStartsAgain()
    {
        QFETCH(int, alarmTick);
        QFETCH(QList<int>, startTicks);
        QFETCH(QList<int>, endTicks);
        QFETCH(int, stopTick);
        writeCodesSentTwice();
        QSerialPort far(m_far);
        QVERIFY(far.open(QIODevice::ReadOnly));
        far.clear();
        CAlarmManager manager;
        alarmStart(manager);
        for (int tick = 1; tick <= stopTick; ++tick) {
            QVERIFY2(manager.serialRunning(), qPrintable(QString("stopped before tick %1").arg(tick)));
            manager.serialTick();
            const QByteArray expected = startTicks.contains(tick) ? QByteArray::fromHex("aa")
                                        : endTicks.contains(tick) ? QByteArray::fromHex("bb")
                                                                  : QByteArray();
            const QByteArray got = readAtFarEnd(far, expected.size());
            QVERIFY2(got == expected, qPrintable(QString("tick %1: %2").arg(tick).arg(QString(got.toHex()))));
            if (tick == alarmTick) {
                alarmStart(manager);
                QCOMPARE(manager.stayLeft(), 20);
            }
        }
        QVERIFY(!manager.serialRunning());
        QVERIFY(!far.waitForReadyRead(100));
    }

    // The manager ends (the program's end, a restart) in the middle of a cycle: a device the
    // start codes turned on gets the end codes the cycle still owes, at once; one that got no
    // start code in this cycle, or all its end codes, gets nothing more.
    void endCodesOwedGoOutWhenTheManagerEnds_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<bool>("alarmAgain");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("owed");
        QTest::newRow("before the first start code") << 0 << false << QByteArray() << QByteArray();
        QTest::newRow("after the first start code") << 1 << false << QByteArray::fromHex("aa") << QByteArray::fromHex("bbbb");
        QTest::newRow("in the stay") << 10 << false << QByteArray::fromHex("aaaa") << QByteArray::fromHex("bbbb");
        QTest::newRow("between the end codes") << 21 << false << QByteArray::fromHex("aaaabb") << QByteArray::fromHex("bb");
        QTest::newRow("after the cycle") << 23 << false << QByteArray::fromHex("aaaabbbb") << QByteArray();
        QTest::newRow("an alarm after an end code, before its start code")
            << 21 << true << QByteArray::fromHex("aaaabb") << QByteArray();
        QTest::newRow("an alarm once the stay is over, before its first end code")
            << 20 << true << QByteArray::fromHex("aaaa") << QByteArray::fromHex("bbbb");
    }

    void endCodesOwedGoOutWhenTheManagerEnds()
    {
        QFETCH(int, ticks);
        QFETCH(bool, alarmAgain);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, owed);
        writeCodesSentTwice();
        QSerialPort far(m_far);
        QVERIFY(far.open(QIODevice::ReadOnly));
        far.clear();
        auto manager = std::make_unique<CAlarmManager>();
        alarmStart(*manager);
        QVERIFY(manager->serialRunning());
        for (int tick = 1; tick <= ticks; ++tick)
            manager->serialTick();
        if (alarmAgain)
            alarmStart(*manager);
        QCOMPARE(readAtFarEnd(far, before.size()).toHex(), before.toHex());
        manager.reset();
        QCOMPARE(readAtFarEnd(far, owed.size()).toHex(), owed.toHex());
        QVERIFY(!far.waitForReadyRead(100));
    }

    void noCycle_data()
    {
        QTest::addColumn<QString>("enable");
        QTest::addColumn<QString>("com");
        QTest::addColumn<bool>("told");
        QTest::newRow("ComEnable off") << "false" << "near" << false;
        QTest::newRow("port name not reported") << "true" << "Com1" << true;
        QTest::newRow("name differs in case only") << "true" << "NEAR" << true;
    }

    void noCycle()
    {
        QFETCH(QString, enable);
        QFETCH(QString, com);
        const QString port = com == "near" ? m_near : com == "NEAR" ? m_ptyDir.path() + "/TTYNEAR" : com;
        m_fixture.writeConfig({{"ComEnable", enable}, {"Com", port}, {"StartCode", "AA"}, {"EndCode", "BB"},
                               {"SendTimes", 2}, {"SendInterval", 1}});
        QFETCH(bool, told);
        FancyMessageBox::instance()->setText(QString());
        CAlarmManager manager;
        alarmStart(manager);
        QVERIFY(!manager.serialRunning());
        // An output switched on that cannot run says so on the notice line, once for alarms in a row.
        const QString text = CInitLanguage::text(LANGKEY("Tip.Alarm output: the serial port %1 does not open")).arg(port);
        QCOMPARE(FancyMessageBox::instance()->text(), told ? text : QString());
        FancyMessageBox::instance()->setText(QString());
        alarmStart(manager);
        QVERIFY(!manager.serialRunning());
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
    }

    // A code the port does not take (its other end gone) is told on the notice line, once until
    // a write succeeds again; the cycle runs on to its end.
    void writeFailureIsToldOnce()
    {
        QTemporaryDir dir;
        const QString near = dir.path() + "/ttyGone";
        const QString far = dir.path() + "/ttyGoneFar";
        QProcess pair;
        const auto startPair = [&] {
            pair.start("socat", {"pty,raw,echo=0,link=" + near, "pty,raw,echo=0,link=" + far});
            return pair.waitForStarted() && QTest::qWaitFor([&] { return QFile::exists(near) && QFile::exists(far); });
        };
        const auto endPair = [&] {
            pair.terminate();
            return pair.waitForFinished(10000) && QTest::qWaitFor([&] { return !QFile::exists(near); });
        };
        const auto cleanUp = qScopeGuard([&] {
            if (pair.state() != QProcess::NotRunning)
                endPair();
        });
        QVERIFY(startPair());
        const QStringList listed = m_fixture.ports.ports;
        const auto relist = qScopeGuard([&] { m_fixture.ports.ports = listed; });
        m_fixture.ports.ports << near;
        m_fixture.writeConfig({{"ComEnable", "true"}, {"Com", near}, {"StartCode", "AA"}, {"EndCode", "BB"},
                               {"SendTimes", 2}, {"SendInterval", 1}});
        const QString notice =
            CInitLanguage::text(LANGKEY("Tip.Alarm output: the serial port %1 did not take the code")).arg(near);
        FancyMessageBox::instance()->setText(QString());

        CAlarmManager manager;
        alarmStart(manager);
        QVERIFY(manager.serialRunning());
        manager.serialTick(); // the first start code goes through
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        QVERIFY(endPair());
        manager.serialTick(); // the second does not
        QCOMPARE(FancyMessageBox::instance()->text(), notice);
        FancyMessageBox::instance()->setText(QString());
        int ticks = 0;
        while (manager.serialRunning() && ++ticks < 100)
            manager.serialTick(); // the end codes do not either
        QVERIFY(!manager.serialRunning());
        QCOMPARE(FancyMessageBox::instance()->text(), QString());

        // The port back: the next alarm's cycle opens it again, and once a code goes through the
        // next failure is told again.
        QVERIFY(startPair());
        alarmStart(manager);
        QVERIFY(manager.serialRunning());
        manager.serialTick();
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        QVERIFY(endPair());
        manager.serialTick();
        QCOMPARE(FancyMessageBox::instance()->text(), notice);
    }

    // Counts another writer put in are clamped as numbers, never cut to their low 32 bits.
    void countsAreClampedWhenRead_data()
    {
        QTest::addColumn<QVariant>("times");
        QTest::addColumn<QVariant>("interval");
        QTest::addColumn<int>("readTimes");
        QTest::addColumn<int>("readInterval");
        QTest::newRow("below and above") << QVariant(-5) << QVariant(999999) << 0 << int(SerialAlarmSettings::MaxSendInterval);
        QTest::newRow("beyond 32 bits") << QVariant("4294967298") << QVariant("-4294967295") << int(SerialAlarmSettings::MaxSendTimes) << 0;
        QTest::newRow("not numbers") << QVariant("many") << QVariant("") << 0 << 0;
    }
    void countsAreClampedWhenRead()
    {
        QFETCH(QVariant, times);
        QFETCH(QVariant, interval);
        m_fixture.writeConfig({{"SendTimes", times}, {"SendInterval", interval}});
        const SerialAlarmSettings s = SerialAlarmSettings::read();
        QTEST(s.sendTimes, "readTimes");
        QTEST(s.sendInterval, "readInterval");
    }

    void dialogWritesAndReadsBack()
    {
        m_fixture.writeConfig({{"Com", m_near}, {"StartCode", "0xAA,0x55"}, {"EndCode", "0x0F"}, {"SendTimes", 3},
                               {"SendInterval", 4}, {"BaudRate", "19200"}});
        CComSendDlg dlg;
        dlg.initDlg();
        auto *com = dlg.findChild<QComboBox *>("comboBoxCom");
        QCOMPARE(com->count(), 2); // the enumerator's list
        QCOMPARE(com->currentText(), m_near);
        QCOMPARE(dlg.findChild<QLineEdit *>("lineEditStart")->text(), QString("0xAA,0x55"));
        QCOMPARE(dlg.findChild<QLineEdit *>("lineEditEnd")->text(), QString("0x0F"));
        QCOMPARE(dlg.findChild<QLineEdit *>("lineEditTimes")->text(), QString("3"));
        QCOMPARE(dlg.findChild<QLineEdit *>("lineEditInterval")->text(), QString("4"));
        QCOMPARE(dlg.findChild<QComboBox *>("comboBoxBaud")->currentText(), QString("19200"));

        com->setCurrentIndex(0);
        dlg.findChild<QLineEdit *>("lineEditStart")->setText("01 02");
        dlg.findChild<QLineEdit *>("lineEditEnd")->setText("03");
        dlg.findChild<QLineEdit *>("lineEditTimes")->setText("5");
        dlg.findChild<QLineEdit *>("lineEditInterval")->setText("x");
        dlg.findChild<QPushButton *>("btnSet")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const SerialAlarmSettings s = SerialAlarmSettings::read();
        QCOMPARE(s.com, QString("/dev/null-port"));
        QCOMPARE(s.startCode, QString("01 02"));
        QCOMPARE(s.endCode, QString("03"));
        QCOMPARE(s.sendTimes, 5);
        QCOMPARE(s.sendInterval, 0); // not a number
        QCOMPARE(s.baudRate, QString("19200"));
    }

    // A stored port the enumerator does not list now, and a rate the list lacks, are shown as
    // stored and written back as they were by a Set that changes something else.
    void dialogKeepsWhatItsListsLack()
    {
        m_fixture.writeConfig({{"Com", "/dev/ttyGONE"}, {"StartCode", "11"}, {"EndCode", "22"}, {"BaudRate", "14400"}});
        CComSendDlg dlg;
        dlg.initDlg();
        auto *com = dlg.findChild<QComboBox *>("comboBoxCom");
        QCOMPARE(com->count(), 3);
        QCOMPARE(com->currentText(), QString("/dev/ttyGONE"));
        QCOMPARE(dlg.findChild<QComboBox *>("comboBoxBaud")->currentText(), QString("14400"));
        dlg.findChild<QLineEdit *>("lineEditStart")->setText("33");
        dlg.findChild<QPushButton *>("btnSet")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const SerialAlarmSettings s = SerialAlarmSettings::read();
        QCOMPARE(s.com, QString("/dev/ttyGONE"));
        QCOMPARE(s.baudRate, QString("14400"));
        QCOMPARE(s.startCode, QString("33"));
    }

    // A Set writes the settings the operator changed: counts beyond their bounds or written in
    // another form, and settings the file leaves out, stay as the file has them.
    void dialogWritesOnlyWhatChanged()
    {
        {
            QFile file(SerialAlarmSettings::configFile());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[LocalSet_Info]\r\nStartCode=11\r\nEndCode=22\r\nSendTimes=5000\r\nSendInterval=0010\r\n");
        }
        CComSendDlg dlg;
        dlg.initDlg();
        QCOMPARE(dlg.findChild<QLineEdit *>("lineEditTimes")->text(), QString::number(SerialAlarmSettings::MaxSendTimes));
        dlg.findChild<QLineEdit *>("lineEditStart")->setText("33");
        dlg.findChild<QPushButton *>("btnSet")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QFile file(SerialAlarmSettings::configFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        for (const char *kept : {"SendTimes=5000", "SendInterval=0010", "StartCode=33", "EndCode=22"})
            QVERIFY2(text.contains(kept), text.constData());
        for (const char *absent : {"Com=", "BaudRate="})
            QVERIFY2(!text.contains(absent), text.constData());
    }

    // A code typed in the dialog goes out at the port byte for byte as typed.
    void typedCodeGoesOutAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("commas between single digits") << "0x1,0x2" << QByteArray::fromHex("0102");
        QTest::newRow("commas between pairs") << "0xAA,0x55" << QByteArray::fromHex("aa55");
        QTest::newRow("a comma and a blank") << "1, 2" << QByteArray::fromHex("0102");
        QTest::newRow("pairs run together") << "AA55" << QByteArray::fromHex("aa55");
    }
    void typedCodeGoesOutAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        m_fixture.writeConfig({{"ComEnable", "true"}, {"Com", m_near}, {"StartCode", "11"}, {"EndCode", "22"},
                               {"SendTimes", 1}, {"SendInterval", 1}});
        {
            CComSendDlg dlg;
            dlg.show();
            QCOMPARE(dlg.findChild<QComboBox *>("comboBoxCom")->currentText(), m_near);
            auto *start = dlg.findChild<QLineEdit *>("lineEditStart");
            start->selectAll();
            QTest::keyClicks(start, typed);
            QCOMPARE(start->text(), typed);
            QTest::mouseClick(dlg.findChild<QPushButton *>("btnSet"), Qt::LeftButton);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QSerialPort far(m_far);
        QVERIFY(far.open(QIODevice::ReadOnly));
        far.clear();
        CAlarmManager manager;
        alarmStart(manager);
        QVERIFY(manager.serialRunning());
        manager.serialTick();
        const QByteArray got = readAtFarEnd(far, bytes.size());
        QCOMPARE(got.toHex(), bytes.toHex());
    }

    void dialogRefuses_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("times");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty start code") << "" << "2" << "Tip.Please enter the content to send!";
        QTest::newRow("negative send times") << "AA" << "-1" << "Tip.Send times or interval out of range!";
        // What the port could not send as typed: no byte at all, or a piece left out.
        const QString notSendable = "Tip.%1 is no code that can be sent: type hexadecimal bytes, such as 0xAA,0x55 or AA 55!";
        QTest::newRow("no hexadecimal digit") << "ZZ" << "2" << notSendable.arg("ZZ");
        QTest::newRow("one piece not hexadecimal") << "0xAA,0xG1" << "2" << notSendable.arg("0xAA,0xG1");
        QTest::newRow("a prefix alone") << "0x" << "2" << notSendable.arg("0x");
        QTest::newRow("a sign") << "-1" << "2" << notSendable.arg("-1");
    }

    void dialogRefuses()
    {
        QFETCH(QString, start);
        QFETCH(QString, times);
        QFETCH(QString, message);
        m_fixture.writeConfig({{"StartCode", "11"}, {"EndCode", "22"}, {"SendTimes", 2}});
        CComSendDlg dlg;
        dlg.initDlg();
        dlg.show();
        for (const auto &field : {qMakePair(QString("lineEditStart"), start), qMakePair(QString("lineEditTimes"), times)}) {
            auto *edit = dlg.findChild<QLineEdit *>(field.first);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, field.second);
            QCOMPARE(edit->text(), field.second);
        }
        ModalSeam::clearRequests();
        QTest::mouseClick(dlg.findChild<QPushButton *>("btnSet"), Qt::LeftButton);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests()[0].text, message);
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(SerialAlarmSettings::read().startCode, QString("11"));
        QCOMPARE(SerialAlarmSettings::read().sendTimes, 2);
    }
};

QTEST_MAIN(TestSerialOutput)
#include "tst_serialoutput.moc"
