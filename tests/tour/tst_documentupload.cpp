// Every server document the program uploads goes up one way: read, put the edits onto what was
// read, ask about a record both workstations changed, read again after the answer and put what
// came since onto it too, and store. One table over the documents (the three alarm documents,
// the TV wall schemes, the tour scheme, and the tour scheme with a task deleted there and edited
// here) and what happens at the question: what the server holds afterwards and what the
// operator is told.
#include <QtTest>
#include <QFile>
#include <QScopeGuard>
#include <QTextCodec>

#include <functional>

#include "cclient.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "ctourtasklist.h"
#include "documentupload.h"
#include "testpaths.h"
#include "helper_tourfixture.h"
#include "modalseam.h"
#include "xmlalarmdocuments.h"
#include "xmlalarmlink.h"
#include "xmlmonitorscheme.h"

namespace {

// One document as this test edits it here and another workstation stores it.
struct UploadedDocument
{
    int type = 0;
    // The other workstation's store of the record edited here (to), and its store of the same
    // record again (back to from).
    QByteArray from, to;
    // Its store of another record while the question stands.
    QByteArray laterFrom, laterTo;
    // The value of the record both edit, as the server holds it.
    std::function<QString(const QByteArray &server)> value;
    QString mine, theirs; // that value as set here, and as the other workstation set it
    // Whether the box the upload ends with names success (the schemes' page tells that itself).
    bool toldSuccess = true;
};

QByteArray demoDocument(const char *name)
{
    QFile file(clienttest::sourceDir("/resources/app/demo-server/documents/") + name + ".xml");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(int type, const QByteArray &text)
{
    QCOMPARE(P_Client_SetServerDocument(type, text.constData(), text.size()), 0);
}

// The other workstation's store: one text replaced in what the server holds now.
bool storeThere(int type, const QByteArray &from, const QByteArray &to)
{
    QByteArray text = CorsettControl::document(type);
    if (!text.contains(from))
        return false;
    text.replace(from, to);
    return P_Client_SetServerDocument(type, text.constData(), text.size()) == 0;
}

QString depotDwell(const QByteArray &server)
{
    XMLMonitorScheme scheme;
    if (scheme.Parse(server.constData()) != 0)
        return QStringLiteral("unread");
    const MonitorTask *depot = scheme.FindTask("Depot");
    if (!depot)
        return QStringLiteral("none");
    return QString::number(depot->Window(1)->Channel(0)->timeSpan);
}

const QByteArray kSchemes = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n"
                            "    <PROGRAM id=\"1\" name=\"A\" used=\"1\" />\n"
                            "    <GLOBAL index=\"2\" />\n</PPRPROGRAM>\n";

// The list's own record of the task "Depot", which its editor changes.
MonitorTask *listedDepot(CTourTaskList &list)
{
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (MonitorTask *task = CTourTaskList::taskOf(list.topLevelItem(i)))
            if (QByteArray(task->Name()) == "Depot")
                return task;
    return nullptr;
}
} // namespace

class TestDocumentUpload : public QObject
{
    Q_OBJECT

    TourFixture m_fixture;
    QByteArray m_served;

