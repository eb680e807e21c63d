// The window monitor tool bar under the shipped skin: its button texts whole and standing out
// from the bar in the skin's colours. The screenshot script keeps its picture (monitor-toolbar.png).
#include "cwndmonitortoolbar.h"
#include "shippedskin.h"
#include "testpaths.h"

#include <QHash>
#include <QToolButton>
#include <QtTest>

namespace {

// The most common grey level of a picture (its background) and the one furthest from it.
void greyRange(const QImage &image, int *background, int *furthest)
{
    QHash<int, int> counts;
    int darkest = 255, lightest = 0;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x) {
            const int g = qGray(image.pixel(x, y));
            ++counts[g];
            darkest = qMin(darkest, g);
            lightest = qMax(lightest, g);
        }
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            *background = it.key();
        }
    *furthest = qAbs(lightest - *background) > qAbs(*background - darkest) ? lightest : darkest;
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
            int text = 0;
            greyRange(b->grab().toImage(), &background, &text);
            QVERIFY2(qAbs(background - text) > 120,
                     qPrintable(QStringLiteral("%1: background %2, text %3").arg(b->text()).arg(background).arg(text)));
        }
    }
};

QTEST_MAIN(TestMonitorBarShot)
#include "tst_monitorbarshot.moc"
