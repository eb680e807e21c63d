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
#include <QTranslator>
#include "cinitlanguage.h"
#include "clogindlg.h"
#include "modalseam.h"
#include "skincolors.h"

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
        QVERIFY(QFile::link(CLIENT_APP_DIR "/Language", dir.filePath("Language")));
        QVERIFY(QFile::link(CLIENT_APP_DIR "/skin", dir.filePath("skin")));
        QFile config(dir.filePath("Config.ini"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[skin]\nLanguage=" + language.toUtf8() + "\nStyle=Pellmark\n");
        config.close();

        // What start-up does: language, Qt's own texts, the skin's style sheet.
        CInitLanguage::release();
        CInitLanguage *lang = CInitLanguage::instance();
        lang->init(dir.path());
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
        const QImage shot = dlg.grab().toImage();
        const QString shots = QStringLiteral(CLIENT_APP_DIR "/../screenshots");
        QDir().mkpath(shots);
        QVERIFY(shot.save(shots + "/login-" + QTest::currentDataTag() + ".png"));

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
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                colours.insert(shot.pixel(x, y));
        QVERIFY(colours.size() > 8);

        // Both check boxes show a box of their own while unchecked, and a different one checked.
        auto *saveBox = dlg.findChild<QCheckBox *>("saveCB");
        auto *autoBox = dlg.findChild<QCheckBox *>("autoCB");
        QVERIFY(saveBox && autoBox);
        saveBox->setChecked(false);
        autoBox->setChecked(false);
        QTest::qWait(50);
        const QImage unchecked = dlg.grab().toImage();
        saveBox->setChecked(true);
        autoBox->setChecked(true);
        QTest::qWait(50);
        const QImage checked = dlg.grab().toImage();
        for (QCheckBox *box : {saveBox, autoBox}) {
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                                        .translated(box->mapTo(&dlg, QPoint(0, 0)));
            QVERIFY(!indicator.isEmpty());
            const QImage off = unchecked.copy(indicator);
            const QImage on = checked.copy(indicator);
            QVERIFY2(off != on, qPrintable(box->objectName() + ": checked looks like unchecked"));
            // Unchecked, the box stands out from the dialog behind it.
            const QRgb behind = unchecked.pixel(indicator.left() - 2 >= 0 ? indicator.left() - 2 : 0, indicator.center().y());
            int differing = 0;
            for (int y = 0; y < off.height(); ++y)
                for (int x = 0; x < off.width(); ++x)
                    differing += off.pixel(x, y) != behind;
            QVERIFY2(differing > off.width() * off.height() / 4, qPrintable(box->objectName() + ": no box while unchecked"));
        }
        for (const auto &shotOf : {qMakePair(QStringLiteral("unchecked"), unchecked), qMakePair(QStringLiteral("checked"), checked)}) {
            QVERIFY(shotOf.second.save(shots + "/login-" + QTest::currentDataTag() + "-" + shotOf.first + ".png"));
            const QString docs = qEnvironmentVariable("CLIENT_SCREENSHOT_DIR");
            if (!docs.isEmpty())
                QVERIFY(shotOf.second.save(docs + "/login-" + QTest::currentDataTag() + "-" + shotOf.first + ".png"));
        }

        qApp->setStyleSheet(QString());
        qApp->removeTranslator(&translator);
    }
};

QTEST_MAIN(TestLoginScreenshot)
#include "tst_loginscreenshot.moc"
