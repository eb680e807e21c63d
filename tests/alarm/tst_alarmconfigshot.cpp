// The alarm configuration page on the demo server with a device chosen and its first channel's
// linkage editor open, and the alarm linkage window showing the demo's linked camera, grabbed
// to PNG files under the shipped skin. In the test run it checks what must be readable;
// scripts/screenshots runs it under Xvfb into docs/screenshots.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolTip>

#include "calarmconfigpanel.h"
#include "calarmdefinedpanel.h"
#include "calarmlinkpanel.h"
#include "calarmlinkvideodlg.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cnode.h"
#include "ctitlebar.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "helper_alarmfixture.h"
#include "sampledcolours.h"
#include "shippedskin.h"
#include "testpaths.h"
#include "textfit.h"

namespace {
// Groups of neighbouring columns that hold text (pixels far from the most frequent colour),
// leaving out the outer two columns and rows, where the border is drawn.
int textRuns(const QImage &image)
{
    const QImage inner = image.copy(2, 2, image.width() - 4, image.height() - 4);
    const QRgb background = clienttest::backgroundColour(inner, inner.rect());
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < inner.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < inner.height() && !ink; ++y)
            ink = qAbs(qGray(inner.pixel(x, y)) - qGray(background)) > 60;
        if (ink && !inRun)
            ++runs;
        inRun = ink;
    }
    return runs;
}
} // namespace

class TestAlarmConfigShot : public QObject
{
    Q_OBJECT

    AlarmFixture m_fixture;

