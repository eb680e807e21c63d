// The scheduled tour dialog: adding and deleting time windows through its controls, saving with
// its messages, reloading on every showing, and changeTourPlanState with the tour-plan menu entry.
#include <QtTest>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QWindow>
#include <QScopeGuard>

#include "cclient.h"
#include "doubleclick.h"
#include "ctitlebar.h"
#include "ctourplangroup.h"
#include "helper_tourfixture.h"
#include "modalseam.h"
#include "monitorplanrunner.h"

namespace {

const QByteArray kDialogScheme = "<MonitorScheme><Tasks idCreator=\"2\">"
                           "<Task id=\"1\" name=\"Morning\" windows=\"1\"/>"
                           "<Task id=\"2\" name=\"Noon\" windows=\"4\"/>"
                           "</Tasks></MonitorScheme>";

// Counts the cells the table measures.
class MeasureCounter : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++count;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int count = 0;
};

class IdleRunner : public MonitorPlanRunner
{
public:
    void setTask(const MonitorTask &, bool) override {}
    void start() override {}
    void stop() override {}
    void setPaused(bool, bool) override {}
    bool isPaused() const override { return false; }
};

} // namespace

class TestTourPlanDialog : public QObject
{
    Q_OBJECT

    TourFixture m_fixture;
    IdleRunner m_runner;
    int m_answer = QMessageBox::Yes;

