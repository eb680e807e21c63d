// The tour-plan menu: scheduled tour of the hidden tour window and the monitor-scheme tasks.
#include "cclient.h"

#include <QAction>
#include <QActionGroup>
#include <QTextCodec>
#include <QWidget>

#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "monitorplanrunner.h"
#include "invokebyname.h"

namespace {

MonitorPlanRunner *s_runner = nullptr;

// Run states of the scheduled tour.
enum { TourStopped = 0, TourPause = 1, TourResume = 2, TourRunning = 3 };

void changeTourState(int state)
{
    if (QWidget *group = CGlobalRegistry::instance()->m_tourPlanGroup)
        invokeByName(group, "changeTourPlanState", Qt::DirectConnection, Q_ARG(int, state));
}

int tourState()
{
    int state = TourStopped;
    if (QWidget *group = CGlobalRegistry::instance()->m_tourPlanGroup)
        invokeByName(group, "runState", Qt::DirectConnection, Q_RETURN_ARG(int, state));
    return state;
}

QString taskName(const MonitorTask &task)
{
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    return codec ? codec->toUnicode(task.Name()) : QString::fromLatin1(task.Name());
}

// Whether the runner runs the task of this id: known by its id, which a rename keeps (a task
// stored with an empty name runs as any other).
bool runsTaskOfId(int id)
{
    const CGlobalRegistry *reg = CGlobalRegistry::instance();
    return reg->m_planState == 1 && reg->m_planTaskId == id;
}

} // namespace

void CClient::checkRunningTaskEntry()
{
    const QList<QAction *> actions = m_tourPlanActions->actions();
    bool found = false;
    for (int i = 3; i < actions.size(); ++i) {
        const QVariant id = actions.at(i)->data();
        const bool mine = !found && id.isValid() && runsTaskOfId(id.toInt());
        found = found || mine;
        actions.at(i)->setChecked(mine);
    }
}

void MonitorPlanRunner::install(MonitorPlanRunner *runner) { s_runner = runner; }

void CClient::updateTourPlanTexts()
{
    const QList<QAction *> actions = m_tourPlanActions->actions();
    if (actions.size() < 3)
        return;
    CInitLanguage *lang = CInitLanguage::instance();
    const bool running = CGlobalRegistry::instance()->m_planState == 1;
    MonitorPlanRunner *runner = MonitorPlanRunner::instance();
    const bool paused = running && runner && runner->isPaused();
    actions.at(0)->setText(lang->translate(paused ? QStringLiteral(LANGKEY("TourPlanGroup.ResumeTour"))
                                                  : QStringLiteral(LANGKEY("TourPlanGroup.PauseTour"))));
    actions.at(0)->setEnabled(running);
    actions.at(1)->setText(lang->translate(QStringLiteral(LANGKEY("TourPlanGroup.StopTour"))));
    // Nothing to stop while no tour runs.
    actions.at(1)->setEnabled(running);
    actions.at(2)->setText(lang->translate(QStringLiteral(LANGKEY("TourPlanGroup.ScheduledTour"))));
}
MonitorPlanRunner *MonitorPlanRunner::instance() { return s_runner; }

