// The shipped skin's check and radio indicators beside their letters: as large, measured
// against the text, at 144 DPI as at 96 (this test runs at both); and its fields, which look
// disabled when they take no input.
#include "shippedskin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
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

    // A field that takes no input (the alarm linkage editor's window, stay and preset while no
    // policy row is highlighted) shows its text dimmed, as a disabled button, check box or list
    // does: drawn as when enabled, typing into it seemed to be lost.
    void disabledFieldsLookDisabled_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("line edit") << "line";
        QTest::newRow("spin box") << "spin";
        QTest::newRow("combo box") << "combo";
    }
    void disabledFieldsLookDisabled()
    {
        QFETCH(QString, kind);
        QLineEdit line(QStringLiteral("20"));
        QSpinBox spin;
        spin.setRange(0, 99);
        spin.setValue(20);
        QComboBox combo;
        combo.addItem(QStringLiteral("20"));
        QWidget *field = kind == "line" ? static_cast<QWidget *>(&line)
                         : kind == "spin" ? static_cast<QWidget *>(&spin)
                                          : static_cast<QWidget *>(&combo);
        field->resize(120, field->sizeHint().height());
        // The brightest ink left of any arrows: the value's letters on the dark field.
        const auto brightest = [field] {
            const QImage shot = field->grab().toImage();
            int most = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width() / 2; ++x)
                    most = qMax(most, qGray(shot.pixel(x, y)));
            return most;
        };
        const int enabled = brightest();
        field->setEnabled(false);
        const int disabled = brightest();
        QVERIFY2(disabled + 24 <= enabled,
                 qPrintable(QStringLiteral("letters of grey %1 disabled, %2 enabled").arg(disabled).arg(enabled)));
    }
};

QTEST_MAIN(TestSkinIndicators)
#include "tst_skinindicators.moc"
