// The device configuration pages under the shipped skin and language files, as the operator
// sees them: the OSD page holds its titles whole, and the notice of a failed fetch reads
// clearly. The screenshot script keeps the OSD page's pictures.
#include <QtTest>

#include <QLineEdit>
#include <QPropertyAnimation>

#include "cclient.h"
#include "cdeviceconfigcommoninfo.h"
#include "cencodeconfigpanel.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "coutputmodeconfig.h"
#include "coverplayosdwidget.h"
#include "fancymessagebox.h"
#include "helper_configfixture.h"
#include "helper_contrast.h"
#include "modalseam.h"
#include "shippedskin.h"
#include "testpaths.h"

class TestConfigShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        QVERIFY(clienttest::applyShippedSkin());
    }
    void cleanupTestCase()
    {
        qApp->setStyleSheet(QString());
        FancyMessageBox::release();
        m_fixture.tearDown();
    }
    void init()
    {
        CorsettControl::reset();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        CDeviceConfigCommonInfo::release();
        ModalSeam::clearRequests();
        ConfigFixture::clearMessage();
    }

    void osdPage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::newRow("fetched") << "" << "Gate" << "osd-fetched.png";
        QTest::newRow("typed") << "Gate 3" << "Gate 3" << "osd-typed.png";
    }

    // The page's picture shows each title whole inside its white box.
    void osdPage()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, file);
        COutputModeConfig page;
        page.resize(800, 380);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.setDevice(QStringLiteral("D1004"), 3);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 192);
        if (!typed.isEmpty()) {
            QLineEdit *edit = page.channelNameEdit();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        COverplayOSDWidget *box = page.titleBox();
        QCOMPARE(box->text(), title);
        QVERIFY(page.previewRect().contains(box->geometry()));

        const QImage shot = page.grab().toImage();
        const QRect inBox = box->geometry().adjusted(0, 1, 0, -1);
        QCOMPARE(shot.pixelColor(inBox.topLeft()), QColor(255, 255, 255));
        const QFontMetrics fm(box->drawnFont());
        const int lastStart = fm.horizontalAdvance(title.left(title.size() - 1));
        const QPair<int, int> ink = darkColumns(shot, inBox);
        QVERIFY2(ink.first >= inBox.left() && ink.first <= inBox.left() + 3, qPrintable(QString::number(ink.first)));
        QVERIFY2(ink.second - inBox.left() >= lastStart + (fm.horizontalAdvance(title) - lastStart) / 2,
                 qPrintable(QString::number(ink.second - inBox.left())));
        QVERIFY(ink.second < inBox.right());
        QVERIFY(shot.save(clienttest::screenshotDir() + QLatin1Char('/') + file));
    }

    // The notice that a fetch failed stands out from what is drawn behind its text, at full
    // strength of its fade.
    void failedFetchNoticeIsReadable()
    {
        CEncodeConfigPanel page;
        page.resize(640, 480);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The whole device has no encoding record of its own: the fetch fails.
        page.setDevice(QStringLiteral("D1002"), 1);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), -1);

        FancyMessageBox *notice = FancyMessageBox::instance();
        QCOMPARE(notice->text(), CInitLanguage::instance()->translate(QStringLiteral("Get config failed")));
        QVERIFY(notice->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(notice));
        notice->animation()->pause();
        notice->animation()->setCurrentTime(2000);
        QCOMPARE(notice->opacity(), 1.0);
        notice->repaint();
        const QImage shot = notice->grab().toImage();
        QCOMPARE(shot.size(), notice->size());
        // Nothing behind shows through: what is drawn is all there is.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                QVERIFY2(qAlpha(shot.pixel(x, y)) == 255, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        const TextColours c = textColours(shot, shot.rect().adjusted(3, 3, -3, -3));
        QVERIFY2(c.ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3")
                                                .arg(QColor(c.text).name(), QColor(c.background).name())
                                                .arg(c.ratio)));
        notice->animation()->stop();
        notice->hide();
    }

private:
    ConfigFixture m_fixture;
};

QTEST_MAIN(TestConfigShots)
#include "tst_configshots.moc"
