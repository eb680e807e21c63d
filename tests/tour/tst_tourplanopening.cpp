// The scheduled tours dialog as the program opens it: made hidden by the registry before the
// login, under the shipped skin and language, and shown by the tour page's button. Its list
// shows every column whole without a sideways scroll bar, empty and with time windows listed
// (this test runs at 96 and at 144 DPI, where the header's columns open half as wide again).
#include <QtTest>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimeEdit>

#include "cglobalregistry.h"
#include "ctourplangroup.h"
#include "helper_tourfixture.h"
#include "modalseam.h"

namespace {

// Two tasks, so the plan-name box has a choice; "Morning round" is the task the list test picks
// before adding time windows.
const QByteArray kOpeningScheme = "<MonitorScheme><Tasks idCreator=\"2\">"
                                  "<Task id=\"1\" name=\"Morning round\" windows=\"1\"/>"
                                  "<Task id=\"2\" name=\"Depot\" windows=\"4\"/>"
                                  "</Tasks></MonitorScheme>";

// The registry calls this maker to build the dialog, so it is handed over before the fixture logs
// in. A null parent makes the dialog a window of its own.
QWidget *makeTourPlanGroup()
{
    return new CTourPlanGroup(nullptr);
}

} // namespace

class TestTourPlanOpening : public QObject
{
    Q_OBJECT

    TourFixture m_fixture;

private slots:
    void initTestCase()
    {
        // Set before setUp so that the group already exists, hidden, once the login has run.
        CGlobalRegistry::setTourPlanGroupMaker(makeTourPlanGroup);
        QVERIFY(m_fixture.setUp(false, QStringLiteral("English")));
        // Loaded after the login, so the task names come from this scheme.
        TourFixture::loadScheme(kOpeningScheme);
    }
    void cleanupTestCase()
    {
        m_fixture.tearDown();
        // Cleared after teardown, so nothing later builds a tour group through this file's maker.
        CGlobalRegistry::setTourPlanGroupMaker(nullptr);
    }
    void init()
    {
        // Runs before each data row. It clears the recorded modal requests and removes the plan
        // file, so a row never starts from time windows left by an earlier row or run.
        ModalSeam::clearRequests();
        QFile::remove(CTourPlanGroup::planFilePath());
    }
    void cleanup()
    {
        // Hiding the dialog after each row lets the next row check again that it starts hidden,
        // and show it afresh through the registry.
        if (QWidget *group = CGlobalRegistry::instance()->m_tourPlanGroup)
            group->hide();
    }

    // One row with an empty list and one with two listed windows.
    void listFitsWithoutScrollingSideways_data()
    {
        QTest::addColumn<int>("windows");
        QTest::newRow("empty") << 0;
        QTest::newRow("two time windows") << 2;
    }
    void listFitsWithoutScrollingSideways()
    {
        QFETCH(int, windows);
        auto *group = qobject_cast<CTourPlanGroup *>(CGlobalRegistry::instance()->m_tourPlanGroup);
        QVERIFY(group);
        QVERIFY(!group->isVisible());
        CGlobalRegistry::instance()->showTourPlanGroup();
        QVERIFY(QTest::qWaitForWindowExposed(group));
        auto *start = group->findChild<QTimeEdit *>(QStringLiteral("startTime"));
        auto *end = group->findChild<QTimeEdit *>(QStringLiteral("endTime"));
        auto *add = group->findChild<QPushButton *>(QStringLiteral("addTimeTask"));
        auto *list = group->findChild<QTableView *>(QStringLiteral("timePlanList"));
        QVERIFY(start && end && add && list);
        // A task is chosen before any window is added, so each click adds a window under that
        // task.
        group->planNames()->setCurrentText(QStringLiteral("Morning round"));
        // Pass i adds the window from i+6 o'clock to half past. For two windows that gives
        // 06:00–06:30 and 07:00–07:30.
        for (int i = 0; i < windows; ++i) {
            start->setTime(QTime(6 + i, 0));
            end->setTime(QTime(6 + i, 30));
            add->click();
        }
        // One list row for each click; the empty row expects none.
        QCOMPARE(list->model()->rowCount(), windows);
        // Lets pending layout and resize events reach the header before its sections are measured.
        QCoreApplication::processEvents();

        QHeaderView *header = list->horizontalHeader();
        QString widths;
        for (int c = 0; c < header->count(); ++c)
            widths += QStringLiteral(" %1").arg(header->sectionSize(c));
        // The failure message gives every column width, the viewport width and the dialog size.
        const QString seen = QStringLiteral("columns%1 in %2 px of a %3x%4 dialog")
                                 .arg(widths).arg(list->viewport()->width()).arg(group->width()).arg(group->height());
        // The header's length is the sum of its section sizes, so all the columns together must
        // fit inside the viewport.
        QVERIFY2(header->length() <= list->viewport()->width(), qPrintable(seen));
        // A maximum of 0 means the horizontal scroll bar has nowhere to move.
        QVERIFY2(list->horizontalScrollBar()->maximum() == 0, qPrintable(seen));
        // No column may be narrower than its size hint, so no header text is cut.
        for (int c = 0; c < header->count(); ++c)
            QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(seen));
    }
};

QTEST_MAIN(TestTourPlanOpening)
#include "tst_tourplanopening.moc"
