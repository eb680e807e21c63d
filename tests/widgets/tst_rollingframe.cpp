// Rolling notice: the upward steps, the wrap below the bottom edge and when the frame rolls.
#include "crollingframe.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Records the offset the frame has at each of its ticks, before the tick moves it.
class TickLog : public QObject
{
public:
    explicit TickLog(CRollingFrame *f) : m_frame(f) { f->installEventFilter(this); }
    QList<int> offsets;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Timer)
            offsets << int(m_frame->fader());
        return false;
    }

private:
    CRollingFrame *m_frame;
};

// The offsets the frame goes through from `start`, step by step.
QList<int> expectedOffsets(int start, int steps, int lineSpacing, int height, int content,
                           int frameHeight)
{
    QList<int> out;
    int offset = start;
    for (int i = 0; i < steps; ++i) {
        out << offset;
        const int next = offset - lineSpacing;
        offset = next < -content ? height + frameHeight : next;
    }
    return out;
}

bool hasWhite(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == QColor(255, 255, 255))
                return true;
    return false;
}
} // namespace

class TestRollingFrame : public QObject
{
    Q_OBJECT
private slots:
    void stepsAndWrap_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("no lines") << 0;
        QTest::newRow("one line") << 1;
        QTest::newRow("five lines") << 5;
    }
    void stepsAndWrap()
    {
        QFETCH(int, lines);
        CRollingFrame f;
        f.resize(200, 60);
        f.setSlideDuration(0);
        for (int i = 0; i < lines; ++i)
            f.addText(QString("Alarm %1").arg(i));
        const QFontMetrics fm(f.font());
        QCOMPARE(f.contentHeight(), fm.height() * lines);
        const QList<int> expected =
            expectedOffsets(0, 30, fm.lineSpacing(), fm.height(), f.contentHeight(), 60);
        QList<int> got;
        for (int i = 0; i < 30; ++i) {
            got << int(f.fader());
            f.step();
        }
        QCOMPARE(got, expected);
        // it did wrap at least once
        QVERIFY(got.contains(fm.height() + 60));
    }

    void slideMovesOneLineSpacing()
    {
        CRollingFrame f;
        f.resize(200, 60);
        f.setSlideDuration(40);
        f.addText("one");
        f.addText("two");
        f.addText("three");
        const QFontMetrics fm(f.font());
        f.step();
        QTRY_COMPARE(int(f.fader()), -fm.lineSpacing());
    }

    void rollsWhileShown()
    {
        CRollingFrame f;
        f.resize(200, 40);
        f.setStepInterval(40);
        f.setSlideDuration(0); // each slide ends within its tick: the order cannot depend on load
        for (int i = 0; i < 3; ++i)
            f.addText(QString("Notice %1").arg(i));
        TickLog log(&f);
        QVERIFY(!f.isRolling());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.isRolling());
        const QFontMetrics fm(f.font());
        const QList<int> expected =
            expectedOffsets(0, 8, fm.lineSpacing(), fm.height(), f.contentHeight(), 40);
        QTRY_VERIFY_WITH_TIMEOUT(log.offsets.size() >= 8, 5000);
        QCOMPARE(log.offsets.mid(0, 8), expected);

        f.hide();
        QVERIFY(!f.isRolling());
        const int ticks = log.offsets.size();
        f.show();
        QVERIFY(f.isRolling());
        QTRY_VERIFY(log.offsets.size() > ticks);
    }

    // The text wraps once the lines that remain have left the top, not after the length the
    // removed lines took.
    void removedLinesShortenTheScroll_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("every equal line") << true << QStringList{"b"};
        QTest::newRow("the first equal line") << false << QStringList{"b", "a"};
    }
    void removedLinesShortenTheScroll()
    {
        QFETCH(bool, all);
        QFETCH(QStringList, left);
        CRollingFrame f;
        f.resize(200, 60);
        f.setSlideDuration(0);
        for (const char *line : {"a", "b", "a", "d", "e"})
            f.addText(line);
        if (all)
            f.removeText("a");
        else
            f.removeOneText("a");
        f.removeText("d");
        f.removeText("e");
        QCOMPARE(f.lines(), left);
        const QFontMetrics fm(f.font());
        QCOMPARE(f.contentHeight(), left.size() * fm.height());
        // The last line remaining has just left the top: the next step wraps below the bottom.
        f.setFader(-f.contentHeight());
        f.step();
        QCOMPARE(int(f.fader()), fm.height() + f.height());
        f.addText("c");
        QCOMPARE(f.contentHeight(), (left.size() + 1) * fm.height());
    }

    void pressesEmitClicked()
    {
        CRollingFrame f;
        f.resize(100, 30);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QSignalSpy spy(&f, &CRollingFrame::clicked);
        QTest::mousePress(&f, Qt::LeftButton);
        QTest::mousePress(&f, Qt::RightButton);
        QTest::mousePress(&f, Qt::MiddleButton);
        QCOMPARE(spy.count(), 3);
    }

    // Lines are measured in the frame's font as it is now (the skin's, at the screen's DPI), and
    // one longer than the frame ends in an ellipsis within it.
    void linesFollowTheFontAndFitTheWidth()
    {
        CRollingFrame f;
        f.resize(160, 80);
        const QString longLine = QStringLiteral("[Motion Detection] 12:34:56 ") + QString(40, QLatin1Char('W'));
        f.addText(QStringLiteral("Short"));
        f.addText(longLine);
        QFont big = f.font();
        big.setPixelSize(QFontInfo(f.font()).pixelSize() * 3 / 2);
        f.setFont(big);
        const QFontMetrics fm(big);
        QCOMPARE(f.contentHeight(), 2 * fm.height());
        // The long line ends in an ellipsis's dots on its baseline: nothing drawn above them in
        // the frame's last pixels, where a cut line shows its letters' strokes.
        f.setFader(fm.ascent() - fm.height());
        const QImage shot = f.grab().toImage();
        int inked = 0;
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < fm.ascent() * 2 / 3; ++y)
                if (shot.pixelColor(x, y) == QColor(255, 255, 255)) {
                    inked = qMax(inked, x);
                    break;
                }
        QVERIFY2(inked > f.width() / 2, "the long line is drawn");
        QVERIFY2(inked < f.width() - 4, qPrintable(QStringLiteral("letters drawn up to x = %1 of %2").arg(inked).arg(f.width())));
    }

    void paintsLinesInWhiteInsideTheFrame()
    {
        CRollingFrame f;
        f.resize(200, 40);
        f.addText("WWWW");
        const QFontMetrics fm(f.font());
        f.setFader(fm.ascent());
        QVERIFY(hasWhite(f.grab().toImage()));
        // above the top and below the bottom: nothing drawn
        f.setFader(-3 * fm.height());
        QVERIFY(!hasWhite(f.grab().toImage()));
        f.setFader(40 + fm.height());
        QVERIFY(!hasWhite(f.grab().toImage()));
        f.setFader(12.7f);
        QCOMPARE(f.fader(), 12.0f);
    }
};

QTEST_MAIN(TestRollingFrame)
#include "tst_rollingframe.moc"
