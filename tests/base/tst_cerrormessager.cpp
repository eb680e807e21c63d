/*
 * Tests the error box helper by replacing the modal dialog with an answerer that records each
 * request and the thread it arrived on. Each case checks the icon, title, text and buttons. Every
 * case first builds its own application folder and resets the language and messager singletons, so
 * it starts only from the files it wrote. The worker-thread cases check that requests made off the
 * GUI thread are not shown there, and arrive on the GUI thread once its event loop runs.
 */
#include <QtTest>
#include "cerrormessager.h"
#include "cinitlanguage.h"
#include "helper_appfolder.h"
#include "modalseam.h"

class TestCErrorMessager : public QObject
{
    Q_OBJECT
private:
    // The requests the answerer saw, in order; m_threads holds the thread each one came on, index
    // for index.
    QList<ModalRequest> m_seen;
    QList<QThread *> m_threads;
    TempAppFolder *m_app = nullptr;

    // Returns an empty array when the file cannot be opened, so a missing shipped file gives an
    // empty copy and the case fails on its texts instead.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // An application folder with the shipped errors.ini and English language file.
    void makeApp(bool withErrors)
    {
        delete m_app;
        m_app = new TempAppFolder;
        m_app->write("Language/English.lang", readFile(clienttest::appDir("/Language/English.lang")));
        m_app->write("skin/Pellmark/skin.xml", "<Skin/>");
        if (withErrors)
            m_app->write("errors.ini", readFile(clienttest::appDir("/errors.ini")));
        // The language singleton is released and then initialised from this folder, and the
        // messager is released too, so nothing from an earlier case carries over.
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_app->path());
        CErrorMessager::release();
    }

private slots:
    void init()
    {
        m_seen.clear();
        m_threads.clear();
        // Answers every box with Ok at once, so no real dialog ever waits for a user.
        ModalSeam::setAnswerer([this](const ModalRequest &r) {
            m_seen << r;
            m_threads << QThread::currentThread();
            return int(QMessageBox::Ok);
        });
    }
    void cleanup()
    {
        // The answerer captures this object, so it is cleared before the case's members are torn
        // down.
        ModalSeam::setAnswerer({});
        CErrorMessager::release();
        CInitLanguage::release();
        delete m_app;
        m_app = nullptr;
    }

    void errorNumberShowsItsText_data()
    {
        QTest::addColumn<bool>("withErrors");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        // Numbers are looked up in errors.ini. A number not found there, positive ones included,
        // is shown as its decimal text, and so is any number when errors.ini is absent: -9999
        // shows "-9999".
        QTest::newRow("offline device") << true << -114 << "The device is offline";
        QTest::newRow("no right") << true << -113 << "No right to monitor this channel";
        QTest::newRow("not found") << true << -116 << "The device, channel or recording asked for does not exist";
        QTest::newRow("unknown number") << true << -9999 << "-9999";
        QTest::newRow("positive unknown") << true << 5 << "5";
        QTest::newRow("no errors.ini") << false << -114 << "-114";
    }
    void errorNumberShowsItsText()
    {
        QFETCH(bool, withErrors);
        QFETCH(int, number);
        QFETCH(QString, text);
        makeApp(withErrors);
        CErrorMessager::instance()->showError(number);
        QCOMPARE(m_seen.size(), 1);
        QCOMPARE(m_seen[0].icon, QMessageBox::Critical);
        QCOMPARE(m_seen[0].title, QString("Prompt")); // "System.Prompt" translated
        QCOMPARE(m_seen[0].text, text);
        QCOMPARE(m_seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void boxTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        // Types 0 to 3 choose the icon, and only 3 adds Cancel. Any other value, such as 9 or -1,
        // falls back to Information with Ok.
        QTest::newRow("0 information") << 0 << int(QMessageBox::Information) << int(QMessageBox::Ok);
        QTest::newRow("1 warning") << 1 << int(QMessageBox::Warning) << int(QMessageBox::Ok);
        QTest::newRow("2 critical") << 2 << int(QMessageBox::Critical) << int(QMessageBox::Ok);
        QTest::newRow("3 question") << 3 << int(QMessageBox::Question)
                                    << int(QMessageBox::Ok | QMessageBox::Cancel);
        QTest::newRow("other information") << 9 << int(QMessageBox::Information) << int(QMessageBox::Ok);
        QTest::newRow("negative information") << -1 << int(QMessageBox::Information) << int(QMessageBox::Ok);
    }
    void boxTypes()
    {
        QFETCH(int, type);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        makeApp(true);
        CErrorMessager::instance()->showMessageBox("System.Prompt", "Tip.DeviceOffLine.", type);
        QCOMPARE(m_seen.size(), 1);
        QCOMPARE(int(m_seen[0].icon), icon);
        QCOMPARE(int(m_seen[0].buttons), buttons);
        QCOMPARE(m_seen[0].title, QString("Prompt"));
        QCOMPARE(m_seen[0].text, QString("The device is offline"));
    }

    void untranslatedTextShownAsItStands()
    {
        makeApp(true);
        // A text key with no translation is shown as it stands, prefix included.
        CErrorMessager::instance()->showMessageBox("System.Prompt", "Tip.No such key", 0);
        QCOMPARE(m_seen.size(), 1);
        QCOMPARE(m_seen[0].text, QString("Tip.No such key"));
    }

    void madeByWorkerStillShowsOnGuiThread()
    {
        makeApp(true);
        // The first instance() call happens on the worker, yet the object must still end up owned
        // by the GUI thread and show its box there.
        QThread *worker = QThread::create([] { CErrorMessager::instance()->showError(-114); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QCOMPARE(CErrorMessager::instance()->thread(), qApp->thread());
        // QTRY_COMPARE spins the event loop until the queued request has arrived, or its default
        // timeout runs out.
        QTRY_COMPARE(m_seen.size(), 1);
        QCOMPARE(m_threads[0], qApp->thread());
        QCOMPARE(m_seen[0].text, QString("The device is offline"));
    }

    void workerRequestsShowOnGuiThread()
    {
        makeApp(true);
        CErrorMessager *m = CErrorMessager::instance();
        QThread *worker = QThread::create([m] {
            m->showError(-114);
            // A second call of another kind checks that the requests keep their order and the
            // warning icon of type 1 across the move to the GUI thread.
            m->showMessageBox("System.Prompt", "Tip.LoginDevice failed", 1);
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QVERIFY(m_seen.isEmpty()); // nothing shown on the worker
        QTRY_COMPARE(m_seen.size(), 2);
        QCOMPARE(m_seen[0].text, QString("The device is offline"));
        QCOMPARE(m_seen[1].text, QString("Login to the device failed"));
        QCOMPARE(m_seen[1].icon, QMessageBox::Warning);
        // Every request, not just the first, must have run on the GUI thread.
        for (QThread *t : m_threads)
            QCOMPARE(t, qApp->thread());
    }
};

QTEST_MAIN(TestCErrorMessager)
#include "tst_cerrormessager.moc"
