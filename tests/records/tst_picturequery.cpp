// The picture query: the search tab's sources and checks, the device query walked record by
// record, and the window that downloads the found pictures into its thumbnail list.
#include "cclient.h"
#include "cdevicemanager.h"
#include "cdevicepicture.h"
#include "cdevicepictureoption.h"
#include "cglobalregistry.h"
#include "chttpclient.h"
#include "cinitlanguage.h"
#include "clistwidgetuse.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "corsett_control.h"
#include "corsett_picturecontrol.h"
#include "helper_alarmclient.h"
#include "helper_pictures.h"
#include "localzone.h"
#include "modalseam.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

namespace {

const QString kPictureNotFound = QStringLiteral("Tip.PictureNotFound");

// Checks (or unchecks) a tree row the way the view does, then reports the click.
void check(CRecordQueryOption *option, const QString &id, bool on = true)
{
    const QModelIndex i = findId(option->treeView()->model(), id);
    QVERIFY2(i.isValid(), qPrintable(id));
    option->treeView()->model()->setData(i, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    option->onClickTree(i);
}

// Device source, the kind code, on 2026-03-01.
void chooseDevice(CDevicePictureOption *option, int kind = 18)
{
    option->sourceBox()->setCurrentIndex(option->sourceBox()->findData(CDevicePictureOption::Device));
    option->typeBox()->setCurrentIndex(option->typeBox()->findData(kind));
    option->dateEdit()->setDate(QDate(2026, 3, 1));
}

QString channelName(const QString &id)
{
    CChannel *c = CDeviceManager::getChannel(id);
    return c ? c->name() : QString();
}

} // namespace

class TestPictureOption : public QObject
{
    Q_OBJECT

    AlarmClientFixture m_fixture;
    CDevicePictureOption *m_option = nullptr;

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        CorsettControl::clearCalls();
        CorsettControl::setPictureBaseUrl(QStringLiteral("http://127.0.0.1:9"));
        CGlobalRegistry::instance()->m_multiPlay = false;
        m_option = new CDevicePictureOption(nullptr, 0);
        m_option->treeView()->expandAll();
        takeMessages();
    }
    void cleanup()
    {
        m_option->onFilterChanged(QString()); // the tree model is shared: leave nothing checked
        delete m_option;
        CorsettControl::setRecordCatalogue("D1001C01", 1, {});
        CorsettControl::setRecordCatalogue("D1004C01", 1, {});
        CorsettControl::setPictureBaseUrl(QString());
    }

    void listsAndDefaults()
    {
        QCOMPARE(m_option->objectName(), QString("PlaybackOption"));
        QList<int> sources, kinds;
        for (int i = 0; i < m_option->sourceBox()->count(); ++i)
            sources << m_option->sourceBox()->itemData(i).toInt();
        for (int i = 0; i < m_option->typeBox()->count(); ++i)
            kinds << m_option->typeBox()->itemData(i).toInt();
        QCOMPARE(sources, (QList<int>{0, 1, 2}));
        QCOMPARE(kinds, (QList<int>{18, 19, 20, 21, 22}));
        QCOMPARE(m_option->sourceBox()->currentIndex(), 0);
        QCOMPARE(m_option->typeBox()->currentIndex(), 0);
        QStringList labels;
        for (const QLabel *l : m_option->findChildren<QLabel *>())
            labels << l->text();
        QVERIFY(labels.contains("Playback.Source"));
        QVERIFY(!labels.contains("DeviceAlarm.RecordSource"));
    }

