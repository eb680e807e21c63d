#include "ctourplanmonitor.h"

#include <QAction>
#include <QActionGroup>
#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QTextCodec>
#include <QTimer>

#include <climits>
#include <cmath>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "modalseam.h"
#include "savedfile.h"
#include "textbytes.h"
#include "tourlog.h"
#include "xmlread.h"

namespace {

const QString kStateKey = QStringLiteral("state");
const QString kTimeFormat = QStringLiteral("hh:mm");
const int kTickSliceMs = 50;

QTextCodec *taskCodec()
{
    return QTextCodec::codecForName("GB18030");
}

QByteArray taskBytes(const QString &name)
{
    QTextCodec *codec = taskCodec();
    return codec ? codec->fromUnicode(name) : name.toLocal8Bit();
}

QString taskText(const char *name)
{
    QTextCodec *codec = taskCodec();
    return codec ? codec->toUnicode(name) : QString::fromLocal8Bit(name);
}

// A file name part from a login value: no separators, no parent steps.
QString safePart(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QLatin1Char('\\'), QLatin1Char('_'));
    text.replace(QStringLiteral(".."), QStringLiteral("__"));
    return text;
}

// The plan file's text as UTF-8. A file another writer saved in GB18030 (a hand edit under a
// Chinese code page) is read as that when its bytes are exactly GB18030 text; any other bytes
// stay as they are (and do not read as JSON).
QByteArray planText(const QByteArray &bytes)
{
    if (XmlRead::validUtf8(bytes.constData(), size_t(bytes.size())))
        return bytes;
    QTextCodec *gb18030 = TextBytes::gb18030();
    QTextCodec::ConverterState state;
    const QString text = gb18030->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0 || gb18030->fromUnicode(text) != bytes)
        return bytes;
    return text.toUtf8();
}

bool readPlanFile(QJsonDocument *doc)
{
    QFile file(CTourPlanMonitor::planReadPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    *doc = QJsonDocument::fromJson(planText(file.readAll()), &error);
    return error.error == QJsonParseError::NoError && !doc->isNull();
}

// The plan file's bytes when it holds something that does not read as plans (not JSON, or
// not an array); empty when it is missing, empty or readable.
QByteArray unreadablePlanFile()
{
    QFile file(CTourPlanMonitor::planReadPath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(planText(bytes), &error);
    if (bytes.trimmed().isEmpty() || (error.error == QJsonParseError::NoError && doc.isArray()))
        return QByteArray();
    return bytes;
}

bool writePlanFile(const QJsonArray &array)
{
    return SavedFile::write(CTourPlanMonitor::planFilePath(), QJsonDocument(array).toJson(QJsonDocument::Indented));
}

// A "state" that is not a whole number within int range reads as 0.
int stateValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return 0;
    return int(d);
}

// The position in the facade's scheme of the task of that name, looked up by the task's id: the
// plans need not stand in the scheme's order. -1 when the scheme has no such task.
int schemePosition(const QString &name)
{
    const XMLMonitorScheme *scheme = CClient::instance()->monitorScheme();
    const MonitorTask *task = scheme->FindTask(taskBytes(name).constData());
    if (!task)
        return -1;
    for (int i = 0; i < scheme->TaskCount(); ++i)
        if (scheme->TaskAt(i)->Id() == task->Id())
            return i;
    return -1;
}

void checkScheduledEntry()
{
    if (!CClient::isRunning())
        return;
    if (QAction *entry = CClient::instance()->tourPlanActions()->actions().value(2))
        entry->setChecked(true);
}

} // namespace

CTourPlanMonitor::CTourPlanMonitor()
{
    m_model = new QStandardItemModel(this);
    m_switchPause = new QTimer(this);
    m_switchPause->setSingleShot(true);
    m_switchPause->setInterval(1000);
    connect(m_switchPause, &QTimer::timeout, this, &CTourPlanMonitor::runSwitches);
    // Queued always: the worker ticks with the plans locked.
    connect(this, &CTourPlanMonitor::sendTimingTask, this, &CTourPlanMonitor::onTimingTask, Qt::QueuedConnection);
    clearPlans();
    loadPlans();
    updateModel();
}

CTourPlanMonitor::~CTourPlanMonitor()
{
    stopMonitor();
    m_stopRequested.storeRelease(1);
    wait();
}