    // Shows the page at the size given with bus D1001 chosen in its tree, as a click on it does.
    static bool showWithFirstBus(CAlarmConfigPanel &page, const QSize &size)
    {
        page.resize(size);
        page.show();
        if (!QTest::qWaitForWindowExposed(&page))
            return false;
        page.tree()->expandAll();
        const QAbstractItemModel *model = page.tree()->model();
        const QModelIndex device =
            model->match(model->index(0, 0), Qt::UserRole + 2, "D1001", 1, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        if (!device.isValid())
            return false;
        page.tree()->setCurrentIndex(device);
        page.onTreePressed(device);
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        QVERIFY(clienttest::applyShippedSkin());
    }
    void cleanupTestCase() { m_fixture.tearDown(); }

    void alarmConfigurationPage()
    {
        CAlarmConfigPanel page;
        QVERIFY(showWithFirstBus(page, QSize(1100, 700)));
        CAlarmDefinedPanel *editor = page.form().m_definedTable;
        QCOMPARE(editor->rows().size(), 10);
        editor->drawer()->setCurrentItem(editor->rows().first());
        QTest::qWait(200);
        const QImage shot = page.grab().toImage();
        QVERIFY(clienttest::sampledColours(shot, 25) > 3);
        QVERIFY(shot.save(clienttest::screenshotDir() + "/alarm-config.png"));

        // The section title stands out from its strip; the browse button shows all three dots.
        auto seen = [&](QWidget *w) { return shot.copy(QRect(w->mapTo(&page, QPoint()), w->size())); };
        QVERIFY(clienttest::textContrast(seen(page.form().m_lbBaseCfg)) > 100);
        QCOMPARE(textRuns(seen(page.form().m_btnVoiceBrowse)), 3);
        // The linkage editor's top bar gives its boxes the height they ask for.
        CAlarmLinkPanel *link = editor->linkPanel();
        for (QWidget *box : {static_cast<QWidget *>(link->findChild<QComboBox *>("m_cmbAlarmType")),
                             static_cast<QWidget *>(link->windowChooser()),
                             static_cast<QWidget *>(link->stayEditor()), static_cast<QWidget *>(link->presetEditor())})
            QVERIFY2(box->height() >= box->minimumSizeHint().height(), qPrintable(box->objectName()));
        QVERIFY(clienttest::textContrast(seen(link->findChild<QComboBox *>("m_cmbAlarmType"))) > 100);
    }

    // In each shipped language: every kind of a channel row shows its whole name and choice,
    // the linkage editor's labels are whole and in the screen's language, and the trees' names
    // are whole or end in an ellipsis at the tree's edge with their tip.
    void perChannelTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const QSize &size : {QSize(1100, 700), QSize(1920, 1040)}) {
            const QString at = QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable("English" + at)) << "English" << size;
            QTest::newRow(qPrintable("Chinese" + at)) << QString::fromUtf8("简体中文") << size;
        }
    }
    void perChannelTexts()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        // The vehicle with a long name, as fleets name them, once the policies are listed:
        // longer than either tree is wide.
        CDevice *bus = CDeviceManager::getDevice(QStringLiteral("D1001"));
        QVERIFY(bus);
        const QString busName = bus->name();
        const auto back = qScopeGuard([bus, busName] {
            bus->setName(busName);
            CInitLanguage::release();
            CInitLanguage::instance()->init(clienttest::appDir());
        });
        CAlarmConfigPanel page;
        QVERIFY(showWithFirstBus(page, size));
        CAlarmDefinedPanel *editor = page.form().m_definedTable;
        editor->drawer()->setCurrentItem(editor->rows().first());
        const QList<CAlarmChnlDefinedUint *> rows = editor->rows();
        QVERIFY(!rows.isEmpty());
        // Measured once the rows are laid out (over several turns of a busy machine): every
        // kind's control whole, and a row's name ending well before the first kind's label, so
        // the two do not read as one.
        const auto firstMisfit = [&] {
            for (CAlarmChnlDefinedUint *row : rows) {
                for (int type : row->unitTypes()) {
                    CAlarmDefinedUnit *unit = row->unit(type);
                    for (QWidget *w : unit->findChildren<QWidget *>()) {
                        if (!w->isVisibleTo(&page) || editor->viewport()->rect().intersected(
                                                          QRect(w->mapTo(editor->viewport(), QPoint()), w->size())).isEmpty())
                            continue;
                        const QString fit = clienttest::widgetFit(w);
                        if (!fit.isEmpty())
                            return fit;
                    }
                }
            }
            for (CAlarmChnlDefinedUint *row : rows) {
                const QFontMetrics fm(row->font());
                const int nameEnd = CAlarmChnlDefinedUint::NameLeft
                                    + fm.horizontalAdvance(fm.elidedText(row->text(), Qt::ElideMiddle, row->nameWidth()));
                QLabel *first = row->unit(row->unitTypes().first())->findChild<QLabel *>();
                const int gap = first->mapTo(row, first->contentsRect().topLeft()).x() - nameEnd;
                if (gap < 2 * fm.horizontalAdvance(QLatin1Char(' ')))
                    return QStringLiteral("\"%1\" ends %2 px before \"%3\"").arg(row->text()).arg(gap).arg(first->text());
            }
            return QString();
        };
        QTRY_VERIFY2(firstMisfit().isEmpty(), qPrintable(firstMisfit()));
        CAlarmLinkPanel *link = editor->linkPanel();
        QVERIFY(link->isVisible());
        // The policy table's columns are whole, but where the letters leave the camera id and
        // name less room than their titles: those end in an ellipsis and show whole as their
        // tips. The device trees' names are whole or end in an ellipsis with their tip.
        auto *table = link->findChild<QTableWidget *>(QStringLiteral("m_linkList"));
        QVERIFY(table);
        for (int c = 0; c < table->columnCount(); ++c) {
            const int need = qMax(table->horizontalHeader()->sectionSizeHint(c),
                                  static_cast<const QAbstractItemView *>(table)->sizeHintForColumn(c));
            const QTableWidgetItem *title = table->horizontalHeaderItem(c);
            const bool tipped = c <= 1 && title && title->toolTip() == title->text();
            QVERIFY2(table->columnWidth(c) >= need || tipped,
                     qPrintable(QStringLiteral("column %1 (\"%2\") is %3 wide, its texts need %4")
                                    .arg(c).arg(title ? title->text() : QString()).arg(table->columnWidth(c)).arg(need)));
        }
        auto *tree = link->findChild<CMyFilterTreeView *>(QStringLiteral("m_deviceTree"));
        QVERIFY(tree);
        bus->setName(QStringLiteral("Bus 101 Northern Depot City Line 1 Night Service"));
        tree->expandAll();
        QCoreApplication::processEvents();
        QVERIFY2(clienttest::treeNamesFit(tree).isEmpty(), qPrintable(clienttest::treeNamesFit(tree)));
        // The page's own tree likewise, with every vehicle open.
        page.tree()->expandAll();
        QCoreApplication::processEvents();
        QVERIFY2(clienttest::treeNamesFit(page.tree()).isEmpty(), qPrintable(clienttest::treeNamesFit(page.tree())));
        for (QLabel *l : link->findChildren<QLabel *>()) {
            // The trees' tips are windows of their own, not the editor's labels.
            if (!l->isVisibleTo(&page) || l->text().isEmpty() || l->isWindow())
                continue;
            const QString fit = clienttest::labelFit(l);
            QVERIFY2(fit.isEmpty(), qPrintable(fit));
            QVERIFY2(clienttest::hasChinese(l->text()) == (language != "English"), qPrintable(l->text()));
        }
    }

    // The alarm types of a channel row stand as many to a line as the list holds whole (three
    // at most, one at least): at any width down to one type's, in both languages and with long
    // camera names, every type is in sight across the list, its label and choice whole, no two
    // over each other, and nothing scrolls sideways, with a row's linkage editor open too (its
    // boxes go onto more lines). A name longer than its room is elided and shows whole as its tip.
    void channelRowsFitTheList_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        // The page at the main window's form size, as the operator narrows it, and on a wide screen.
        for (const QSize &size : {QSize(880, 700), QSize(700, 700), QSize(520, 700), QSize(1920, 1040)}) {
            const QString at = QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable("English" + at)) << "English" << size;
            QTest::newRow(qPrintable("Chinese" + at)) << QString::fromUtf8("简体中文") << size;
        }
    }
    void channelRowsFitTheList()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        CChannel *front = CDeviceManager::getChannel(QStringLiteral("D1001C01"));
        QVERIFY(front);
        const QString frontName = front->name();
        const auto back = qScopeGuard([front, frontName] {
            front->setName(frontName);
            CInitLanguage::release();
            CInitLanguage::instance()->init(clienttest::appDir());
        });
        front->setName(QStringLiteral("Front camera above the windscreen of the night service"));
        CAlarmConfigPanel page;
        QVERIFY(showWithFirstBus(page, size));
        CAlarmDefinedPanel *list = page.form().m_definedTable;
        const QList<CAlarmChnlDefinedUint *> rows = list->rows();
        QCOMPARE(rows.size(), 10);
        QWidget *viewport = list->viewport();
        const auto faults = [&] {
            QStringList out;
            if (list->horizontalScrollBar()->isVisible())
                out << QStringLiteral("the list scrolls sideways");
            for (CAlarmChnlDefinedUint *row : rows) {
                QList<QRect> taken;
                for (int type : row->unitTypes()) {
                    const CAlarmDefinedUnit *unit = row->unit(type);
                    const QString name = QStringLiteral("\"%1\" of \"%2\"").arg(unit->label()->text(), row->text());
                    const QRect inList(unit->mapTo(viewport, QPoint()), unit->size());
                    if (inList.left() < 0 || inList.right() >= viewport->width())
                        out << name + QStringLiteral(" at %1..%2 in a list of %3").arg(inList.left()).arg(inList.right())
                                          .arg(viewport->width());
                    if (!row->rect().contains(unit->geometry()))
                        out << name + QStringLiteral(" is cut by its row");
                    for (const QRect &other : qAsConst(taken))
                        if (unit->geometry().intersects(other))
                            out << name + QStringLiteral(" lies over another type");
                    taken << unit->geometry();
                    out << clienttest::labelFit(unit->label()) << clienttest::widgetFit(unit->choice());
                    out.removeAll(QString());
                }
            }
            const QRect editor(list->linkPanel()->mapTo(viewport, QPoint()), list->linkPanel()->size());
            if (list->linkPanel()->isVisible() && (editor.left() < 0 || editor.right() >= viewport->width()))
                out << QStringLiteral("the linkage editor at %1..%2 in a list of %3").arg(editor.left()).arg(editor.right())
                           .arg(viewport->width());
            return out;
        };
        // Laid out over a few turns of the event loop: read once it holds, with the first row's
        // linkage editor closed and open.
        QTRY_VERIFY2(faults().isEmpty(), qPrintable(faults().join('\n')));
        list->drawer()->setCurrentItem(rows.first());
        QVERIFY(list->linkPanel()->isVisible());
        QTRY_VERIFY2(faults().isEmpty(), qPrintable(QStringLiteral("linkage editor open:\n") + faults().join('\n')));
        // On a wide screen three types stand on a line, as they always did.
        const CAlarmChnlDefinedUint *first = rows.first();
        if (size.width() >= 1920)
            QCOMPARE(first->unit(first->unitTypes().at(2))->y(), first->unit(first->unitTypes().at(0))->y());
        // The long name is elided in its room and shows whole as its tip there.
        const QRect room(CAlarmChnlDefinedUint::NameLeft, 0, first->nameWidth(), first->height());
        QVERIFY(first->fontMetrics().horizontalAdvance(first->text()) > room.width());
        QTRY_COMPARE(clienttest::tipAt(const_cast<CAlarmChnlDefinedUint *>(first), room.center()), first->text());
    }

    void alarmLinkageWindow()
    {
        CClient::instance()->loadAlarmConfigs();
        CClient::instance()->localSettings().AlarmVideo = true;
        CAlarmLinkVideoDlg dlg;
        dlg.resize(900, 640);
        dlg.pushOneAlarmVideo("D1001C01", 3, true);
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::qWait(600);
        // The screen as it shows the window: the stand-in draws the video into its window.
        QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, dlg.x(), dlg.y(), dlg.width(), dlg.height())
                          .toImage();
        if (shot.isNull() || shot.size() != dlg.size())
            shot = dlg.grab().toImage();
        QVERIFY(shot.save(clienttest::screenshotDir() + "/alarm-linkage-window.png"));
        // The title as the bar draws it at its left.
        auto *bar = dlg.findChild<CTitleBar *>();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->title(), CInitLanguage::instance()->translate("Title.AlarmLink"));
        const QRect titleArea(bar->mapTo(&dlg, QPoint()), QSize(bar->width() / 3, bar->height()));
        QVERIFY(clienttest::textContrast(shot.copy(titleArea)) > 100);
        CClient::instance()->localSettings().AlarmVideo = false;
        dlg.hide();
    }
};

QTEST_MAIN(TestAlarmConfigShot)
#include "tst_alarmconfigshot.moc"