    // Channels ticked for the playback page's multi-play show here too: with more than one
    // ticked nothing is searched and the operator is told to choose one.
    void searchWithSeveralTickedIsRefused()
    {
        CGlobalRegistry::instance()->m_multiPlay = true;
        check(m_option, "D1001C01");
        check(m_option, "D1001C02");
        chooseDevice(m_option);
        m_option->resize(300, 600);
        m_option->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_option));
        QSignalSpy open(m_option, &CDevicePictureOption::onOpenPictureUrl);
        QAbstractButton *search = m_option->searchButton();
        QTest::mouseClick(m_option->windowHandle(), Qt::LeftButton, {}, search->mapTo(m_option, search->rect().center()));
        QCOMPARE(takeMessages(), QStringList{"Tip.please choose right channel"});
        QVERIFY(CorsettControl::calls("P_Client_QueryRecordOpen").isEmpty());
        QCOMPARE(open.count(), 0);
    }

    // What a search does by source, before any check of the inputs.
    void searchBySource_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("localSignals");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("clears"); // the platform finds none: the list of the search before goes
        QTest::newRow("local, nothing checked, begin after end") << 2 << QString() << 1 << QStringList() << 0;
        QTest::newRow("platform") << 0 << QString("D1001C01") << 0 << QStringList{kPictureNotFound} << 1;
        QTest::newRow("platform, nothing checked") << 0 << QString() << 0 << QStringList{kPictureNotFound} << 1;
    }
    void searchBySource()
    {
        QFETCH(int, source);
        QFETCH(QString, checked);
        QFETCH(int, localSignals);
        QFETCH(QStringList, messages);
        QFETCH(int, clears);
        if (!checked.isEmpty())
            check(m_option, checked);
        m_option->beginTimeEdit()->setTime(QTime(12, 0));
        m_option->endTimeEdit()->setTime(QTime(11, 0));
        QSignalSpy open(m_option, &CDevicePictureOption::onOpenPictureUrl);
        QSignalSpy cleared(m_option, &CDevicePictureOption::clearPicture);
        m_option->sourceBox()->setCurrentIndex(source);
        QCOMPARE(open.count(), 0); // choosing alone emits nothing
        m_option->searchButton()->click();
        QCOMPARE(open.count(), localSignals);
        if (localSignals)
            QCOMPARE(open.first(), (QList<QVariant>{QString(), QString(), 2}));
        QCOMPARE(cleared.count(), clears);
        QCOMPARE(takeMessages(), messages);
        QVERIFY(CorsettControl::calls("P_Client_QueryRecordOpen").isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QDateTime>("begin");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("message");
        QTest::newRow("no channel") << false << at("2026-03-01 00:00:00") << at("2026-03-01 10:00:00") << kNoChannel;
        QTest::newRow("equal times") << true << at("2026-03-01 10:00:00") << at("2026-03-01 10:00:00") << kBadRange;
        QTest::newRow("before 2000") << true << at("1999-12-31 00:00:00") << at("1999-12-31 10:00:00") << kNoRecord;
    }
    void refusals()
    {
        QFETCH(bool, checked);
        QFETCH(QDateTime, begin);
        QFETCH(QDateTime, end);
        QFETCH(QString, message);
        if (checked)
            check(m_option, "D1001C01");
        chooseDevice(m_option);
        QSignalSpy open(m_option, &CDevicePictureOption::onOpenPictureUrl);
        QSignalSpy cleared(m_option, &CDevicePictureOption::clearPicture);
        QCOMPARE(m_option->queryPicture(1, 18, begin, end), 0);
        QCOMPARE(takeMessages(), QStringList{message});
        QCOMPARE(open.count() + cleared.count(), 0);
        QVERIFY(CorsettControl::calls("P_Client_QueryRecordOpen").isEmpty());
    }

    // A begin in the hour the clock skips as daylight saving time starts: the device is asked
    // from the first moment that exists that day.
    void beginInTheSkippedHour()
    {
        const clienttest::LocalZone berlin("Europe/Berlin");
        check(m_option, "D1001C01");
        chooseDevice(m_option);
        m_option->dateEdit()->setDate(QDate(2026, 3, 29));
        m_option->beginTimeEdit()->setTime(QTime(2, 30));
        m_option->onSearched();
        const QList<CorsettControl::Call> calls = CorsettControl::calls("P_Client_QueryRecordOpen");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.value(3), QString("2026-03-29T03:00:00"));
        takeMessages();
    }

    void deviceQueryReportsEachRecordInOrder()
    {
        // the second record has no file name: the SDK gives no address for it, so it is not
        // listed, and the operator learns how many were left out and why
        setDeviceSnapshots("D1001C01", {"2026-03-01 08:00:00", "", "2026-03-01 09:30:00"}, 19);
        check(m_option, "D1001C01");
        chooseDevice(m_option, 19);
        QList<QString> order;
        connect(m_option, &CDevicePictureOption::clearPicture, this, [&] { order << "clear"; });
        connect(m_option, &CDevicePictureOption::onOpenPictureUrl, this,
                [&](const QString &url, const QString &name, int type) {
                    order << url + "|" + name + "|" + QString::number(type);
                });
        m_option->onSearched();
        const QString front = channelName("D1001C01");
        const QString base = "http://127.0.0.1:9/snapshot/D1001/0/";
        QCOMPARE(order, (QList<QString>{
            "clear",
            base + QUrl::toPercentEncoding(snapshotFile("D1001C01", "2026-03-01 08:00:00")) + "|" + front
                + "_D1001C01_20260301080000.jpg|1",
            base + QUrl::toPercentEncoding(snapshotFile("D1001C01", "2026-03-01 09:30:00")) + "|" + front
                + "_D1001C01_20260301093000.jpg|1"}));
        QCOMPARE(CorsettControl::calls("P_Client_QueryRecordOpen").value(0).args.mid(0, 3),
                 (QStringList{"D1001C01", "1", "19"}));
        QCOMPARE(CorsettControl::calls("P_Client_QueryRecordClose").size(), 1);
        QCOMPARE(CorsettControl::calls("P_Client_GetPictureURL").value(0).args.mid(0, 3),
                 (QStringList{"D1001", "0", "0"}));
        const QStringList told = takeMessages();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(CInitLanguage::text("Tip.Pictures without address"))
                     && told.first().endsWith(" 1 (-103)"),
                 qPrintable(told.first()));
        QCOMPARE(m_option->queryPicture(1, 19, at("2026-03-01 00:00:00"), at("2026-03-01 23:59:59")), 2);
        takeMessages();
    }

    void singleChannelDeviceUsesItsChannel()
    {
        setDeviceSnapshots("D1004C01", {"2026-03-01 07:30:00"});
        check(m_option, "D1004");
        chooseDevice(m_option);
        QSignalSpy open(m_option, &CDevicePictureOption::onOpenPictureUrl);
        m_option->onSearched();
        QCOMPARE(CorsettControl::calls("P_Client_QueryRecordOpen").value(0).args.value(0), QString("D1004C01"));
        QCOMPARE(CorsettControl::calls("P_Client_GetPictureURL").value(0).args.mid(0, 2), (QStringList{"D1004", "0"}));
        QCOMPARE(open.count(), 1);
        QCOMPARE(open.first().at(1).toString(),
                 CDeviceManager::getDevice("D1004")->name() + "_D1004C01_20260301073000.jpg");
    }

    // A query that finds nothing and one the SDK refuses both clear the pictures; a refusal is
    // told as one, with its code and the reason the search by file gives for it.
    void nothingFoundOrRefusedStillClears_data()
    {
        QTest::addColumn<int>("openResult"); // 0: the query opens and finds nothing
        QTest::addColumn<QString>("told");
        QTest::newRow("no record") << 0 << kPictureNotFound;
        QTest::newRow("server has no record") << -210 << kPictureNotFound;
        QTest::newRow("no rights") << -205 << "Tip.Query refused: no rights (-205)";
        QTest::newRow("timed out") << -206 << "Tip.Query refused: Query record time out (-206)";
        QTest::newRow("link down") << -601 << "Tip.Query refused (-601)";
    }
    void nothingFoundOrRefusedStillClears()
    {
        QFETCH(int, openResult);
        QFETCH(QString, told);
        if (openResult)
            CorsettControl::scriptResult("P_Client_QueryRecordOpen", openResult);
        setDeviceSnapshots("D1001C01", {"2026-03-02 08:00:00"});
        check(m_option, "D1001C01");
        chooseDevice(m_option);
        QSignalSpy open(m_option, &CDevicePictureOption::onOpenPictureUrl);
        QSignalSpy cleared(m_option, &CDevicePictureOption::clearPicture);
        m_option->onSearched();
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(open.count(), 0);
        QCOMPARE(takeMessages(), QStringList{told});
    }

    void pictureName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("name");
        QTest::newRow("path") << "/mnt/sd/a/b.jpg" << "Front_b.jpg";
        QTest::newRow("no slash") << "b.jpg" << "Front_b.jpg";
        QTest::newRow("ends in slash") << "/mnt/sd/" << "Front_";
        QTest::newRow("empty") << "" << "Front_";
    }
    void pictureName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, name);
        QCOMPARE(CDevicePictureOption::pictureName("Front", fileName), name);
    }
};