QString CTourPlanMonitor::planFilePath()
{
    // The login in effect, which a login without a saved password leaves out of Config.ini;
    // before any login, the last saved one.
    const LocalSettings &login = CClient::instance()->localSettings();
    if (!login.UserName.isEmpty())
        return planFilePath(login.UserName, login.ServerIP, login.ServerPort);
    CIniSettings config(CInitLanguage::instance()->appPath() + QStringLiteral("/Config.ini"));
    return planFilePath(config.value(QStringLiteral("Login_Info/UserName")).toString(),
                        config.value(QStringLiteral("Login_Info/ServerIP")).toString(),
                        config.value(QStringLiteral("Login_Info/ServerPort")).toString());
}

QString CTourPlanMonitor::planFilePath(const QString &user, QString server, const QString &port)
{
    server.replace(QLatin1Char('.'), QLatin1Char('_'));
    // Two servers at one address keep their plans apart by the port.
    const QString portPart = port.trimmed().isEmpty() ? QString() : QLatin1Char('_') + safePart(port.trimmed());
    return CInitLanguage::instance()->appPath() + QLatin1Char('/') + safePart(user) + QLatin1Char('_') + safePart(server)
        + portPart + QStringLiteral(".json");
}

QString CTourPlanMonitor::planReadPath()
{
    const QString own = planFilePath();
    if (QFile::exists(own))
        return own;
    QString user;
    QString server;
    const LocalSettings &login = CClient::instance()->localSettings();
    if (!login.UserName.isEmpty()) {
        user = login.UserName;
        server = login.ServerIP;
    } else {
        CIniSettings config(CInitLanguage::instance()->appPath() + QStringLiteral("/Config.ini"));
        user = config.value(QStringLiteral("Login_Info/UserName")).toString();
        server = config.value(QStringLiteral("Login_Info/ServerIP")).toString();
    }
    const QString older = planFilePath(user, server);
    return QFile::exists(older) ? older : own;
}

int CTourPlanMonitor::minutesOfDay(const QTime &time)
{
    return time.hour() * 60 + time.minute();
}

int CTourPlanMonitor::endMinute(const QTime &end)
{
    // 23:59, the latest end a window can have, runs to the day's end: a night plan of 22:00 -
    // 23:59 and 00:00 - 06:00 runs through midnight, and the minute 23:59 is the plan's.
    const int minute = minutesOfDay(end);
    return minute == 23 * 60 + 59 ? 24 * 60 : minute;
}

void CTourPlanMonitor::run()
{
    while (!m_stopRequested.loadAcquire()) {
        tick();
        for (int waited = 0; waited < TickMs && !m_stopRequested.loadAcquire(); waited += kTickSliceMs)
            platform::clock()->sleepMs(kTickSliceMs);
    }
    m_stopRequested.storeRelease(0);
}

void CTourPlanMonitor::tick()
{
    const int now = minutesOfDay(platform::clock()->now().time());
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_plans.size() && runState() == 3; ++i) {
            TourPlan &plan = m_plans[i];
            if (!m_taskNames.contains(taskBytes(plan.name)))
                continue;
            // Whether a window of the plan holds this minute: an end then leaves the task on.
            bool asked = false;
            for (const TourTime &window : qAsConst(plan.windows))
                asked = asked
                    || (window.state == TourTime::Saved && minutesOfDay(window.begin) <= now
                        && now < endMinute(window.end));
            // What holds now decides, not the minutes passed: after the clock went back (the
            // night summer time ends, a clock set by hand) a window runs again or ends by it.
            for (TourTime &window : plan.windows) {
                if (window.state != TourTime::Saved)
                    continue;
                const bool holds = minutesOfDay(window.begin) <= now && now < endMinute(window.end);
                if (holds && !window.running) {
                    m_timedPlans.enqueue(plan.name);
                    emit sendTimingTask(i, true);
                    window.running = true;
                    changed = true;
                } else if (!holds && window.running) {
                    if (!asked) {
                        m_timedPlans.enqueue(plan.name);
                        emit sendTimingTask(i, false);
                    }
                    window.running = false;
                    changed = true;
                }
            }
        }
    }
    // Models and the scheme belong to the GUI thread.
    QMetaObject::invokeMethod(
        this,
        [this, changed] {
            // Not after the facade has shut down at the end of the run.
            const bool synced = CClient::isRunning() && syncPlans();
            if (changed || synced)
                updateModel();
            if (synced)
                emit plansChanged();
        },
        Qt::QueuedConnection);
}

