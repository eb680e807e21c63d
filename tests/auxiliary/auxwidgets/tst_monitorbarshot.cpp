// The window monitor tool bar under the shipped skin: its button texts whole and dark on the
// light bar. The screenshot script keeps its picture (monitor-toolbar.png).
#include "cwndmonitortoolbar.h"
#include "shippedskin.h"
#include "testpaths.h"

#include <QHash>
#include <QToolButton>
#include <QtTest>

namespace {

// The most common grey level of a picture (its background) and the darkest one.
void greyRange(const QImage &image, int *background, int *darkest)
{
    QHash<int, int> counts;
    *darkest = 255;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x) {
            const int g = qGray(image.pixel(x, y));
            ++counts[g];
            *darkest = qMin(*darkest, g);
        }
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            *background = it.key();
        }
}

} // namespace

class TestMonitorBarShot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(clienttest::applyShippedSkin()); }

    void textsReadable()
    {
        CWndMonitorToolBar bar;
        bar.resize(700, 25);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(bar.grab().save(clienttest::screenshotDir() + "/monitor-toolbar.png"));
        CWndMonitorToolBarPrivate *d = bar.widgets();
        for (QToolButton *b : {d->stop, d->capture, d->record, d->audio, d->more}) {
            // The whole text fits beside the icon, with a few pixels of border and spacing.
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            const int needs = QFontMetrics(b->font()).horizontalAdvance(b->text()) + icon + 10;
            QVERIFY2(needs <= b->width(),
                     qPrintable(QStringLiteral("%1 needs %2, has %3").arg(b->text()).arg(needs).arg(b->width())));
            int background = 0;
            int darkest = 0;
            greyRange(b->grab().toImage(), &background, &darkest);
            QVERIFY2(background > 180 && background - darkest > 120,
                     qPrintable(QStringLiteral("%1: background %2, text %3").arg(b->text()).arg(background).arg(darkest)));
        }
    }
};

QTEST_MAIN(TestMonitorBarShot)
#include "tst_monitorbarshot.moc"
