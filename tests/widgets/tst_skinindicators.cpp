// The shipped skin's check and radio indicators beside their letters: as large, measured
// against the text, at 144 DPI as at 96 (this test runs at both).
#include "shippedskin.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

class TestSkinIndicators : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(clienttest::applyShippedSkin()); }

    void indicatorsGrowWithTheirLetters_data()
    {
        QTest::addColumn<bool>("radio");
        QTest::newRow("check box") << false;
        QTest::newRow("radio button") << true;
    }
    void indicatorsGrowWithTheirLetters()
    {
        QFETCH(bool, radio);
        QCheckBox check(QStringLiteral("Save password"));
        QRadioButton option(QStringLiteral("Main stream"));
        QAbstractButton *button = radio ? static_cast<QAbstractButton *>(&option) : &check;
        button->ensurePolished();
        QStyleOptionButton style;
        style.initFrom(button);
        style.text = button->text();
        const QRect indicator = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &style, button);
        // At 96 DPI the skin's indicator (14 px and its border) is nearly as high as a line of
        // the letters (16 px beside 17): never less than four fifths of it.
        const int letters = button->fontMetrics().height();
        QVERIFY2(indicator.height() * 5 >= letters * 4,
                 qPrintable(QStringLiteral("an indicator of %1 px beside letters of %2")
                                .arg(indicator.height()).arg(letters)));
    }
};

QTEST_MAIN(TestSkinIndicators)
#include "tst_skinindicators.moc"