void CTourPlanMonitor::onTimingTask(int pos, bool start)
{
    // The plan the tick meant, by name: the plan list may have been reloaded or changed since,
    // so that pos stands for another plan now.
    QString name;
    {
        QMutexLocker lock(&m_mutex);
        if (m_timedPlans.isEmpty()) {
            if (pos < 0 || pos >= m_plans.size())
                return;
            name = m_plans.at(pos).name;
        } else {
            name = m_timedPlans.dequeue();
        }
    }
    // A tick's switch that arrives after the schedule was stopped or paused (a stop at quit or
    // at a lost server link) switches nothing: the stop has switched off what ran.
    if (runState() != 3)
        return;
    switchPlan(name, start, true);
}

void CTourPlanMonitor::monitorPlan(int pos, bool start)
{
    QString own;
    {
        QMutexLocker lock(&m_mutex);
        if (pos < 0 || pos >= m_plans.size())
            return;
        own = m_plans.at(pos).name;
    }
    switchPlan(own, start, false);
}

void CTourPlanMonitor::setSwitchPauseMs(int ms)
{
    m_switchPause->setInterval(qMax(0, ms));
}

bool CTourPlanMonitor::switchPending() const
{
    return m_switchPause->isActive() || !m_switches.isEmpty();
}

void CTourPlanMonitor::switchPlan(const QString &own, bool start, bool timed)
{
    PlanSwitch asked;
    asked.plan = own;
    asked.start = start;
    asked.timed = timed;
    m_switches.enqueue(asked);
    runSwitches();
}

void CTourPlanMonitor::runSwitches()
{
    // A task switched off lets its windows close before the next one opens them: the next step
    // waits for the pause, on the timer, while the program goes on.
    while (!m_switchPause->isActive() && !m_switches.isEmpty()) {
        // Not after the facade has shut down at the end of the run.
        if (!CClient::isRunning()) {
            m_switches.clear();
            return;
        }
        PlanSwitch &next = m_switches.head();
        if (next.timed && runState() != 3) {
            // The schedule stopped or paused meanwhile: a start it asked for waits for a tick
            // of a running schedule.
            const PlanSwitch dropped = m_switches.dequeue();
            if (dropped.start)
                unmarkRunning(dropped.plan);
            continue;
        }
        if (!next.offDone) {
            next.offDone = true;
            const OffResult off = switchOff(next.plan, next.start);
            if (off == OffResult::Finished || !next.start) {
                m_switches.dequeue();
                if (off == OffResult::SwitchedOff)
                    m_switchPause->start();
                continue;
            }
            if (off == OffResult::SwitchedOff) {
                m_switchPause->start();
                continue;
            }
        }
        const PlanSwitch on = m_switches.dequeue();
        switchOn(on.plan);
    }
}

CTourPlanMonitor::OffResult CTourPlanMonitor::switchOff(const QString &own, bool start)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    const QString running = reg->m_planTaskName;
    // A beginning of the plan whose task already runs (a window meeting the one before it)
    // leaves the task running rather than restarting the tour.
    if (start && !running.isEmpty() && running == own) {
        if (schemePosition(own) >= 0)
            checkScheduledEntry();
        return OffResult::Finished;
    }
    // A beginning first switches off whatever other plan task runs; an end switches
    // off only its own task, so that a window of another plan beginning at that minute goes on.
    if (running.isEmpty() || (!start && running != own))
        return OffResult::NothingOff;
    bool planned = false;
    {
        QMutexLocker lock(&m_mutex);
        for (const TourPlan &plan : qAsConst(m_plans))
            planned = planned || plan.name == running;
    }
    const int position = planned ? schemePosition(running) : -1;
    if (position >= 0)
        CClient::instance()->onMonitorPlan(position);
    // A plan switched off by another's beginning no longer runs: its windows are marked so,
    // and one that holds again later begins again.
    if (start && running != own) {
        bool marked = false;
        {
            QMutexLocker lock(&m_mutex);
            for (TourPlan &plan : m_plans) {
                if (plan.name != running)
                    continue;
                for (TourTime &window : plan.windows) {
                    marked = marked || window.running;
                    window.running = false;
                }
            }
        }
        if (marked)
            updateModel();
    }
    return position >= 0 ? OffResult::SwitchedOff : OffResult::NothingOff;
}

