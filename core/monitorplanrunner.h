#pragma once
// The monitor-plan runner as the facade sees it. The tour library installs the real one.
#include "xmlmonitorscheme.h"

class MonitorPlanRunner
{
public:
    virtual ~MonitorPlanRunner() = default;
    // Copies the task in place of the current one and flags a restart.
    virtual void setTask(const MonitorTask &task, bool clearFirst) = 0;
    virtual void start() = 0;
    // Ends the run and closes the task's channels in their windows.
    virtual void stop() = 0;
    virtual void setPaused(bool paused, bool stopWindows) = 0;
    virtual bool isPaused() const = 0;

    // Not owned; null until the tour library installs it.
    static void install(MonitorPlanRunner *runner);
    static MonitorPlanRunner *instance();
};