class TestPictureWindow : public QObject
{
    Q_OBJECT

    AlarmClientFixture m_fixture;
    QTemporaryDir m_pictures;

    // A window whose search tab has D1001C01 checked for device pictures on 2026-03-01.
    CDevicePicture *newWindow(int timeoutMs = 5000)
    {
        auto *w = new CDevicePicture;
        w->downloader()->setTimeoutMs(timeoutMs);
        w->optionPanel()->treeView()->expandAll();
        check(w->optionPanel(), "D1001C01");
        chooseDevice(w->optionPanel());
        return w;
    }
    static QStringList fourShots()
    {
        return {"2026-03-01 08:00:00", "2026-03-01 08:30:00", "2026-03-01 09:00:00", "2026-03-01 09:30:00"};
    }
    static QString shotName(const QString &time)
    {
        return channelName("D1001C01") + "_" + snapshotFile("D1001C01", time).section('/', -1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        CClient::instance()->localSettings().PicPath = m_pictures.path();
        QVERIFY(!CorsettControl::startPictureServer().isEmpty());
    }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        CorsettControl::clearPictureReplies();
        CorsettControl::clearPictureRequests();
        setDeviceSnapshots("D1001C01", fourShots());
        takeMessages();
    }
    void cleanup()
    {
        CorsettControl::setRecordCatalogue("D1001C01", 1, {});
        CorsettControl::clearPictureReplies();
    }

