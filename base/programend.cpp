#include "programend.h"

#include <QApplication>
#include <QWidget>

namespace {

bool s_closing = false;
std::function<void()> s_firstStep;

std::function<bool()> &programQuit()
{
    static std::function<bool()> quit;
    return quit;
}

int visibleWindows()
{
    int count = 0;
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Desktop)
            ++count;
    return count;
}

} // namespace

namespace ProgramEnd {

void setFirstStep(std::function<void()> step)
{
    s_firstStep = std::move(step);
}

void closeAllWindows()
{
    const bool outer = !s_closing;
    s_closing = true;
    // Taken before it runs: a close asked again inside it does not run it twice.
    if (outer && s_firstStep) {
        const std::function<void()> step = std::move(s_firstStep);
        s_firstStep = nullptr;
        step();
    }
    // Qt stops at the first window that refuses its close; one that hides instead is not
    // asked again, so another pass goes on with the rest.
    for (int left = visibleWindows(), before = left + 1; left > 0 && left < before; left = visibleWindows()) {
        before = left;
        QApplication::closeAllWindows();
    }
    if (outer)
        s_closing = false;
}

bool closing()
{
    return s_closing;
}

void setQuit(std::function<bool()> quit)
{
    programQuit() = std::move(quit);
}

bool quit()
{
    if (const std::function<bool()> quit = programQuit())
        return quit();
    closeAllWindows();
    return true;
}

} // namespace ProgramEnd
