// The device picture window after a device search against the demo server, its thumbnails
// downloaded from the demo data's picture server, grabbed to a PNG file. In the test run it
// checks that the window draws; scripts/screenshots runs it under Xvfb into docs/screenshots.
#include "cclient.h"
#include "cdevicepicture.h"
#include "cdevicepictureoption.h"
#include "cinitlanguage.h"
#include "clistwidgetuse.h"
#include "cmyfiltertreeview.h"
#include "corsett_control.h"
#include "corsett_picturecontrol.h"
#include "helper_alarmclient.h"
#include "sampledcolours.h"
#include "shippedskin.h"
#include "testpaths.h"

#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QTimeEdit>
#include <QtTest>

class TestPictureWindowShot : public QObject
{
    Q_OBJECT

    AlarmClientFixture m_fixture;
    QTemporaryDir m_pictures;

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        CClient::instance()->localSettings().PicPath = m_pictures.path();
        QVERIFY(clienttest::applyShippedSkin());
    }
    void cleanupTestCase() { m_fixture.tearDown(); }

    void pictureWindowAfterSearch()
    {
        CDevicePicture window;
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CDevicePictureOption *option = window.optionPanel();
        option->treeView()->expandAll();
        const QModelIndex ch = findId(option->treeView()->model(), "D1001C01");
        option->treeView()->model()->setData(ch, Qt::Checked, Qt::CheckStateRole);
        option->onClickTree(ch);
        option->sourceBox()->setCurrentIndex(1);
        option->dateEdit()->setDate(QDate::currentDate().addDays(-1));
        option->beginTimeEdit()->setTime(QTime(7, 0));
        option->endTimeEdit()->setTime(QTime(11, 0));
        option->onSearched();
        // one picture every half hour from 07:00 to 11:00, from the demo data's picture server
        QTRY_COMPARE(window.pictureList()->listView()->count(), 9);
        QVERIFY(!window.pictureList()->listView()->item(8)->icon().isNull());
        window.pictureList()->listView()->setCurrentRow(1);
        QTest::qWait(200);
        const QImage shot = window.grab().toImage();
        QVERIFY(clienttest::sampledColours(shot, 25) > 3);
        QVERIFY(shot.save(clienttest::screenshotDir() + "/device-picture.png"));
    }
};

QTEST_MAIN(TestPictureWindowShot)
#include "tst_picturewindowshot.moc"
