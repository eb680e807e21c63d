// The screen measure's contrast rule on a small dark tree: a name may stand out only 3:1 where
// its state says so (offline by its model, or disabled), every other name needs 4.5:1 whatever
// colour it is drawn in, and a disabled view that draws its names as when enabled is a fault.
// And the words a shown picture is drawn with, and a form's own words that no language file
// gives: of the screen's language, or none.
#include <QtTest>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeView>

#include "screenmeasure.h"

namespace {

constexpr int OfflineRole = Qt::UserRole + 1;

} // namespace

class TestScreenMeasure : public QObject
{
    Q_OBJECT

private slots:
    void dimmedOnlyByState_data()
    {
        QTest::addColumn<QString>("colour");  // the name's own colour; empty: the view's text colour
        QTest::addColumn<bool>("offline");     // what the model says of the name
        QTest::addColumn<bool>("disabled");    // the view is disabled
        QTest::addColumn<QString>("fault");   // part of the fault the measure reports; empty: none
        // #707070 on #17212c stands out 3.3:1.
        QTest::newRow("online name in grey") << "#707070" << false << false << "needs 4.5:1";
        QTest::newRow("offline name in grey") << "#707070" << true << false << "";
        QTest::newRow("online name in white") << "#e6ebf0" << false << false << "";
        QTest::newRow("offline name too dim") << "#3a4756" << true << false << "needs 3:1";
        QTest::newRow("disabled view, name in its own white") << "#e6ebf0" << false << true << "drawn as when enabled";
        QTest::newRow("disabled view, names dimmed") << "" << false << true << "";
    }
    void dimmedOnlyByState()
    {
        QFETCH(QString, colour);
        QFETCH(bool, offline);
        QFETCH(bool, disabled);
        QFETCH(QString, fault);

        QStandardItemModel model;
        // A name in the view's own colour beside the one measured.
        model.appendRow(new QStandardItem(QStringLiteral("Depot")));
        auto *name = new QStandardItem(QStringLiteral("Depot gate camera"));
        if (!colour.isEmpty())
            name->setForeground(QColor(colour));
        name->setData(offline, OfflineRole);
        model.appendRow(name);

        QTreeView view;
        QPalette palette = view.palette();
        palette.setColor(QPalette::Base, QColor(0x17, 0x21, 0x2c));
        palette.setColor(QPalette::Window, QColor(0x17, 0x21, 0x2c));
        palette.setColor(QPalette::Active, QPalette::Text, QColor(0xe6, 0xeb, 0xf0));
        palette.setColor(QPalette::Inactive, QPalette::Text, QColor(0xe6, 0xeb, 0xf0));
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8a, 0x98, 0xa8));
        view.setPalette(palette);
        view.setHeaderHidden(true);
        view.setSelectionMode(QAbstractItemView::NoSelection);
        view.setModel(&model);
        view.setEnabled(!disabled);
        view.resize(300, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        clienttest::ScreenMeasure measure(clienttest::LanguageTexts{}, false);
        measure.setOfflineRule([](const QModelIndex &i) { return i.data(OfflineRole).toBool(); });
        const QStringList faults = measure.measure(&view, QStringLiteral("tree"));
        if (fault.isEmpty()) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        } else {
            QCOMPARE(faults.size(), 1);
            QVERIFY2(faults.first().contains(QLatin1String("Depot gate camera")) && faults.first().contains(fault),
                     qPrintable(faults.first()));
        }
    }

    // A spin box's arrows: one that shows them is fine wherever it stands, one squeezed until
    // its arrows are gone is a fault, and one a scroll area shows only in part is read where it
    // is scrolled into view, as the scroll area's texts are.
    void spinBoxArrows_data()
    {
        QTest::addColumn<int>("height");  // the spin box's height
        QTest::addColumn<int>("scroll");  // how far the area is scrolled sideways (40: to its end)
        QTest::addColumn<QString>("fault");
        QTest::newRow("shown whole") << 30 << 40 << "";
        QTest::newRow("arrows in the part scrolled out of view") << 30 << 0 << "";
        QTest::newRow("squeezed") << 4 << 40 << "arrow is not shown";
    }
    void spinBoxArrows()
    {
        QFETCH(int, height);
        QFETCH(int, scroll);
        QFETCH(QString, fault);
        QScrollArea area;
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->resize(400, 60);
        auto *spin = new QSpinBox(content);
        spin->setRange(0, 10);
        spin->setValue(5); // both arrows enabled
        spin->setGeometry(300, 10, 80, height);
        area.setWidget(content);
        area.resize(360, 80);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // Not scrolled, the box starts inside the view and its arrows (at its right end) stand
        // beyond it.
        area.horizontalScrollBar()->setValue(scroll);
        QCoreApplication::processEvents();
        clienttest::ScreenMeasure measure(clienttest::LanguageTexts{}, false);
        const QStringList faults = measure.measure(&area, QStringLiteral("spin"));
        const QStringList arrows = faults.filter(QStringLiteral("arrow"));
        if (fault.isEmpty())
            QVERIFY2(arrows.isEmpty(), qPrintable(faults.join('\n')));
        else
            QVERIFY2(!arrows.isEmpty() && arrows.first().contains(fault), qPrintable(faults.join('\n')));
    }

    void pictureWordsOfTheScreensLanguage_data()
    {
        QTest::addColumn<QString>("words"); // what the picture's drawing writes; empty: no words
        QTest::addColumn<bool>("chinese");  // the screen's language
        QTest::addColumn<QString>("fault");
        QTest::newRow("English title on a Chinese screen") << "Video Surveillance" << true << "in English";
        QTest::newRow("English title on an English screen") << "Video Surveillance" << false << "";
        QTest::newRow("Chinese title on an English screen") << QString::fromUtf8("视频监控") << false << "in Chinese";
        QTest::newRow("Chinese title on a Chinese screen") << QString::fromUtf8("视频监控") << true << "";
        QTest::newRow("picture without words") << "" << true << "";
    }
    void pictureWordsOfTheScreensLanguage()
    {
        QFETCH(QString, words);
        QFETCH(bool, chinese);
        QFETCH(QString, fault);
        QImage picture(60, 20, QImage::Format_ARGB32);
        picture.fill(QColor(0x2f, 0x7f, 0xd0));
        {
            QPainter p(&picture);
            p.fillRect(10, 5, 20, 10, Qt::white);
        }
        clienttest::LanguageTexts texts;
        if (!words.isEmpty())
            texts.pictureWords.insert(clienttest::pictureKey(picture), words);
        // A picture of other pixels is another picture, whatever it writes.
        QImage other = picture.copy();
        other.setPixel(0, 0, qRgb(0, 0, 0));
        texts.pictureWords.insert(clienttest::pictureKey(other), QStringLiteral("Client"));

        QWidget window;
        auto *label = new QLabel(&window);
        label->setPixmap(QPixmap::fromImage(picture));
        window.resize(100, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        clienttest::ScreenMeasure measure(texts, chinese);
        const QStringList faults = measure.measure(&window, QStringLiteral("title"));
        if (fault.isEmpty()) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        } else {
            QCOMPARE(faults.size(), 1);
            QVERIFY2(faults.first().contains(words) && faults.first().contains(fault), qPrintable(faults.first()));
        }
    }

    void builtInWordsOnAChineseScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fault");
        QTest::newRow("a form's English word") << "CLIENT" << true;
        QTest::newRow("a name of the system") << "ttyS0" << false;
        QTest::newRow("Chinese") << QString::fromUtf8("客户端") << false;
        QTest::newRow("demo data") << "Depot gate camera" << false;
    }
    void builtInWordsOnAChineseScreen()
    {
        QFETCH(QString, text);
        QFETCH(bool, fault);
        clienttest::LanguageTexts texts;
        texts.chinese.insert(QString::fromUtf8("客户端"));
        texts.english.insert(QStringLiteral("Client"));
        texts.dataText = QStringLiteral("Depot gate camera\n");
        QWidget window;
        auto *label = new QLabel(text, &window);
        label->move(5, 5);
        window.resize(200, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        clienttest::ScreenMeasure measure(texts, true);
        const QStringList faults = measure.measure(&window, QStringLiteral("login"));
        QCOMPARE(faults.filter(QStringLiteral("English built into the screen")).size(), fault ? 1 : 0);
    }
};

QTEST_MAIN(TestScreenMeasure)
#include "tst_screenmeasure.moc"