void CTourPlanMonitor::switchOn(const QString &own)
{
    // Started meanwhile (from the Tour menu while the pause ran): switching it again would
    // switch it off.
    if (CGlobalRegistry::instance()->m_planTaskName == own) {
        if (schemePosition(own) >= 0)
            checkScheduledEntry();
        return;
    }
    const int position = schemePosition(own);
    if (position >= 0) {
        CClient::instance()->onMonitorPlan(position);
        checkScheduledEntry();
    }
}

void CTourPlanMonitor::unmarkRunning(const QString &name)
{
    bool marked = false;
    {
        QMutexLocker lock(&m_mutex);
        for (TourPlan &plan : m_plans) {
            if (plan.name != name)
                continue;
            for (TourTime &window : plan.windows) {
                marked = marked || window.running;
                window.running = false;
            }
        }
    }
    if (marked)
        updateModel();
}

int CTourPlanMonitor::startMonitor()
{
    if (runState() == 3)
        return 0;
    m_stopRequested.storeRelease(0);
    QThread::start();
    setRunState(3);
    saveState(3);
    return 0;
}

int CTourPlanMonitor::stopMonitor()
{
    if (runState() == 0)
        return 0;
    m_stopRequested.storeRelease(1);
    for (int i = 0; i < 10 && m_stopRequested.loadAcquire() && isRunning(); ++i)
        platform::clock()->sleepMs(kTickSliceMs);
    // Switches the schedule asked for and not carried out yet go with it: what runs is
    // switched off below, at once.
    m_switches.clear();
    m_switchPause->stop();
    QList<int> running;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_plans.size(); ++i) {
            for (TourTime &window : m_plans[i].windows) {
                if (window.running) {
                    window.running = false;
                    running << i;
                    break;
                }
            }
        }
    }
    for (int i : running)
        monitorPlan(i, false);
    setRunState(0);
    saveState(0);
    updateModel();
    return 0;
}

QStandardItemModel *CTourPlanMonitor::addPlanTime(const QString &name, const QString &beginText,
                                                  const QString &endText, int state)
{
    if (!insertPlanTime(name, beginText, endText, state)) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("Title.AddTaskTime"),
                              CInitLanguage::text("Tip.Time conflict or time resolution error"), QMessageBox::Yes, m_boxParent);
        return m_model;
    }
    updateModel();
    return m_model;
}

bool CTourPlanMonitor::insertPlanTime(const QString &name, const QString &beginText, const QString &endText,
                                      int state, const QJsonObject &source)
{
    const QTime beginTime = QTime::fromString(beginText, kTimeFormat);
    const QTime endTime = QTime::fromString(endText, kTimeFormat);
    const int b = beginTime.isValid() ? minutesOfDay(beginTime) : -61;
    const int e = endTime.isValid() ? minutesOfDay(endTime) : -61;
    bool refused = e <= b || b < 0 || e < 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_keptStale) {
            m_keptWindows.clear();
            for (const TourPlan &plan : qAsConst(m_plans))
                for (const TourTime &w : plan.windows)
                    if (w.state != TourTime::Deleted)
                        m_keptWindows.append({minutesOfDay(w.begin), minutesOfDay(w.end)});
            m_keptStale = false;
        }
        for (int i = 0; i < m_keptWindows.size() && !refused; ++i) {
            const int wb = m_keptWindows.at(i).first;
            const int we = m_keptWindows.at(i).second;
            if ((wb <= b && b < we) || (wb < e && e <= we) || (b <= wb && e >= we))
                refused = true;
        }
        if (!refused) {
            const auto found = m_planIndex.constFind(name);
            if (found != m_planIndex.constEnd()) {
                TourTime window;
                window.state = state;
                window.begin = beginTime;
                window.end = endTime;
                window.key = m_nextKey++;
                window.source = source;
                m_plans[found.value()].windows.append(window);
                m_keptWindows.append({b, e});
            }
        }
    }
    return !refused;
}

QStandardItemModel *CTourPlanMonitor::removePlanTime(int row)
{
    // The window the row shows, by its key: the plans may have changed since the table was
    // built (a task gone from the scheme takes its plan along), so that the row's number
    // counts another plan's window now.
    const QModelIndex shown = row >= 0 ? m_model->index(row, 0) : QModelIndex();
    return removePlanWindow(shown.isValid() ? shown.data(WindowKeyRole).toULongLong() : 0);
}

