// The live layout file: what is written for each kind of window, against a golden file, and what
// a restore rebuilds from it.
#include <QtTest>
#include <QTemporaryDir>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cplaywndinfo.h"
#include "livelayoutfile.h"
#include "modalseam.h"

namespace {
void *h(quintptr v) { return reinterpret_cast<void *>(v); }
} // namespace

// A video grid with pages of windows; window handles are 0x100 + index.
class FakeGrid : public QObject
{
    Q_OBJECT
public:
    explicit FakeGrid(quintptr base) : m_base(base) {}
    QList<int> pages;
    QList<QList<int>> shown;
    Q_INVOKABLE int GetPageCount() const { return pages.size(); }
    Q_INVOKABLE int GetPageWndCount(int page) const { return pages.value(page); }
    Q_INVOKABLE int GetWndIndex(void *wnd) const
    {
        const qint64 i = qint64(quintptr(wnd)) - qint64(m_base);
        return i >= 0 && i < total() ? int(i) : -1;
    }
    Q_INVOKABLE void *GetWndHandle(int index) const
    {
        return index >= 0 && index < total() ? h(m_base + quintptr(index)) : nullptr;
    }
    Q_INVOKABLE void SetShowWndNum(int count, int page, int allowNew)
    {
        shown << QList<int>{count, page, allowNew};
        while (pages.size() <= page)
            pages << 0;
        pages[page] = count;
    }

private:
    int total() const
    {
        int n = 0;
        for (int p : pages)
            n += p;
        return n;
    }
    quintptr m_base;
};

class TestLiveLayoutFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QDir(m_dir.path()).mkpath(QStringLiteral("Language"));
        CInitLanguage::instance()->init(m_dir.path());
        CClient::instance()->localSettings().DefaultFluency = 0;
    }
    void cleanupTestCase() { CClient::release(); }
    void init()
    {
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        for (CPlayWndInfo *info : qAsConst(reg->m_liveWnds))
            if (info)
                info->clear();
        reg->m_planState = 0;
        reg->m_planTaskName.clear();
        m_grid.pages = {4, 9};
        m_grid.shown.clear();
        CGlobalRegistry::registerObject(QStringLiteral("DisplayBox"), &m_grid);
    }

    void noGridNoFile();
    void goldenFile();
    void restoreRebuilds();
    void restoreStops_data();
    void restoreStops();
    void leadingInt_data();
    void leadingInt();

private:
    CPlayWndInfo *record(quintptr wnd)
    {
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(h(wnd));
        info->m_hWnd = h(wnd);
        return info;
    }
    QString path() const { return m_dir.path() + QStringLiteral("/preview.xml"); }
    void fillWindows()
    {
        CPlayWndInfo *a = record(0x101); // playing, defaults
        a->m_nOpenType = 1;
        a->m_nStream = 2;
        a->m_strChannelId = QStringLiteral("D1001C02");
        a->m_nState = 1;
        a->m_nFluency = 0;
        CPlayWndInfo *b = record(0x105); // other open type, changed colours and fluency
        b->m_nOpenType = 2;
        b->setColor(10, 20, 30, 40);
        b->m_nFluency = 3;
        CPlayWndInfo *c = record(0x107); // nothing to keep
        c->m_nOpenType = 3;
        c->m_nFluency = 0;
    }

    QTemporaryDir m_dir;
    FakeGrid m_grid{0x100};
};

