// The login dialog in each shipped language, as the program shows it: a screenshot is kept in
// the build folder, and every Chinese character on it is drawn from a real glyph.
#include <QtTest>
#include <QAbstractButton>
#include <QCheckBox>
#include <QStyleOptionButton>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QTranslator>
#include "cinitlanguage.h"
#include "clogindlg.h"
#include "ctitlebar.h"
#include "modalseam.h"
#include "sampledcolours.h"
#include "shippedskin.h"
#include "skincolors.h"
#include "testpaths.h"

namespace {

bool isCjk(QChar c)
{
    return c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF;
}

// Characters of text that the font (with its fallbacks) has no glyph for.
QString missingGlyphs(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int blanks = 0;
    for (const QGlyphRun &run : layout.glyphRuns())
        for (quint32 g : run.glyphIndexes())
            if (g == 0)
                ++blanks;
    return blanks ? text : QString();
}

QStringList visibleTexts(QWidget *dlg)
{
    QStringList texts{dlg->windowTitle()};
    for (QLabel *l : dlg->findChildren<QLabel *>())
        texts << l->text();
    for (QAbstractButton *b : dlg->findChildren<QAbstractButton *>())
        texts << b->text();
    for (QLineEdit *e : dlg->findChildren<QLineEdit *>())
        texts << e->placeholderText();
    texts.removeAll(QString());
    return texts;
}

int colourDistance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// Where the style draws a check box's indicator, in the dialog's coordinates.
QRect indicatorRect(QCheckBox *box, QWidget *dlg)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    return QRect(box->mapTo(dlg, r.topLeft()), r.size());
}

// The first column of the edit's picture where text is drawn: a pixel away from the edit's own
// background, taken at its right end.
int inkStart(QLineEdit *edit)
{
    const QImage shot = edit->grab().toImage();
    const QRgb background = shot.pixel(shot.width() - 4, shot.height() / 2);
    for (int x = 0; x < shot.width() - 4; ++x)
        for (int y = 4; y < shot.height() - 4; ++y)
            if (colourDistance(shot.pixel(x, y), background) > 60)
                return x;
    return -1;
}

// The box around the pixels of a button that stand out from its most frequent colour: where
// its mark is drawn, within its frame (the outer two pixels left out).
QRect markArea(QWidget *button)
{
    const QImage shot = button->grab().toImage();
    const QRect inner = shot.rect().adjusted(2, 2, -2, -2);
    const QRgb back = clienttest::backgroundColour(shot, inner);
    QRect mark;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (colourDistance(shot.pixel(x, y), back) > 120)
                mark |= QRect(x, y, 1, 1);
    return mark;
}

} // namespace

class TestLoginScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        // The glyph check sees a character that no font draws.
        QVERIFY(!missingGlyphs(QString("a") + QChar(0x0378), QFont()).isEmpty());
        QVERIFY(missingGlyphs(QString::fromUtf8("登录"), QFont()).isEmpty());
    }

    void languageIsReadable_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << "English" << false;
        QTest::newRow("Chinese") << QString::fromUtf8("简体中文") << true;
    }
    void languageIsReadable()
    {
        QFETCH(QString, language);
        QFETCH(bool, chinese);
        QTemporaryDir dir;
        // What start-up does: language, Qt's own texts, the skin's style sheet.
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        CInitLanguage *lang = CInitLanguage::instance();
        QCOMPARE(lang->currentLanguage(), language);
        QTranslator translator;
        if (translator.load(QString("%1/Language/%2.qm").arg(lang->appPath(), language)))
            qApp->installTranslator(&translator);
        QFile ss(lang->styleSheetPath());
        QVERIFY(ss.open(QIODevice::ReadOnly));
        QString sheet = QString::fromUtf8(ss.readAll());
        applySkinVariables(sheet);
        qApp->setStyleSheet(sheet);

        CLoginDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QList<QCheckBox *> boxes = {dlg.findChild<QCheckBox *>("saveCB"),
                                          dlg.findChild<QCheckBox *>("autoCB")};
        for (QCheckBox *box : boxes) {
            QVERIFY(box);
            box->setChecked(false);
        }
        const QImage shot = dlg.grab().toImage();
        const QString shots = clienttest::screenshotDir();
        QVERIFY(shot.save(shots + "/login-" + QTest::currentDataTag() + ".png"));

        // Each check box shows a box of its own while unchecked, and its picture changes when
        // it is checked.
        QList<QImage> unchecked;
        for (QCheckBox *box : boxes) {
            const QImage indicator = shot.copy(indicatorRect(box, &dlg));
            const QRgb around = shot.pixel(indicatorRect(box, &dlg).topLeft() - QPoint(3, 0));
            int differing = 0;
            for (int y = 0; y < indicator.height(); ++y)
                for (int x = 0; x < indicator.width(); ++x)
                    differing += colourDistance(indicator.pixel(x, y), around) > 40;
            QVERIFY2(differing > indicator.width() * 2,
                     qPrintable(box->objectName() + ": no visible box while unchecked"));
            unchecked << indicator;
            box->setChecked(true);
        }
        const QImage checkedShot = dlg.grab().toImage();
        QVERIFY(checkedShot.save(shots + "/login-" + QTest::currentDataTag() + "-checked.png"));
        for (int i = 0; i < boxes.size(); ++i) {
            const QImage indicator = checkedShot.copy(indicatorRect(boxes[i], &dlg));
            int differing = 0;
            for (int y = 0; y < indicator.height(); ++y)
                for (int x = 0; x < indicator.width(); ++x)
                    differing += colourDistance(indicator.pixel(x, y), unchecked[i].pixel(x, y)) > 40;
            QVERIFY2(differing > indicator.width() * indicator.height() / 4,
                     qPrintable(boxes[i]->objectName() + ": checked looks like unchecked"));
        }
        // Disabled boxes are drawn apart from enabled ones, checked or not.
        for (QCheckBox *box : boxes)
            box->setEnabled(false);
        const QImage disabledShot = dlg.grab().toImage();
        for (QCheckBox *box : boxes) {
            const QRect r = indicatorRect(box, &dlg);
            QVERIFY2(disabledShot.copy(r) != checkedShot.copy(r),
                     qPrintable(box->objectName() + ": disabled looks enabled"));
            box->setEnabled(true);
        }

        const QStringList texts = visibleTexts(&dlg);
        QVERIFY(!texts.isEmpty());
        int cjk = 0;
        for (const QString &t : texts) {
            for (QChar c : t)
                cjk += isCjk(c);
            const QString missing = missingGlyphs(t, dlg.font());
            QVERIFY2(missing.isEmpty(), qPrintable("no glyph in: " + missing));
        }
        QCOMPARE(cjk > 0, chinese);
        // Not an empty picture: the dialog draws its skin and texts.
        QVERIFY(clienttest::sampledColours(shot, 3) > 8);

        // The dialog's close mark is the title bars' one, in size and place.
        {
            QWidget bar;
            auto *title = new CDialogTitle(&bar);
            title->setSkinPath(CInitLanguage::instance()->skinPath());
            bar.resize(300, 30);
            title->resize(300, 30);
            bar.show();
            QVERIFY(QTest::qWaitForWindowExposed(&bar));
            QToolButton *own = dlg.findChild<QToolButton *>("cancelBtn");
            QVERIFY(own);
            QCOMPARE(own->size(), title->closeButton()->size());
            const QRect mark = markArea(own);
            const QRect bars = markArea(title->closeButton());
            QVERIFY2(!mark.isEmpty() && qAbs(mark.width() - bars.width()) <= 1 && qAbs(mark.height() - bars.height()) <= 1,
                     qPrintable(QStringLiteral("a %1x%2 mark, the title bars' %3x%4").arg(mark.width()).arg(mark.height())
                                    .arg(bars.width()).arg(bars.height())));
        }
        // A hint starts where the text typed over it starts.
        for (QLineEdit *edit : dlg.findChildren<QLineEdit *>()) {
            edit->clear();
            const int hint = inkStart(edit);
            edit->setEchoMode(QLineEdit::Normal);
            edit->setText(edit->placeholderText().trimmed());
            const int typed = inkStart(edit);
            QVERIFY2(hint >= 0 && qAbs(hint - typed) <= 1,
                     qPrintable(QString("%1: hint at %2, typed text at %3").arg(edit->objectName()).arg(hint).arg(typed)));
        }

        qApp->setStyleSheet(QString());
        qApp->removeTranslator(&translator);
    }
};

QTEST_MAIN(TestLoginScreenshot)
#include "tst_loginscreenshot.moc"