    void searchFillsTheListOneAtATimeInQueueOrder()
    {
        QScopedPointer<CDevicePicture> w(newWindow());
        QCOMPARE(w->objectName(), QString("DevicePicture"));
        w->optionPanel()->onSearched();
        CListWidgetUse *list = w->pictureList();
        QTRY_COMPARE(list->listView()->count(), 4);
        QStringList expected;
        for (const QString &t : fourShots())
            expected << shotName(t);
        QCOMPARE(itemTexts(*list), expected);
        QCOMPARE(CorsettControl::pictureRequestsAtOnce(), 1);
        QCOMPARE(CorsettControl::pictureRequests().size(), 4);
        // the served JPEG is kept whole and shown as an icon
        QCOMPARE(list->pictureBytes(0), CorsettControl::snapshotJpeg("D1001C01", at("2026-03-01 08:00:00")));
        QVERIFY(!list->listView()->item(0)->icon().isNull());
        // a new search clears the list first
        setDeviceSnapshots("D1001C01", {"2026-03-01 10:00:00"});
        w->optionPanel()->onSearched();
        QTRY_COMPARE(itemTexts(*list), QStringList{shotName("2026-03-01 10:00:00")});
    }

    // A picture that fails is skipped and the rest still arrive, in order; once the search's
    // downloads are done the operator is told how many could not be fetched, on the notice line:
    // the worker's report opens no box, inside which its next reports would run.
    void failedPictureIsSkipped_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QStringList>("failing"); // times of the shots whose download fails
        const QString second = "2026-03-01 08:30:00", last = "2026-03-01 09:30:00";
        QTest::newRow("server never answers: timed out") << 200 << true << QStringList{second};
        QTest::newRow("HTTP 404") << 404 << false << QStringList{second};
        QTest::newRow("HTTP 500") << 500 << false << QStringList{second};
        QTest::newRow("HTTP 404, two of them, the last too") << 404 << false << QStringList{second, last};
    }
    void failedPictureIsSkipped()
    {
        QFETCH(int, status);
        QFETCH(bool, hang);
        QFETCH(QStringList, failing);
        CorsettControl::PictureReply reply;
        reply.status = status;
        reply.hang = hang;
        reply.body = status == 200 ? QByteArray() : QByteArray("no");
        QStringList arriving;
        for (const QString &t : fourShots()) {
            if (failing.contains(t))
                CorsettControl::scriptPictureReply(snapshotFile("D1001C01", t).section('_', -1), reply);
            else
                arriving << shotName(t);
        }
        QScopedPointer<CDevicePicture> w(newWindow(400));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        QSignalSpy notices(CClient::instance(), SIGNAL(sysLog(int,QString)));
        QTest::mouseClick(w->optionPanel()->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(CorsettControl::pictureRequests().size(), 4);
        QTRY_COMPARE(w->pictureList()->listView()->count(), arriving.size());
        QCOMPARE(itemTexts(*w->pictureList()), arriving);
        if (hang)
            QTRY_COMPARE(CorsettControl::pictureRequestsDropped(), 1);
        QString told = CInitLanguage::instance()->translate(QStringLiteral("Tip.Pictures not fetched: %1"));
        told.replace(QLatin1String("%1"), QString::number(failing.size()));
        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(1).toString(), told);
        QCOMPARE(takeMessages(), QStringList()); // no box
    }

    void closingMidDownloadEndsCleanly()
    {
        CorsettControl::PictureReply reply;
        reply.hang = true;
        CorsettControl::scriptPictureReply("_20260301083000.jpg", reply);
        auto *w = newWindow(600000); // only the close can end this download
        w->optionPanel()->onSearched();
        QTRY_COMPARE(CorsettControl::pictureRequests().size(), 2);
        QTRY_COMPARE(w->pictureList()->listView()->count(), 1);
        delete w;
        QTRY_COMPARE(CorsettControl::pictureRequestsDropped(), 1);
        QCOMPARE(CorsettControl::pictureRequests().size(), 2);
    }

    // A new search drops every picture of the one before: the download under way when the list
    // was cleared, and a picture already sent to the list but not yet delivered.
    void clearDropsThePicturesOfTheSearch_data()
    {
        QTest::addColumn<bool>("inFlight"); // cleared with a picture on its way to the list
        QTest::newRow("download under way") << false;
        QTest::newRow("picture on its way to the list") << true;
    }
    void clearDropsThePicturesOfTheSearch()
    {
        QFETCH(bool, inFlight);
        QScopedPointer<CDevicePicture> w(newWindow());
        QSemaphore sent;
        if (inFlight) {
            // Told on the worker, after the picture was queued to the list.
            connect(w->downloader(), &CHttpClient::pictureDownloaded, w.data(),
                    [&sent](const QByteArray &, const QString &, int) { sent.release(); }, Qt::DirectConnection);
        } else {
            // The second download stays under way until the clear ends it: the worker takes
            // nothing more meanwhile, however slow the machine.
            CorsettControl::PictureReply reply;
            reply.hang = true;
            CorsettControl::scriptPictureReply("_20260301083000.jpg", reply);
            w->downloader()->setTimeoutMs(600000);
        }
        w->optionPanel()->onSearched();
        if (inFlight)
            QVERIFY(sent.tryAcquire(1, 20000)); // no event delivered meanwhile
        else
            QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::pictureRequests().size(), 2, 60000);
        w->onClearPicture();
        QCOMPARE(w->pictureList()->listView()->count(), 0);
        if (!inFlight)
            QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::pictureRequestsDropped(), 1, 60000);
        // The worker takes the new address after the running download; the list gets only it.
        w->onOpenPicture(CorsettControl::startPictureServer() + "/snapshot/D1001/1/late_20260301120000.jpg", "late", 1);
        QTRY_COMPARE(itemTexts(*w->pictureList()), QStringList{"late"});
        QVERIFY(CorsettControl::pictureRequests().last().endsWith("late_20260301120000.jpg"));
        if (!inFlight) // the two pictures still queued were never asked for
            QCOMPARE(CorsettControl::pictureRequests().size(), 3);
    }

    // A device search with a download under way and more queued, then a search of another
    // source: the queue and the running download go, nothing of the device search arrives.
    void searchOfAnotherSourceDropsTheDeviceSearch_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("local") << 2 << QStringList{"local.png"};
        QTest::newRow("platform") << 0 << QStringList();
    }
    void searchOfAnotherSourceDropsTheDeviceSearch()
    {
        QFETCH(int, source);
        QFETCH(QStringList, shown);
        QFile png(m_pictures.filePath("local.png"));
        QVERIFY(png.open(QIODevice::WriteOnly));
        QImage(8, 8, QImage::Format_RGB32).save(&png, "PNG");
        png.close();
        auto removePng = qScopeGuard([&png] { png.remove(); });
        CorsettControl::PictureReply reply;
        reply.hang = true;
        CorsettControl::scriptPictureReply("_20260301083000.jpg", reply);
        QScopedPointer<CDevicePicture> w(newWindow(600000)); // only a drop can end that download
        w->optionPanel()->searchButton()->click();
        QTRY_COMPARE(CorsettControl::pictureRequests().size(), 2);
        QTRY_COMPARE(w->pictureList()->listView()->count(), 1);
        QCOMPARE(w->downloader()->pendingRequests(), 2);

        w->optionPanel()->sourceBox()->setCurrentIndex(source);
        w->optionPanel()->searchButton()->click();
        QCOMPARE(w->downloader()->pendingRequests(), 0);
        QTRY_COMPARE(CorsettControl::pictureRequestsDropped(), 1);
        // The worker is free again: a picture queued now is the next one fetched.
        w->onOpenPicture(CorsettControl::startPictureServer() + "/snapshot/D1001/1/late_20260301120000.jpg", "late", 1);
        QTRY_COMPARE(itemTexts(*w->pictureList()), shown + QStringList{"late"});
        QCOMPARE(CorsettControl::pictureRequests().size(), 3);
        takeMessages();
    }

    void openPictureByType()
    {
        QFile png(m_pictures.filePath("a.png"));
        QVERIFY(png.open(QIODevice::WriteOnly));
        QImage(8, 8, QImage::Format_RGB32).save(&png, "PNG");
        png.close();
        QScopedPointer<CDevicePicture> w(newWindow());
        CListWidgetUse *list = w->pictureList();
        list->addPicture("x", "earlier");
        w->onOpenPicture("http://127.0.0.1:9/x.jpg", "x", 3); // unknown type: nothing
        QCOMPARE(itemTexts(*list), QStringList{"earlier"});
        QCOMPARE(w->downloader()->pendingRequests(), 0);
        w->onOpenPicture("http://127.0.0.1:9/x.jpg", "x", 2); // local: the folder replaces the list
        QCOMPARE(itemTexts(*list), QStringList{"a.png"});
        QFile::remove(m_pictures.filePath("a.png"));
    }
};

static int runPictureQueryTests(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestPictureOption t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPictureWindow t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(runPictureQueryTests)

#include "tst_picturequery.moc"