void TestLiveLayoutFile::noGridNoFile()
{
    {
        FakeGrid gone(0x900);
        CGlobalRegistry::registerObject(QStringLiteral("DisplayBox"), &gone);
    }
    QVERIFY(!CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    QFile::remove(path());
    LiveLayoutFile::save(path());
    QVERIFY(!QFile::exists(path()));
}

void TestLiveLayoutFile::goldenFile()
{
    fillWindows();
    CGlobalRegistry::instance()->m_planState = 1;
    CGlobalRegistry::instance()->m_planTaskName = QStringLiteral("Morning");
    LiveLayoutFile::save(path());
    QFile written(path());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QFile golden(QStringLiteral(CLIENT_TEST_DATA "/preview/preview.xml"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()), QString::fromUtf8(golden.readAll()));
}

void TestLiveLayoutFile::restoreRebuilds()
{
    fillWindows();
    LiveLayoutFile::save(path());
    // Forget everything, then read it back into a grid of one page.
    init();
    m_grid.pages = {1};
    LiveLayoutFile::restore(path(), false);
    QCOMPARE(m_grid.shown, (QList<QList<int>>{{4, 0, 1}, {9, 1, 1}}));
    QCOMPARE(CGlobalRegistry::instance()->m_liveSplitCount, 4);
    CPlayWndInfo *b = CGlobalRegistry::instance()->getPlayWndInfo(h(0x105));
    QVERIFY(b->m_bColorSet);
    QCOMPARE((QList<int>{b->m_nBrightness, b->m_nContrast, b->m_nSaturation, b->m_nHue}),
             (QList<int>{10, 20, 30, 40}));
    QCOMPARE(b->m_nFluency, 3);

    // All four colours at 64 clear the changed flag again.
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    text.replace("10:20:30:40", "64:64:64:64");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    LiveLayoutFile::restore(path(), false);
    QVERIFY(!b->m_bColorSet);
}

void TestLiveLayoutFile::restoreStops_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QList<QList<int>>>("shown");
    QTest::addColumn<int>("brightness"); // of window 1 after the restore
    const QByteArray wnd = "<Wnd WndNo=\"1\" DefaultColor=\"5:6:7:8\"/>";
    QTest::newRow("malformed") << QByteArray("<preview><monitor Page=\"1\"") << QList<QList<int>>{} << 64;
    QTest::newRow("no monitor") << QByteArray("<preview/>") << QList<QList<int>>{} << 64;
    QTest::newRow("no Page") << QByteArray("<preview><monitor WndCount=\"4\">" + wnd + "</monitor></preview>")
                             << QList<QList<int>>{} << 64;
    QTest::newRow("fewer counts than pages")
        << QByteArray("<preview><monitor Page=\"3\" WndCount=\"9,x\">" + wnd + "</monitor></preview>")
        << QList<QList<int>>{{9, 0, 1}} << 5;
    QTest::newRow("Wnd without WndNo stops")
        << QByteArray("<preview><monitor Page=\"1\" WndCount=\"4\"><Wnd DefaultColor=\"1:1:1:1\"/>" + wnd
                      + "</monitor></preview>")
        << QList<QList<int>>{{4, 0, 1}} << 64;
    QTest::newRow("number past the windows")
        << QByteArray("<preview><monitor Page=\"1\" WndCount=\"4\"><Wnd WndNo=\"40\" DefaultColor=\"1:1:1:1\"/>"
                      + wnd + "</monitor></preview>")
        << QList<QList<int>>{{4, 0, 1}} << 5;
    QTest::newRow("short colour") << QByteArray("<preview><monitor Page=\"1\" WndCount=\"4\"><Wnd WndNo=\"1\" "
                                                "DefaultColor=\"5\"/></monitor></preview>")
                                  << QList<QList<int>>{{4, 0, 1}} << 5;
}

void TestLiveLayoutFile::restoreStops()
{
    QFETCH(QByteArray, xml);
    QFETCH(QList<QList<int>>, shown);
    QFETCH(int, brightness);
    m_grid.pages = {4};
    CPlayWndInfo *one = record(0x101);
    one->setColor(64, 64, 64, 64);
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml);
    f.close();
    LiveLayoutFile::restore(path(), true);
    QCOMPARE(m_grid.shown, shown);
    QCOMPARE(one->m_nBrightness, brightness);
}

void TestLiveLayoutFile::leadingInt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QByteArray("12") << 12;
    QTest::newRow("blanks and tail") << QByteArray("  7abc") << 7;
    QTest::newRow("sign") << QByteArray("-3") << -3;
    QTest::newRow("no digits") << QByteArray("x1") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
}

void TestLiveLayoutFile::leadingInt()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(LiveLayoutFile::leadingInt(text.constData()), value);
}

QTEST_MAIN(TestLiveLayoutFile)
#include "tst_livelayoutfile.moc"
