// Room for a control's text: the size its form gives it is the least it keeps, and it grows to
// what its text needs in its font, at its showing and at each later change of its font.
#include "textroom.h"

#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QtTest>

class TestTextRoom : public QObject
{
    Q_OBJECT
private slots:
    void growsToItsText_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("grows");
        QTest::newRow("fixed, short text") << true << "Go" << 9 << false;
        QTest::newRow("fixed, long text") << true << "Add Matrix Device and more" << 9 << true;
        QTest::newRow("fixed, large font") << true << "Control room" << 20 << true;
        QTest::newRow("least, short text") << false << "Go" << 9 << false;
        QTest::newRow("least, long text") << false << "Add Matrix Device and more" << 9 << true;
    }
    void growsToItsText()
    {
        QFETCH(bool, fixed);
        QFETCH(QString, text);
        QFETCH(int, pointSize);
        QFETCH(bool, grows);
        QWidget host;
        auto *button = new QPushButton(&host);
        QFont font = button->font();
        font.setPointSize(pointSize);
        button->setFont(font);
        if (fixed)
            button->setFixedSize(80, 20);
        else
            button->setMinimumSize(80, 20);
        keepTextRoom(button);
        button->setText(text); // after the call, as the screens set their translated texts
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The form's width where the text fits in it; else the text with the style's frame and
        // 3 px clear of each edge.
        QStyleOptionButton o;
        o.initFrom(button);
        const QSize big(2000, 500);
        const int frame = button->style()->sizeFromContents(QStyle::CT_PushButton, &o, big, button).width() - big.width();
        const int advance = button->fontMetrics().horizontalAdvance(text);
        QCOMPARE(button->width() > 80, grows);
        QVERIFY2(advance + qMax(frame, 6) <= button->width(), qPrintable(QString::number(button->width())));
        // Its letters within the frame, in the form's height or more.
        const int frameHeight = button->style()->sizeFromContents(QStyle::CT_PushButton, &o, big, button).height() - big.height();
        QVERIFY(button->height() >= 20);
        QVERIFY2(button->fontMetrics().tightBoundingRect(text).height() + frameHeight <= button->height(),
                 qPrintable(QString::number(button->height())));
        QCOMPARE(button->maximumWidth() == button->minimumWidth(), fixed);
    }

    void followsALaterFont()
    {
        QWidget host;
        auto *label = new QLabel(QStringLiteral("Stay (s)"), &host);
        label->setFixedWidth(30);
        keepTextRoom(label, Qt::Horizontal);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const int before = label->width();
        QCOMPARE(before, qMax(30, label->sizeHint().width()));
        QFont font = label->font();
        font.setPointSize(font.pointSize() * 3);
        label->setFont(font);
        QTRY_COMPARE(label->width(), label->sizeHint().width());
        QVERIFY(label->width() > before);
        // Only the width was asked for: the height is the label's own.
        QVERIFY(label->maximumHeight() > 1000);
    }

    void leastAboveAMaximum()
    {
        // A form's largest height below what the text needs gives way to the text.
        QWidget host;
        auto *button = new QPushButton(QStringLiteral("Scheduled tours"), &host);
        QFont font = button->font();
        font.setPointSize(24);
        button->setFont(font);
        button->setMaximumHeight(24);
        keepTextRoom(button, Qt::Vertical);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(button->minimumHeight() > 24);
        QVERIFY(button->maximumHeight() >= button->minimumHeight());
        QCOMPARE(button->height(), button->minimumHeight());
    }
};

QTEST_MAIN(TestTextRoom)
#include "tst_textroom.moc"