    UploadedDocument document(const QString &name) const
    {
        UploadedDocument d;
        if (name == "alarm settings") {
            d.type = P_CLIENT_DOC_ALARM_GLOBAL;
            d.from = "<Period begintime=\"08:00\" endtime=\"20:00\"";
            d.to = "<Period begintime=\"08:00\" endtime=\"19:00\"";
            d.laterFrom = "<VideoStay value=\"30\"/>";
            d.laterTo = "<VideoStay value=\"45\"/>";
            d.value = [](const QByteArray &server) {
                XMLAlarmGlobal doc;
                if (doc.Parse(server.constData()) != 0)
                    return QStringLiteral("unread");
                const auto *period = doc.period(0);
                return QStringLiteral("%1:%2-%3:%4").arg(period->beginHour).arg(period->beginMinute).arg(period->endHour).arg(period->endMinute);
            };
            d.mine = "7:15-20:0";
            d.theirs = "8:0-19:0";
        } else if (name == "alarm arming") {
            d.type = P_CLIENT_DOC_ALARM_ENABLE;
            d.from = "motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"255\"";
            d.to = "motion=\"1\" lost=\"1\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"1\"";
            d.laterFrom = "<Device id=\"D2004\" harddisk=\"0\" outside=\"11\" exTime=\"10\"";
            d.laterTo = "<Device id=\"D2004\" harddisk=\"0\" outside=\"11\" exTime=\"11\"";
            d.value = [](const QByteArray &server) {
                XMLAlarmEnable doc;
                if (doc.Parse(server.constData()) != 0 || !doc.FindDevice("D1002"))
                    return QStringLiteral("unread");
                const auto *channel = doc.FindDevice("D1002")->GetChannel(0);
                return QStringLiteral("%1/%2").arg(channel->GetLost()).arg(channel->GetLostTime());
            };
            d.mine = "1/0";
            d.theirs = "1/1";
        } else if (name == "alarm linkage") {
            d.type = P_CLIENT_DOC_ALARM_LINK;
            d.from = "<VideoLost resumeTask=\"0\" notice=\"0\" view=\"1\" popVideo=\"0\"/>";
            d.to = "<VideoLost resumeTask=\"0\" notice=\"0\" view=\"1\" popVideo=\"0\" soundFile=\"there.wav\"/>";
            d.laterFrom = "prePoint=\"3\"";
            d.laterTo = "prePoint=\"4\"";
            d.value = [](const QByteArray &server) {
                XMLAlarmLink doc;
                if (doc.Parse(server.constData()) != 0 || !doc.FindDevice("D1002C01") || !doc.FindDevice("D1002C01")->FindItem(1))
                    return QStringLiteral("unread");
                return QString::fromLatin1(doc.FindDevice("D1002C01")->FindItem(1)->GetSoundFile());
            };
            d.mine = "loss.wav";
            d.theirs = "there.wav";
        } else if (name == "TV wall schemes") {
            d.type = P_CLIENT_DOC_PRE_PROGRAM;
            d.from = "<PROGRAM id=\"1\" name=\"A\"";
            d.to = "<PROGRAM id=\"1\" name=\"There\"";
            d.laterFrom = "<GLOBAL index=\"2\"";
            d.laterTo = "<PROGRAM id=\"5\" name=\"Later\" used=\"0\" />\n    <GLOBAL index=\"6\"";
            d.value = [](const QByteArray &server) {
                CXmlDecoderPreProgramManager doc;
                if (doc.Parse(server.constData()) != 0 || !doc.FindById(1))
                    return QStringLiteral("unread");
                return doc.FindById(1)->name;
            };
            d.mine = "Here";
            d.theirs = "There";
            d.toldSuccess = false;
        } else {
            d.type = P_CLIENT_DOC_MONITOR_SCHEME;
            d.laterFrom = "<Channel id=\"D1002C01\" subStream=\"2\" timeSpan=\"15\"";
            d.laterTo = "<Channel id=\"D1002C01\" subStream=\"2\" timeSpan=\"45\"";
            d.value = depotDwell;
            d.mine = "70";
            if (name == "tour scheme") {
                d.from = "timeSpan=\"300\"";
                d.to = "timeSpan=\"99\"";
                d.theirs = "99";
            } else {
                // Depot deleted there: the task is one unit.
                const int at = m_served.indexOf("<Task id=\"1\"");
                d.from = m_served.mid(at, m_served.indexOf("</Task>", at) + 7 - at);
                d.to = QByteArray();
                d.theirs = "none";
            }
        }
        return d;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp(false));
        m_served = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        QVERIFY(m_served.contains("name=\"Depot\""));
    }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void cleanup()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        TourFixture::loadScheme(m_served);
    }

    void everyDocumentGoesUpOneWay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("at"); // what happens at the question
        for (const char *name : {"alarm settings", "alarm arming", "alarm linkage", "TV wall schemes", "tour scheme",
                                 "tour scheme, a task deleted there"}) {
            for (const char *at : {"Yes", "No", "Cancel", "a store while asked", "a store at every answer"}) {
                if (QByteArray(name).contains("deleted there") && QByteArray(at) == "a store at every answer")
                    continue; // a task deleted there and edited here is asked about once: the second round adds it
                QTest::addRow("%s, %s", name, at) << name << at;
            }
        }
    }

    void everyDocumentGoesUpOneWay()
    {
        QFETCH(QString, name);
        QFETCH(QString, at);
        const UploadedDocument d = document(name);
        CClient *client = CClient::instance();
        // As read here.
        std::unique_ptr<CTourTaskList> list;
        if (d.type >= P_CLIENT_DOC_ALARM_GLOBAL && d.type <= P_CLIENT_DOC_ALARM_LINK) {
            const char *const files[] = {"alarm-global", "alarm-enable", "alarm-link"};
            put(d.type, demoDocument(files[d.type - P_CLIENT_DOC_ALARM_GLOBAL]));
            QCOMPARE(client->loadAlarmConfigs(), 0);
            QVERIFY(client->alarmDocumentRead(d.type));
            if (d.type == P_CLIENT_DOC_ALARM_GLOBAL) {
                client->alarmGlobal()->period(0)->beginHour = 7;
                client->alarmGlobal()->period(0)->beginMinute = 15;
            } else if (d.type == P_CLIENT_DOC_ALARM_ENABLE) {
                client->alarmEnable()->FindDevice("D1002")->GetChannel(0)->SetLost(1);
                client->alarmEnable()->FindDevice("D1002")->GetChannel(0)->SetLostTime(0);
            } else {
                client->alarmLink()->FindDevice("D1002C01")->FindItem(1)->SetSoundFile("loss.wav");
            }
        } else if (d.type == P_CLIENT_DOC_PRE_PROGRAM) {
            put(d.type, kSchemes);
            QCOMPARE(client->loadDecoderPreProgram(), 0);
            client->preProgramManager()->FindById(1)->name = QStringLiteral("Here");
        } else {
            list.reset(new CTourTaskList);
            list->show();
            MonitorTask *depot = listedDepot(*list);
            QVERIFY(depot);
            depot->Window(1)->Channel(0)->timeSpan = 70;
        }
        const QByteArray read = CorsettControl::document(d.type);
        QVERIFY(d.value(read) != d.mine && d.value(read) != d.theirs);
        // The other workstation's store of the same record since the read.
        QVERIFY(storeThere(d.type, d.from, d.to));
        const QByteArray theirs = CorsettControl::document(d.type);

        const int answer = at == "No" ? int(QMessageBox::No) : at == "Cancel" ? int(QMessageBox::Cancel) : int(QMessageBox::Yes);
        QStringList told;
        int questions = 0;
        QMessageBox::StandardButton enterAnswers = QMessageBox::Abort;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            told << r.text;
            if (r.icon != QMessageBox::Question)
                return int(QMessageBox::Ok);
            ++questions;
            enterAnswers = r.defaultButton;
            if (at == "a store while asked" && questions == 1)
                storeThere(d.type, d.laterFrom, d.laterTo);
            // The same record stored there again, at every answer given here.
            if (at == "a store at every answer" && !storeThere(d.type, d.to, d.from))
                storeThere(d.type, d.from, d.to);
            return answer;
        });
        if (d.type >= P_CLIENT_DOC_ALARM_GLOBAL && d.type <= P_CLIENT_DOC_ALARM_LINK)
            client->uploadAlarmConfig(d.type, true);
        else if (d.type == P_CLIENT_DOC_PRE_PROGRAM)
            client->saveDecoderPreProgram();
        else
            list->uploadTasks();

        const QByteArray server = CorsettControl::document(d.type);
        const QString question = told.value(0);
        QVERIFY2(!told.isEmpty(), qPrintable(name));
        // Enter at the tour tasks' question keeps the other client's, as that question always did.
        QCOMPARE(enterAnswers, name.startsWith("tour") ? QMessageBox::No : QMessageBox::NoButton);
        if (at == "a store at every answer") {
            // Asked as often as the upload asks at most, and the last store there is not
            // overwritten: the operator is told so.
            QCOMPARE(questions, DocumentUpload::kQuestions);
            QCOMPARE(told.size(), DocumentUpload::kQuestions + 1);
            QVERIFY2(told.last().contains("at every answer given here"), qPrintable(told.last()));
            QVERIFY(d.value(server) != d.mine);
            QVERIFY(server == theirs || d.value(server) == d.value(read));
            return;
        }
        QCOMPARE(questions, 1);
        if (at == "Cancel") {
            QCOMPARE(server, theirs);
            QCOMPARE(told, QStringList{question});
            return;
        }
        QCOMPARE(d.value(server), at == "No" ? d.theirs : d.mine);
        if (at == "a store while asked")
            QVERIFY2(server.contains(d.laterTo.right(20)), server.constData());
        QStringList expected{question};
        // No to the one alarm record edited here keeps the other workstation's: the server holds
        // what would go already, and nothing is sent or told. A tour save whose only task was left
        // to the other workstation sent nothing to tell either.
        const bool alarm = d.type >= P_CLIENT_DOC_ALARM_GLOBAL && d.type <= P_CLIENT_DOC_ALARM_LINK;
        const bool nothingSent = at == "No" && server == theirs && (alarm || name.contains("deleted there"));
        if (d.toldSuccess && !nothingSent)
            expected << QStringLiteral("Tip.Upload successfully!");
        QCOMPARE(told, expected);
    }

    // Nothing of this side's document is other than what the server holds (nothing edited here,
    // with or without another workstation's store since the read, or the one record edited here
    // left to the other workstation at the question): nothing is stored, so the other workstation
    // is told of no change, and no success is told of nothing. What is here follows the server.
    // The tour scheme holds a default task another program stored: the one the list would build
    // gives way to it.
    void nothingChangedHereIsNotStored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("here");
        for (const char *name : {"alarm settings", "alarm arming", "alarm linkage", "TV wall schemes", "tour scheme"}) {
            QTest::addRow("%s, nothing edited", name) << name << "nothing";
            QTest::addRow("%s, nothing edited, stored there since", name) << name << "stored there";
            // The alarm documents' No is in everyDocumentGoesUpOneWay.
            if (QByteArray(name) == "TV wall schemes" || QByteArray(name) == "tour scheme")
                QTest::addRow("%s, edited, No keeps theirs", name) << name << "No";
        }
    }
    void nothingChangedHereIsNotStored()
    {
        QFETCH(QString, name);
        QFETCH(QString, here);
        const UploadedDocument d = document(name);
        CClient *client = CClient::instance();
        const bool alarm = d.type >= P_CLIENT_DOC_ALARM_GLOBAL && d.type <= P_CLIENT_DOC_ALARM_LINK;
        std::unique_ptr<CTourTaskList> list;
        if (alarm) {
            const char *const files[] = {"alarm-global", "alarm-enable", "alarm-link"};
            put(d.type, demoDocument(files[d.type - P_CLIENT_DOC_ALARM_GLOBAL]));
            QCOMPARE(client->loadAlarmConfigs(), 0);
        } else if (d.type == P_CLIENT_DOC_PRE_PROGRAM) {
            put(d.type, kSchemes);
            QCOMPARE(client->loadDecoderPreProgram(), 0);
            if (here == "No")
                client->preProgramManager()->FindById(1)->name = d.mine;
        } else {
            QByteArray withDefault = m_served;
            QVERIFY(withDefault.contains("idCreator=\"2\""));
            withDefault.replace("idCreator=\"2\"", "idCreator=\"3\"");
            withDefault.replace("</Tasks>", "<Task id=\"3\" name=\"Default Task\" windows=\"1\"><Window wndNO=\"1\">"
                                            "<Channel id=\"D1004C01\" subStream=\"2\" timeSpan=\"20\" presetPos=\"0\" />"
                                            "</Window></Task></Tasks>");
            TourFixture::loadScheme(withDefault);
            list.reset(new CTourTaskList);
            list->show();
            QVERIFY(CorsettControl::document(d.type).contains("name=\"Default Task\""));
            if (here == "No") {
                MonitorTask *depot = listedDepot(*list);
                QVERIFY(depot);
                depot->Window(1)->Channel(0)->timeSpan = d.mine.toInt();
            }
        }
        if (here != "nothing")
            QVERIFY(storeThere(d.type, d.from, d.to));
        const QByteArray held = CorsettControl::document(d.type);
        QStringList told;
        ModalSeam::setAnswerer([&told](const ModalRequest &r) {
            told << r.text;
            return r.icon == QMessageBox::Question ? int(QMessageBox::No) : int(QMessageBox::Ok);
        });
        CorsettControl::clearCalls();
        // Done: nothing is left to go up.
        if (alarm)
            QCOMPARE(client->uploadAlarmConfig(d.type, true), 2);
        else if (d.type == P_CLIENT_DOC_PRE_PROGRAM)
            QCOMPARE(client->saveDecoderPreProgram(), int(CClient::PreProgramUnchanged));
        else
            QVERIFY(list->uploadTasks());
        QCOMPARE(CorsettControl::calls("P_Client_SetServerDocument").size(), 0);
        QCOMPARE(CorsettControl::document(d.type), held);
        QCOMPARE(told.size(), here == "No" ? 1 : 0);
        // What is here, and what live alarms act on, follows what the server holds.
        if (here != "nothing" && d.type == P_CLIENT_DOC_ALARM_GLOBAL) {
            QCOMPARE(int(client->alarmGlobal()->period(0)->endHour), 19);
            QCOMPARE(int(client->appliedAlarmGlobal()->period(0)->endHour), 19);
        }
        if (here != "nothing" && d.type == P_CLIENT_DOC_PRE_PROGRAM)
            QCOMPARE(client->preProgramManager()->FindById(1)->name, d.theirs);
        if (list) {
            QVERIFY(!list->hasUnsavedEdits());
            XMLMonitorScheme shown;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (MonitorTask *task = CTourTaskList::taskOf(list->topLevelItem(i)))
                    shown.PushTask(task->Clone());
            QCOMPARE(depotDwell(shown.Print()), here == "nothing" ? QStringLiteral("300") : d.theirs);
        }
    }
};

QTEST_MAIN(TestDocumentUpload)
#include "tst_documentupload.moc"