QStandardItemModel *CTourPlanMonitor::removePlanWindow(quint64 key)
{
    if (key != 0) {
        QMutexLocker lock(&m_mutex);
        bool done = false;
        for (TourPlan &plan : m_plans) {
            for (int w = 0; w < plan.windows.size() && !done; ++w) {
                if (plan.windows.at(w).state == TourTime::Deleted || plan.windows.at(w).key != key)
                    continue;
                if (plan.windows.at(w).state == TourTime::Added)
                    plan.windows.removeAt(w);
                else
                    plan.windows[w].state = TourTime::Deleted;
                done = true;
            }
            if (done)
                break;
        }
        m_keptStale = m_keptStale || done;
    }
    updateModel();
    return m_model;
}

void CTourPlanMonitor::updateModel()
{
    m_model->removeRows(0, m_model->rowCount());
    m_model->setColumnCount(4);
    m_model->setHorizontalHeaderLabels({CInitLanguage::text("TourPlanGroup.PlanName"), CInitLanguage::text("TourPlanGroup.Time"),
                                        CInitLanguage::text("TourPlanGroup.Playing"), QString()});
    const QList<TourPlan> plans = this->plans();
    for (const TourPlan &plan : plans) {
        for (const TourTime &w : plan.windows) {
            if (w.state == TourTime::Deleted)
                continue;
            auto *playing = new QStandardItem;
            if (w.running) {
                playing->setText(CInitLanguage::text("TourPlanGroup.Playing"));
                playing->setForeground(QBrush(QColor(0, 139, 0)));
            } else {
                playing->setText(CInitLanguage::text("TourPlanGroup.NotPlaying"));
            }
            auto *name = new QStandardItem(plan.name);
            name->setData(w.key, WindowKeyRole);
            m_model->appendRow({name,
                                new QStandardItem(w.begin.toString(kTimeFormat) + QStringLiteral(" - ")
                                                  + w.end.toString(kTimeFormat)),
                                playing, new QStandardItem(CInitLanguage::text("TourPlanGroup.Delete"))});
        }
    }
}

void CTourPlanMonitor::reindexFrom(int first)
{
    for (int i = qMax(first, 0); i < m_plans.size(); ++i)
        m_planIndex.insert(m_plans.at(i).name, i);
}

void CTourPlanMonitor::addPlan(const QString &name, int index)
{
    QMutexLocker lock(&m_mutex);
    if (m_planIndex.contains(name))
        return;
    TourPlan plan;
    plan.name = name;
    if (index < 0 || index >= m_plans.size()) {
        m_planIndex.insert(name, m_plans.size());
        m_plans.append(plan);
    } else {
        m_plans.insert(index, plan);
        reindexFrom(index);
    }
}

void CTourPlanMonitor::removePlan(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_planIndex.constFind(name);
    if (found == m_planIndex.constEnd())
        return;
    const int i = found.value();
    m_planIndex.erase(found);
    m_keptStale = m_keptStale || !m_plans.at(i).windows.isEmpty();
    m_plans.removeAt(i);
    reindexFrom(i);
}

bool CTourPlanMonitor::syncPlans()
{
    XMLMonitorScheme *scheme = CClient::instance()->monitorScheme();
    QSet<QByteArray> names;
    const int before = planNames().size();
    int k = 0;
    for (MonitorTask *task = scheme->FirstTask(); task; task = scheme->NextTask(), ++k) {
        addPlan(taskText(task->Name()), k);
        names.insert(QByteArray(task->Name()));
    }
    // The plans of tasks no longer in the scheme go, in one pass.
    QMutexLocker lock(&m_mutex);
    m_taskNames = names;
    QList<TourPlan> kept;
    kept.reserve(m_plans.size());
    for (const TourPlan &plan : qAsConst(m_plans)) {
        if (names.contains(taskBytes(plan.name)))
            kept.append(plan);
        else
            m_keptStale = m_keptStale || !plan.windows.isEmpty();
    }
    if (kept.size() == m_plans.size())
        return m_plans.size() != before;
    m_plans = kept;
    m_planIndex.clear();
    reindexFrom(0);
    return true;
}

QStringList CTourPlanMonitor::planNames() const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (const TourPlan &plan : m_plans)
        names << plan.name;
    return names;
}

QList<TourPlan> CTourPlanMonitor::plans() const
{
    QMutexLocker lock(&m_mutex);
    return m_plans;
}