    QAction *scheduledEntry() const { return CClient::instance()->tourPlanActions()->actions().at(2); }
    template <typename T>
    static T *child(CTourPlanGroup &dialog, const char *name)
    {
        return dialog.findChild<T *>(QString::fromLatin1(name));
    }
    static void addWindow(CTourPlanGroup &dialog, const QString &plan, QTime begin, QTime end)
    {
        child<QComboBox>(dialog, "tourPlan")->setCurrentText(plan);
        child<QTimeEdit>(dialog, "startTime")->setTime(begin);
        child<QTimeEdit>(dialog, "endTime")->setTime(end);
        child<QPushButton>(dialog, "addTimeTask")->click();
    }
    static QStandardItemModel *rows(CTourPlanGroup &dialog)
    {
        return qobject_cast<QStandardItemModel *>(child<QTableView>(dialog, "timePlanList")->model());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp(false));
        TourFixture::loadScheme(kDialogScheme);
        MonitorPlanRunner::install(&m_runner);
        ModalSeam::setAnswerer([this](const ModalRequest &) { return m_answer; });
    }
    void cleanupTestCase()
    {
        MonitorPlanRunner::install(nullptr);
        m_fixture.tearDown();
    }
    void init()
    {
        ModalSeam::clearRequests();
        QFile::remove(CTourPlanGroup::planFilePath());
        m_answer = QMessageBox::Yes;
    }

    void addDeleteAndSave()
    {
        CTourPlanGroup dialog;
        dialog.updateTaskNames();
        QCOMPARE(dialog.planNames()->count(), 2);
        addWindow(dialog, "Noon", QTime(8, 0), QTime(9, 0));
        QCOMPARE(rows(dialog)->rowCount(), 1);
        QCOMPARE(rows(dialog)->item(0, 1)->text(), QStringLiteral("08:00 - 09:00"));
        // The editors go back to midnight, also after a refusal.
        QCOMPARE(child<QTimeEdit>(dialog, "startTime")->time(), QTime(0, 0));
        addWindow(dialog, "Morning", QTime(8, 30), QTime(10, 0));
        QCOMPARE(rows(dialog)->rowCount(), 1);
        QCOMPARE(ModalSeam::requests().last().text, QStringLiteral("Tip.Time conflict or time resolution error"));
        QCOMPARE(ModalSeam::requests().last().parent.data(), static_cast<QWidget *>(&dialog));
        QCOMPARE(child<QTimeEdit>(dialog, "endTime")->time(), QTime(0, 0));

        addWindow(dialog, "Morning", QTime(6, 0), QTime(7, 0));
        QCOMPARE(rows(dialog)->rowCount(), 2);
        // Only the delete column asks; No keeps the row.
        ModalSeam::clearRequests();
        dialog.onTimePlanListClick(rows(dialog)->index(0, 2));
        QVERIFY(ModalSeam::requests().isEmpty());
        m_answer = QMessageBox::No;
        dialog.onTimePlanListClick(rows(dialog)->index(0, 3));
        QCOMPARE(ModalSeam::requests().last().text, QStringLiteral("Tip.Really delete?"));
        QCOMPARE(rows(dialog)->rowCount(), 2);
        m_answer = QMessageBox::Yes;
        dialog.onTimePlanListClick(rows(dialog)->index(0, 3));
        QCOMPARE(rows(dialog)->rowCount(), 1);

        child<QPushButton>(dialog, "saveAll")->click();
        QCOMPARE(ModalSeam::requests().last().text, QStringLiteral("Tip.Successfully saved the configuration"));
        QCOMPARE(ModalSeam::requests().last().parent.data(), static_cast<QWidget *>(&dialog));
        QFile file(CTourPlanGroup::planFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\"begin\": \"08:00\""));

        // Saved, nothing is left to ask for.
        QVERIFY(!dialog.hasUnsavedEdits());
    }

    // The dialog closed (its title's close, the window system's) with windows added or deleted
    // and not saved: Save, Discard or Cancel is asked over it. Saved, the file holds the edits;
    // discarded, the plans come back as saved; cancelled, the dialog stays with its edits.
    void closingWithUnsavedWindowsAsks_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("answer");
        for (const char *close : {"title", "window system"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, save").arg(close))) << close << int(QMessageBox::Save);
            QTest::newRow(qPrintable(QStringLiteral("%1, discard").arg(close))) << close << int(QMessageBox::Discard);
            QTest::newRow(qPrintable(QStringLiteral("%1, cancel").arg(close))) << close << int(QMessageBox::Cancel);
        }
        QTest::newRow("title, nothing unsaved") << "title" << -1;
    }
    void closingWithUnsavedWindowsAsks()
    {
        QFETCH(QString, close);
        QFETCH(int, answer);
        CTourPlanGroup dialog;
        dialog.updateTaskNames();
        addWindow(dialog, "Noon", QTime(8, 0), QTime(9, 0));
        child<QPushButton>(dialog, "saveAll")->click();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (answer >= 0) {
            // One window added, the saved one deleted.
            addWindow(dialog, "Morning", QTime(6, 0), QTime(7, 0));
            QCOMPARE(rows(dialog)->item(1, 0)->text(), QStringLiteral("Noon"));
            dialog.onTimePlanListClick(rows(dialog)->index(1, 3));
            QCOMPARE(rows(dialog)->rowCount(), 1);
        }
        auto listed = [&dialog] {
            QStringList out;
            for (int r = 0; r < rows(dialog)->rowCount(); ++r)
                out << rows(dialog)->item(r, 0)->text() + ' ' + rows(dialog)->item(r, 1)->text();
            return out;
        };
        const QStringList edited = listed();
        QFile file(CTourPlanGroup::planFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        file.close();

        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::Discard) ? answer : int(QMessageBox::Ok);
        });
        const auto restore = qScopeGuard([this] { ModalSeam::setAnswerer([this](const ModalRequest &) { return m_answer; }); });
        if (close == "title")
            QTest::mouseClick(dialog.findChild<CDialogTitle *>()->closeButton(), Qt::LeftButton);
        else
            QCOMPARE(dialog.windowHandle()->close(), answer != QMessageBox::Cancel);

        const QString asked = QStringLiteral("Tip.The scheduled tours have changes that are not saved. Save them?");
        if (answer < 0) {
            QVERIFY(ModalSeam::requests().isEmpty());
            QVERIFY(!dialog.isVisible());
            return;
        }
        QVERIFY(!ModalSeam::requests().isEmpty());
        const ModalRequest question = ModalSeam::requests().first();
        QCOMPARE(question.text, asked);
        QCOMPARE(question.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(question.parent.data(), static_cast<QWidget *>(&dialog));
        QCOMPARE(dialog.isVisible(), answer == QMessageBox::Cancel);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray now = file.readAll();
        if (answer == QMessageBox::Save) {
            QVERIFY(now.contains("\"begin\": \"06:00\""));
            QVERIFY(!now.contains("\"begin\": \"08:00\""));
            QCOMPARE(listed(), edited);
        } else {
            QCOMPARE(now, saved);
            QCOMPARE(listed(), answer == QMessageBox::Discard ? QStringList{"Noon 08:00 - 09:00"} : edited);
        }
        QCOMPARE(dialog.hasUnsavedEdits(), answer == QMessageBox::Cancel);
    }

    // A window deleted after the schedule dropped the plan of a task gone from the scheme, whose
    // window was deleted and saved before: the close still asks, and the answer decides what
    // the file and the list keep.
    void deletionAfterADroppedPlanAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("save") << int(QMessageBox::Save);
        QTest::newRow("discard") << int(QMessageBox::Discard);
    }
    void deletionAfterADroppedPlanAsks()
    {
        QFETCH(int, answer);
        const auto restore = qScopeGuard([this] {
            TourFixture::loadScheme(kDialogScheme);
            ModalSeam::setAnswerer([this](const ModalRequest &) { return m_answer; });
        });
        CTourPlanGroup dialog;
        dialog.updateTaskNames();
        addWindow(dialog, "Morning", QTime(6, 0), QTime(7, 0));
        addWindow(dialog, "Noon", QTime(8, 0), QTime(9, 0));
        addWindow(dialog, "Noon", QTime(10, 0), QTime(11, 0));
        child<QPushButton>(dialog, "saveAll")->click();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *table = child<QTableView>(dialog, "timePlanList");
        auto clickDelete = [&](int row) {
            table->scrollTo(rows(dialog)->index(row, 3));
            const QRect cell = table->visualRect(rows(dialog)->index(row, 3));
            QVERIFY(table->viewport()->rect().contains(cell.center()));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        };
        auto shown = [&dialog] {
            QStringList out;
            for (int r = 0; r < rows(dialog)->rowCount(); ++r)
                out << rows(dialog)->item(r, 0)->text() + ' ' + rows(dialog)->item(r, 1)->text();
            return out;
        };
        // Morning's window deleted and saved; then Morning leaves the scheme and the schedule's
        // walk drops its plan.
        clickDelete(0);
        child<QPushButton>(dialog, "saveAll")->click();
        QVERIFY(!dialog.hasUnsavedEdits());
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"2\">"
                                "<Task id=\"2\" name=\"Noon\" windows=\"4\"/></Tasks></MonitorScheme>");
        dialog.monitor()->tick();
        QTRY_COMPARE(dialog.planNames()->count(), 1);
        QCOMPARE(shown(), (QStringList{"Noon 08:00 - 09:00", "Noon 10:00 - 11:00"}));
        // One deletion of Noon's first window, not saved.
        clickDelete(0);
        QCOMPARE(shown(), QStringList{"Noon 10:00 - 11:00"});

        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::Discard) ? answer : int(QMessageBox::Ok);
        });
        QTest::mouseClick(dialog.findChild<CDialogTitle *>()->closeButton(), Qt::LeftButton);
        QVERIFY(!ModalSeam::requests().isEmpty());
        QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.The scheduled tours have changes that are not saved. Save them?"));
        QVERIFY(!dialog.isVisible());
        QFile file(CTourPlanGroup::planFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray now = file.readAll();
        QCOMPARE(now.contains("\"begin\": \"08:00\""), answer == QMessageBox::Discard);
        QVERIFY(now.contains("\"begin\": \"10:00\""));
        QCOMPARE(shown(), answer == QMessageBox::Discard ? (QStringList{"Noon 08:00 - 09:00", "Noon 10:00 - 11:00"})
                                                         : QStringList{"Noon 10:00 - 11:00"});
        QVERIFY(!dialog.hasUnsavedEdits());
    }

    // Delete clicked on a row, and while "Really delete?" stands the schedule's walk follows the
    // scheme (a task gone, its plan's window with it) and lists the windows again, a row fewer
    // above: Yes deletes the window of the row clicked, not the one that moved into its place.
    void deleteTakesTheWindowClickedWhileTheBoxStands()
    {
        const auto restore = qScopeGuard([this] {
            TourFixture::loadScheme(kDialogScheme);
            ModalSeam::setAnswerer([this](const ModalRequest &) { return m_answer; });
        });
        CTourPlanGroup dialog;
        dialog.updateTaskNames();
        addWindow(dialog, "Morning", QTime(6, 0), QTime(7, 0));
        addWindow(dialog, "Noon", QTime(8, 0), QTime(9, 0));
        addWindow(dialog, "Noon", QTime(10, 0), QTime(11, 0));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto shown = [&dialog] {
            QStringList out;
            for (int r = 0; r < rows(dialog)->rowCount(); ++r)
                out << rows(dialog)->item(r, 0)->text() + ' ' + rows(dialog)->item(r, 1)->text();
            return out;
        };
        QCOMPARE(shown(), (QStringList{"Morning 06:00 - 07:00", "Noon 08:00 - 09:00", "Noon 10:00 - 11:00"}));
        ModalSeam::setAnswerer([&dialog](const ModalRequest &request) {
            if (request.text == QLatin1String("Tip.Really delete?")) {
                TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"2\">"
                                        "<Task id=\"2\" name=\"Noon\" windows=\"4\"/></Tasks></MonitorScheme>");
                dialog.monitor()->tick();
                QCoreApplication::processEvents();
            }
            return int(QMessageBox::Yes);
        });
        auto *table = child<QTableView>(dialog, "timePlanList");
        // The untranslated keys of this test make the columns wide: Delete is scrolled to.
        table->scrollTo(rows(dialog)->index(1, 3));
        const QRect cell = table->visualRect(rows(dialog)->index(1, 3));
        QVERIFY(table->viewport()->rect().contains(cell.center()));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(ModalSeam::requests().last().text, QStringLiteral("Tip.Really delete?"));
        QCOMPARE(shown(), QStringList{"Noon 10:00 - 11:00"});
    }

    // A double-click on Delete asks once and deletes the window under its first press: the
    // window that moves up into its row stays.
    void doubleClickOnDeleteDeletesOne()
    {
        CTourPlanGroup dialog;
        dialog.updateTaskNames();
        addWindow(dialog, "Morning", QTime(6, 0), QTime(7, 0));
        addWindow(dialog, "Noon", QTime(8, 0), QTime(9, 0));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *table = child<QTableView>(dialog, "timePlanList");
        table->scrollTo(rows(dialog)->index(0, 3));
        const QRect cell = table->visualRect(rows(dialog)->index(0, 3));
        QVERIFY(table->viewport()->rect().contains(cell.center()));
        ModalSeam::clearRequests();
        QTest::mouseMove(table->viewport(), cell.center());
        clienttest::doubleClickAt(table->viewport(), cell.center());
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(rows(dialog)->rowCount(), 1);
        QCOMPARE(rows(dialog)->item(0, 0)->text(), QStringLiteral("Noon"));
    }

    // A double-click on Add adds the window once: its second click found the editors back at
    // midnight and told a time error over the window just added.
    void doubleClickOnAddAddsOne()
    {
        CTourPlanGroup dialog;
        dialog.updateTaskNames();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        child<QComboBox>(dialog, "tourPlan")->setCurrentText("Noon");
        child<QTimeEdit>(dialog, "startTime")->setTime(QTime(8, 0));
        child<QTimeEdit>(dialog, "endTime")->setTime(QTime(9, 0));
        auto *add = child<QPushButton>(dialog, "addTimeTask");
        ModalSeam::clearRequests();
        clienttest::doubleClickAt(add, add->rect().center());
        QCOMPARE(rows(dialog)->rowCount(), 1);
        QCOMPARE(rows(dialog)->item(0, 1)->text(), QStringLiteral("08:00 - 09:00"));
        QVERIFY(ModalSeam::requests().isEmpty());
        // A click after it is an Add of its own.
        child<QTimeEdit>(dialog, "startTime")->setTime(QTime(10, 0));
        child<QTimeEdit>(dialog, "endTime")->setTime(QTime(11, 0));
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(rows(dialog)->rowCount(), 2);
    }

    // The task chosen in the dialog stays chosen when the scheme renames it meanwhile (saved
    // on the Tour page with the dialog open): Add gives the window to that task.
    void chosenTaskFollowedThroughARename()
    {
        const auto restore = qScopeGuard([] { TourFixture::loadScheme(kDialogScheme); });
        CTourPlanGroup dialog;
        dialog.updateTaskNames();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *plans = child<QComboBox>(dialog, "tourPlan");
        plans->setFocus();
        QTest::keyClick(plans, Qt::Key_End);
        QCOMPARE(plans->currentText(), QStringLiteral("Noon"));
        // The scheduled tour runs: its walk follows the scheme's tasks.
        dialog.changeTourPlanState(CTourPlanGroup::Running);
        const auto stop = qScopeGuard([&dialog] { dialog.changeTourPlanState(CTourPlanGroup::Stopped); });
        QByteArray renamed = kDialogScheme;
        renamed.replace("name=\"Noon\"", "name=\"Midday\"");
        TourFixture::loadScheme(renamed);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.planNames()->findText(QStringLiteral("Midday")) >= 0, 20000);
        QCOMPARE(plans->currentText(), QStringLiteral("Midday"));
        child<QTimeEdit>(dialog, "startTime")->setTime(QTime(8, 0));
        child<QTimeEdit>(dialog, "endTime")->setTime(QTime(9, 0));
        auto *add = child<QPushButton>(dialog, "addTimeTask");
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(rows(dialog)->rowCount(), 1);
        QCOMPARE(rows(dialog)->item(0, 0)->text(), QStringLiteral("Midday"));
    }

    // The columns fit their cells without measuring the table again for every row: a rebuild
    // of the list measures each cell a few times at most, however long the list, and the
    // columns still hold the widest text.
    void rebuildMeasuresEachCellOnce()
    {
        CTourPlanGroup dialog;
        dialog.updateTaskNames();
        const int windows = 90;
        for (int i = 0; i < windows; ++i) {
            const QTime begin = QTime(0, 0).addSecs(i * 15 * 60);
            dialog.monitor()->addPlanTime("Noon", begin.toString("hh:mm"), begin.addSecs(10 * 60).toString("hh:mm"),
                                          TourTime::Saved);
        }
        auto *table = child<QTableView>(dialog, "timePlanList");
        auto *counter = new MeasureCounter(table);
        table->setItemDelegate(counter);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        counter->count = 0;
        addWindow(dialog, "Morning", QTime(23, 40), QTime(23, 50)); // rebuilds the whole list
        QCOMPARE(rows(dialog)->rowCount(), windows + 1);
        const int cells = rows(dialog)->rowCount() * 3; // the delete column is not fitted
        QVERIFY2(counter->count <= 3 * cells, qPrintable(QString("%1 measures for %2 cells").arg(counter->count).arg(cells)));
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < rows(dialog)->rowCount(); ++r)
                QVERIFY(table->columnWidth(c) >= counter->QStyledItemDelegate::sizeHint(QStyleOptionViewItem(), rows(dialog)->index(r, c)).width());
    }

    // The editors show hours and minutes on a 24-hour clock under every locale, as the table
    // does: what is typed is what Add lists.
    void timeEditorsShowTheTableFormat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("zh_CN") << "zh_CN";
        QTest::newRow("de_DE") << "de_DE";
    }
    void timeEditorsShowTheTableFormat()
    {
        QFETCH(QString, locale);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        CTourPlanGroup dialog;
        dialog.updateTaskNames();
        child<QComboBox>(dialog, "tourPlan")->setCurrentText("Noon");
        for (const char *name : {"startTime", "endTime"}) {
            auto *edit = child<QTimeEdit>(dialog, name);
            QCOMPARE(edit->text(), QStringLiteral("00:00"));
            edit->setTime(QTime(21, 5, 40));
            QCOMPARE(edit->text(), QStringLiteral("21:05")); // no seconds that Add would drop
        }
        auto *start = child<QTimeEdit>(dialog, "startTime");
        auto *end = child<QTimeEdit>(dialog, "endTime");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Typed as the operator types: the hours, then the minutes, in each editor.
        const auto type = [](QTimeEdit *edit, const char *hours, const char *minutes) {
            edit->setTime(QTime(0, 0));
            edit->setFocus();
            edit->setSelectedSection(QDateTimeEdit::HourSection);
            QTest::keyClicks(edit, hours);
            edit->setSelectedSection(QDateTimeEdit::MinuteSection);
            QTest::keyClicks(edit, minutes);
        };
        type(start, "17", "45");
        type(end, "23", "10");
        QCOMPARE(start->text(), QStringLiteral("17:45"));
        QCOMPARE(end->text(), QStringLiteral("23:10"));
        child<QPushButton>(dialog, "addTimeTask")->click();
        QCOMPARE(rows(dialog)->rowCount(), 1);
        QCOMPARE(rows(dialog)->item(0, 1)->text(), QStringLiteral("17:45 - 23:10"));
    }

    // The dialog is application-modal: its failure box stands over it, not behind it.
    void failedSaveBoxStandsOverTheDialog()
    {
        CTourPlanGroup dialog;
        dialog.updateTaskNames();
        addWindow(dialog, "Noon", QTime(8, 0), QTime(9, 0));
        QVERIFY(QDir().mkpath(CTourPlanGroup::planFilePath())); // nothing can be written there
        child<QPushButton>(dialog, "saveAll")->click();
        QDir().rmdir(CTourPlanGroup::planFilePath());
        QCOMPARE(ModalSeam::requests().last().text, QStringLiteral("Tip.Save failed!"));
        QCOMPARE(ModalSeam::requests().last().parent.data(), static_cast<QWidget *>(&dialog));
    }

    void runStates()
    {
        QFile file(CTourPlanGroup::planFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[]");
        file.close();
        CTourPlanGroup dialog;
        dialog.changeTourPlanState(CTourPlanGroup::Paused); // stopped: nothing
        QCOMPARE(dialog.runningState(), 0);
        dialog.changeTourPlanState(CTourPlanGroup::Running);
        QCOMPARE(dialog.runningState(), 3);
        QVERIFY(scheduledEntry()->isChecked());
        QCOMPARE(CTourPlanGroup::readState(), 3);
        dialog.changeTourPlanState(CTourPlanGroup::Resume); // running: nothing
        QCOMPARE(dialog.runningState(), 3);
        dialog.changeTourPlanState(CTourPlanGroup::Paused);
        QCOMPARE(dialog.runningState(), 1);
        QCOMPARE(CTourPlanGroup::readState(), 3); // pausing writes nothing
        dialog.changeTourPlanState(CTourPlanGroup::Resume);
        QCOMPARE(dialog.runningState(), 3);
        dialog.changeTourPlanState(CTourPlanGroup::Stopped);
        QCOMPARE(dialog.runningState(), 0);
        QVERIFY(!scheduledEntry()->isChecked());
        QCOMPARE(CTourPlanGroup::readState(), 0);
        dialog.changeTourPlanState(7);
        QCOMPARE(dialog.runningState(), 0);
    }

    void restoreAtStart_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("state");
        QTest::newRow("running") << QByteArray("[{\"state\":3}]") << 3;
        QTest::newRow("paused stays stopped") << QByteArray("[{\"state\":1}]") << 0;
        QTest::newRow("nothing saved") << QByteArray("[]") << 0;
        QTest::newRow("no file") << QByteArray() << 0;
    }
    void restoreAtStart()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, state);
        if (!file.isNull()) {
            QFile f(CTourPlanGroup::planFilePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        CTourPlanGroup dialog;
        dialog.restoreState();
        QCOMPARE(dialog.runningState(), state);
        QCOMPARE(scheduledEntry()->isChecked(), state == 3);
        dialog.changeTourPlanState(CTourPlanGroup::Stopped);
    }
};

QTEST_MAIN(TestTourPlanDialog)
#include "tst_tourplandialog.moc"