void CClient::onManagerTourPlan(int pos)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    if (pos > 2) {
        // The scheme may have changed since the menu was built (the Tour page removes and adds
        // tasks at once): the entry's task is found by its id, never by the entry's place.
        const QAction *entry = m_tourPlanActions->actions().value(pos);
        const int id = entry && entry->data().isValid() ? entry->data().toInt() : -1;
        int position = -1;
        int n = 0;
        for (const MonitorTask *task = m_monitorScheme.FirstTask(); task; task = m_monitorScheme.NextTask(), ++n)
            if (position < 0 && task->Id() == id)
                position = n;
        // Its task is gone: nothing starts (the menu is built anew at its next showing).
        if (position >= 0) {
            // The entry ticks whether its task runs: unticked, the pick starts the task (or
            // keeps it running), ticked it stops it. Decided before the scheduled tour ends,
            // which switches off the task it started.
            const bool start = !runsTaskOfId(id);
            changeTourState(TourStopped);
            const bool runs = runsTaskOfId(id);
            if (start != runs)
                onMonitorPlan(position);
        }
        showTourChecks();
        return;
    }
    if (pos == 1) {
        changeTourState(TourStopped);
        if (reg->m_planState == 1)
            onMonitorPlan(reg->m_planTaskName);
    } else if (pos == 2) {
        changeTourState(tourState() == TourStopped ? TourRunning : TourStopped);
    } else if (pos == 0) {
        MonitorPlanRunner *runner = MonitorPlanRunner::instance();
        if (runner && runner->isPaused()) {
            runner->setPaused(false, true);
            // A window that would not stop keeps the tour paused (told on the notice line).
            if (!runner->isPaused())
                changeTourState(TourResume);
        } else {
            changeTourState(TourPause);
            if (runner)
                runner->setPaused(true, true);
        }
    }
    showTourChecks();
}

void CClient::showTourChecks()
{
    // Qt ticks or unticks a checkable entry at its pick: the menu ticks what runs instead.
    const QList<QAction *> actions = m_tourPlanActions->actions();
    for (int i = 0; i < 3 && i < actions.size(); ++i)
        actions.at(i)->setChecked(i == 2 && tourState() != TourStopped);
    checkRunningTaskEntry();
}

void CClient::onMonitorPlan(int pos)
{
    if (pos < 0)
        return;
    MonitorTask *found = m_monitorScheme.FirstTask();
    for (int i = 0; found && i < pos; ++i)
        found = m_monitorScheme.NextTask();
    if (!found)
        return;
    const MonitorTask &task = *found;
    const QString name = taskName(task);
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    MonitorPlanRunner *runner = MonitorPlanRunner::instance();
    if (!runsTaskOfId(task.Id())) {
        if (task.WindowCount() != reg->m_liveSplitCount) {
            // The live view's own split of the first page, whose windows the task takes: the
            // active window that the split parks gives way to one the page shows.
            if (QObject *box = CGlobalRegistry::findObject(QStringLiteral("Display")))
                invokeByName(box, "changePageNo", Qt::DirectConnection, Q_ARG(int, task.WindowCount()),
                             Q_ARG(int, 0));
            // The split the first page shows now: a window that would not leave it (its stop
            // refused, told) keeps the split it had.
            int shown = task.WindowCount();
            if (QObject *grid = CGlobalRegistry::findObject(QStringLiteral("DisplayBox")))
                invokeByName(grid, "GetPageWndCount", Q_RETURN_ARG(int, shown), Q_ARG(int, 0));
            reg->m_liveSplitCount = shown;
        }
        if (runner) {
            runner->setTask(task, true);
            runner->start();
        }
        reg->m_planState = 1;
        reg->m_planTaskName = name;
        reg->m_planTaskId = task.Id();
    } else {
        if (runner)
            runner->stop();
        reg->m_planState = 0;
        reg->m_planTaskName.clear();
        reg->m_planTaskId = -1;
    }
    checkRunningTaskEntry();
}

void CClient::onMonitorPlan(QString name)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    MonitorPlanRunner *runner = MonitorPlanRunner::instance();
    if (reg->m_planState == 1 && name == reg->m_planTaskName) {
        if (runner)
            runner->stop();
        reg->m_planState = 0;
        reg->m_planTaskName.clear();
        reg->m_planTaskId = -1;
        checkRunningTaskEntry();
        return;
    }
    for (MonitorTask *task = m_monitorScheme.FirstTask(); task; task = m_monitorScheme.NextTask()) {
        if (taskName(*task) != name)
            continue;
        if (runner) {
            runner->setTask(*task, false);
            runner->start();
        }
        reg->m_planState = 1;
        reg->m_planTaskName = name;
        reg->m_planTaskId = task->Id();
        // The entry naming the task: the entries may stand where the scheme's tasks stood
        // when the menu was last built.
        checkRunningTaskEntry();
        return;
    }
}