int CTourPlanMonitor::savePlans()
{
    // The plans held, in list order, each as the object the file gets.
    QList<QPair<QString, QJsonObject>> held;
    {
        QMutexLocker lock(&m_mutex);
        bool running = false;
        for (const TourPlan &plan : qAsConst(m_plans))
            for (const TourTime &w : plan.windows)
                running = running || w.running;
        if (!running) {
            for (const TourPlan &plan : qAsConst(m_plans)) {
                QJsonArray times;
                for (const TourTime &w : qAsConst(plan.windows)) {
                    if (w.state == TourTime::Deleted)
                        continue;
                    QJsonObject window = w.source;
                    window.insert(QStringLiteral("begin"), w.begin.toString(kTimeFormat));
                    window.insert(QStringLiteral("end"), w.end.toString(kTimeFormat));
                    times.append(window);
                }
                for (const QJsonValue &window : qAsConst(plan.refused))
                    times.append(window);
                QJsonObject object = plan.source;
                object.insert(QStringLiteral("name"), plan.name);
                object.insert(QStringLiteral("time"), times);
                held.append({plan.name, object});
            }
        } else {
            lock.unlock();
            ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("Title.SaveConfig"),
                                  CInitLanguage::text("Tip.A task is being executed Save failed!"), QMessageBox::Yes, m_boxParent);
            return -1;
        }
    }
    const QString path = planFilePath();
    // A file the plans could not be read from is kept beside the new one, never replaced unseen.
    if (planReadPath() == path && !unreadablePlanFile().isEmpty()
        && !SavedFile::keepAside(path, unreadableCopyPath())) {
        qCWarning(lcTour) << "the unreadable tour plan file could not be kept as" << unreadableCopyPath();
        return WriteFailed;
    }
    // What the file holds besides the plans held here stays as written, where it stands: the
    // state, plans of tasks the scheme lacks at this moment, elements another writer put in.
    // The slots of the plans held take them in list order; plans new to the file follow the
    // last of those slots.
    QJsonDocument doc;
    QJsonArray before;
    if (readPlanFile(&doc) && doc.isArray())
        before = doc.array();
    QSet<QString> heldNames;
    for (const auto &plan : qAsConst(held))
        heldNames.insert(plan.first);
    QJsonArray array;
    int next = 0;
    int after = -1;
    for (const QJsonValue &element : qAsConst(before)) {
        const QJsonObject object = element.toObject();
        const bool heldPlan = element.isObject() && !object.contains(kStateKey)
            && heldNames.contains(object.value(QStringLiteral("name")).toString());
        if (!heldPlan) {
            array.append(element);
            continue;
        }
        // A second object of a plan held was read into that plan: it is written once.
        if (next < held.size()) {
            array.append(held.at(next++).second);
            after = array.size();
        }
    }
    for (int at = after < 0 ? array.size() : after; next < held.size(); ++at)
        array.insert(at, held.at(next++).second);
    if (!writePlanFile(array)) {
        qCWarning(lcTour) << "the tour plans could not be written to" << path;
        return WriteFailed;
    }
    // Saved only once the file holds them: windows that were not written are not switched.
    QMutexLocker lock(&m_mutex);
    for (TourPlan &plan : m_plans)
        for (TourTime &w : plan.windows)
            if (w.state != TourTime::Deleted)
                w.state = TourTime::Saved;
    return 0;
}

QString CTourPlanMonitor::unreadableCopyPath()
{
    return planFilePath() + QStringLiteral(".unread");
}

