// A wrapping row of groups: side by side while they fit, the last at the right edge; else the
// group that no longer fits starts a line below, and the row never asks for more than its
// widest group.
#include "cwraplayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

class TestWrapLayout : public QObject
{
    Q_OBJECT
private slots:
    void wrapsWhereTheRowIsTooNarrow_data()
    {
        QTest::addColumn<int>("width"); // of the row, as a share of both groups' least widths
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("room to spare") << 150 << true;
        QTest::newRow("just too narrow") << 95 << false;
        QTest::newRow("narrower than both") << 60 << false;
    }
    void wrapsWhereTheRowIsTooNarrow()
    {
        QFETCH(int, width);
        QFETCH(bool, oneLine);
        QWidget row;
        auto *layout = new CWrapLayout(&row, 6);
        layout->setContentsMargins(15, 0, 15, 0);
        auto *naming = new QLabel(QStringLiteral("Task name  Windows  Stream type"), &row);
        auto *dwell = new QLabel(QStringLiteral("Dwell time 0 h 0 min 15 s"), &row);
        layout->addWidget(naming);
        layout->addWidget(dwell);
        const int least = naming->minimumSizeHint().width() + 6 + dwell->minimumSizeHint().width() + 30;
        // The row asks for its widest group only, so it can be as narrow as that.
        QCOMPARE(layout->minimumSize().width(),
                 qMax(naming->minimumSizeHint().width(), dwell->minimumSizeHint().width()) + 30);
        const int w = qMax(layout->minimumSize().width(), least * width / 100);
        row.resize(w, layout->heightForWidth(w));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QRect a = naming->geometry();
        const QRect b = dwell->geometry();
        QVERIFY2(!a.intersects(b), "the groups overlap");
        for (const QRect &r : {a, b}) {
            QVERIFY(r.left() >= 15 && r.right() < w - 15 + 1);
            QVERIFY(r.bottom() < row.height());
        }
        QVERIFY(a.width() >= naming->minimumSizeHint().width());
        QVERIFY(b.width() >= dwell->minimumSizeHint().width());
        if (oneLine) {
            QCOMPARE(b.top(), a.top());
            QCOMPARE(b.right(), w - 15 - 1);
        } else {
            QVERIFY(b.top() > a.bottom());
            QVERIFY(layout->heightForWidth(w) > layout->heightForWidth(least + 10));
        }
    }
};

QTEST_MAIN(TestWrapLayout)
#include "tst_wraplayout.moc"
