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
        // The skin before the organisation, as the program loads them (the tree's device names
        // take the skin's colours when they are made), and again after the fixture's language.
        QVERIFY(clienttest::applyShippedSkin());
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

        // Every caption has room for its icon and all lines of its name, and stands out from
        // its item, the selected one too.
        QListWidget *list = window.pictureList()->listView();
        const QImage view = list->viewport()->grab().toImage();
        const QFontMetrics fm(list->font());
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            const QRect rect = list->visualItemRect(item);
            // the style keeps the icon size for every icon, whatever the picture's shape
            const QSize icon = list->iconSize();
            const int width = rect.width() - 2 * CListWidgetUse::TextMargin;
            const int lines = fm.boundingRect(QRect(0, 0, width, 1000), Qt::TextWrapAnywhere, item->text()).height()
                              / fm.lineSpacing();
            QVERIFY2(rect.height() >= CListWidgetUse::PaddingTop + icon.height() + lines * fm.lineSpacing()
                                          + CListWidgetUse::PaddingBottom,
                     qPrintable(item->text()));
            // inside the chosen item's outline
            const QRect caption(rect.left() + 2, rect.bottom() - CListWidgetUse::PaddingBottom - lines * fm.lineSpacing(),
                                rect.width() - 4, lines * fm.lineSpacing());
            if (!view.rect().contains(caption))
                continue; // scrolled away
            const double ratio = clienttest::textContrastRatio(view, caption);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(item->text()).arg(ratio)));
            // As many lines of text drawn as the name needs: bands of rows with ink in them.
            const QRgb ground = clienttest::backgroundColour(view, caption);
            int bands = 0;
            bool inBand = false;
            for (int y = caption.top(); y <= caption.bottom(); ++y) {
                bool ink = false;
                for (int x = caption.left(); x <= caption.right() && !ink; ++x)
                    ink = qAbs(qGray(view.pixel(x, y)) - qGray(ground)) > 60;
                bands += ink && !inBand;
                inBand = ink;
            }
            QVERIFY2(bands == lines, qPrintable(QStringLiteral("%1: %2 of %3 lines").arg(item->text()).arg(bands).arg(lines)));
        }
    }
};

QTEST_MAIN(TestPictureWindowShot)
#include "tst_picturewindowshot.moc"