void CTourPlanMonitor::loadPlans()
{
    QJsonDocument doc;
    if (!readPlanFile(&doc) || !doc.isArray()) {
        // Told once for the same content: the plans are missing from the list for a reason.
        const QByteArray unreadable = unreadablePlanFile();
        const QString readPath = planReadPath();
        const QString load = readPath + QStringLiteral("\nunreadable\n") + QString::number(qHash(unreadable));
        if (unreadable.isEmpty() || m_noticedLoads.contains(load))
            return;
        m_noticedLoads.insert(load);
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"),
                              CInitLanguage::text("Tip.The tour plan file %1 could not be read: it is kept as %2 when the plans are saved")
                                  .arg(QDir::toNativeSeparators(readPath),
                                       // A file of the older name is not written over: it stays.
                                       QDir::toNativeSeparators(readPath == planFilePath()
                                                                    ? SavedFile::asidePath(readPath, unreadableCopyPath())
                                                                    : readPath)),
                              QMessageBox::Yes, m_boxParent);
        return;
    }
    QStringList refused;
    for (const QJsonValue &element : doc.array()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        if (object.contains(kStateKey))
            continue;
        const QString name = object.value(QStringLiteral("name")).toString();
        addPlan(name, -1);
        {
            QMutexLocker lock(&m_mutex);
            const auto found = m_planIndex.constFind(name);
            if (found != m_planIndex.constEnd() && m_plans.at(found.value()).source.isEmpty())
                m_plans[found.value()].source = object;
        }
        for (const QJsonValue &time : object.value(QStringLiteral("time")).toArray()) {
            const QJsonObject window = time.toObject();
            // The item model is rebuilt once, by the callers, after the whole file.
            const QString begin = window.value(QStringLiteral("begin")).toString();
            const QString end = window.value(QStringLiteral("end")).toString();
            if (!insertPlanTime(name, begin, end, TourTime::Saved, window)) {
                refused << name + QLatin1Char('\t') + begin + QLatin1Char('\t') + end;
                QMutexLocker lock(&m_mutex);
                const auto found = m_planIndex.constFind(name);
                if (found != m_planIndex.constEnd())
                    m_plans[found.value()].refused.append(time);
            }
        }
    }
    if (refused.isEmpty())
        return;
    // One notice for the whole file, however many windows it refused, and once: the same
    // windows of the same file refused again (at login, at each start of the schedule, at each
    // showing of the dialog) bring no new notice. They stay in the file as they are.
    const QString load = planReadPath() + QLatin1Char('\n') + refused.join(QLatin1Char('\n'));
    if (m_noticedLoads.contains(load))
        return;
    m_noticedLoads.insert(load);
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("Title.AddTaskTime"),
                          CInitLanguage::text("Tip.%1 time windows of the plan file were left out").arg(refused.size()),
                          QMessageBox::Yes, m_boxParent);
}

void CTourPlanMonitor::clearPlans()
{
    QMutexLocker lock(&m_mutex);
    m_plans.clear();
    m_planIndex.clear();
    m_keptWindows.clear();
    m_keptStale = false;
}

QStandardItemModel *CTourPlanMonitor::reloadPlans()
{
    // A window that runs keeps running through the reload (the dialog shown while the schedule
    // runs): its end still switches its task off, and the table shows it playing.
    QSet<QString> running;
    {
        QMutexLocker lock(&m_mutex);
        for (const TourPlan &plan : qAsConst(m_plans))
            for (const TourTime &w : plan.windows)
                if (w.running)
                    running.insert(plan.name + QLatin1Char('\n') + w.begin.toString(kTimeFormat) + QLatin1Char('-')
                                   + w.end.toString(kTimeFormat));
    }
    clearPlans();
    loadPlans();
    if (!running.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        for (TourPlan &plan : m_plans)
            for (TourTime &w : plan.windows)
                w.running = w.state == TourTime::Saved
                    && running.contains(plan.name + QLatin1Char('\n') + w.begin.toString(kTimeFormat) + QLatin1Char('-')
                                        + w.end.toString(kTimeFormat));
    }
    syncPlans();
    updateModel();
    return m_model;
}

void CTourPlanMonitor::saveState(int state)
{
    QJsonDocument doc;
    // A top level that is not an array is a file the plans cannot be read from: it is kept as it
    // is, for the operator's save to set aside, not replaced by a state nobody asked to write.
    if (!readPlanFile(&doc) || !doc.isArray())
        return;
    QJsonArray array = doc.array();
    bool found = false;
    for (int i = 0; i < array.size() && !found; ++i) {
        QJsonObject object = array.at(i).toObject();
        if (!array.at(i).isObject() || !object.contains(kStateKey))
            continue;
        object.insert(kStateKey, state);
        array.replace(i, object);
        found = true;
    }
    if (!found)
        array.append(QJsonObject{{kStateKey, state}});
    // The state follows a start or stop, not a save the operator asked for: a failure is a notice.
    if (!writePlanFile(array))
        WriteFailures::report(planFilePath());
}

int CTourPlanMonitor::readState()
{
    QJsonDocument doc;
    if (!readPlanFile(&doc) || !doc.isArray())
        return 4;
    for (const QJsonValue &element : doc.array()) {
        const QJsonObject object = element.toObject();
        if (object.contains(kStateKey))
            return stateValue(object.value(kStateKey));
    }
    return 4;
}
