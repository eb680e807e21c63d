/*
 * Lays out one page of play windows: m_windows is the page's ordered list and m_shown the split
 * asked for. buildLayout puts the first min(m_shown, count) windows into a fresh grid and hides
 * the rest. SetShowWndNum only records the count and the mode, so callers follow it with
 * updateLayout, as CVideoWnd does. m_mode is 1 for a one-window split, 0 for a grid and 2 while a
 * double-clicked window fills the page, and showModeChanged reports each change. Removing a window
 * only drops its pointer.
 */
#include "cvideowindow.h"

#include <QGridLayout>
#include <cmath>

#include "cvideowidget.h"

CVideoWindow::CVideoWindow(int, QWidget *parent)
    : QFrame(parent)
{
}

void CVideoWindow::SetShowWndNum(int nNum)
{
    // Clamped to the windows held: asking for 9 with 4 held shows 4, and asking for the count
    // already set changes nothing.
    const int n = qMin(nNum, windowCount());
    if (n == m_shown)
        return;
    m_shown = n;
    const bool wasMaximised = m_mode == 2;
    m_mode = n == 1 ? 1 : 0;
    // Whoever followed the maximised window learns that it no longer fills the page.
    if (wasMaximised)
        emit showModeChanged(m_maximised, m_mode);
}

void CVideoWindow::updateLayout()
{
    buildLayout(true);
}

void CVideoWindow::buildLayout(bool install)
{
    const bool wasVisible = isVisible();
    if (wasVisible)
        hide();
    // A widget holds only one layout, so the old grid goes before the new one is installed.
    // Deleting a layout leaves its widgets alive.
    delete m_grid;
    m_grid = nullptr;
    auto *g = install ? new QGridLayout(this) : new QGridLayout;
    g->setContentsMargins(1, 1, 1, 1);
    g->setSpacing(0);
    const int n = shownCount();
    auto w = [this](int i) { return m_windows.at(i); };
    switch (n) {
    // Four small windows on top, with window 0 spanning the row beneath them.
    case 5:
        for (int i = 1; i <= 4; ++i)
            g->addWidget(w(i), 0, i - 1);
        g->addWidget(w(0), 1, 0, 1, 4);
        break;
    case 6:
        // Window 0 takes a 2x2 block of a 3x3 grid, with two windows beside it and three below.
        g->addWidget(w(0), 0, 0, 2, 2);
        g->addWidget(w(1), 0, 2);
        g->addWidget(w(2), 1, 2);
        for (int i = 3; i <= 5; ++i)
            g->addWidget(w(i), 2, i - 3);
        break;
    case 8:
        g->addWidget(w(0), 0, 0, 3, 3);
        for (int i = 1; i <= 3; ++i)
            g->addWidget(w(i), i - 1, 3);
        for (int i = 4; i <= 7; ++i)
            g->addWidget(w(i), 3, i - 4);
        break;
    case 13:
        g->addWidget(w(0), 1, 1, 2, 2);
        for (int i = 1; i <= 4; ++i)
            g->addWidget(w(i), 0, i - 1);
        g->addWidget(w(5), 1, 0);
        g->addWidget(w(6), 1, 3);
        g->addWidget(w(7), 2, 0);
        g->addWidget(w(8), 2, 3);
        for (int i = 9; i <= 12; ++i)
            g->addWidget(w(i), 3, i - 9);
        break;
    // Two 3x3 windows sit side by side, then the rest go six per row: window 2 lands at (3,0) and
    // window 19 at (5,5).
    case 20:
        g->addWidget(w(0), 0, 0, 3, 3);
        g->addWidget(w(1), 0, 3, 3, 3);
        for (int i = 2; i < 20; ++i)
            g->addWidget(w(i), 3 + (i - 2) / 6, (i - 2) % 6);
        break;
    default:
        if (n > 0) {
            // The column count is floor(sqrt(n)): 4 gives 2x2, 9 gives 3x3, 7 gives two columns
            // over four rows, and 2 or 3 give a single column.
            const int k = int(std::sqrt(double(n)));
            for (int i = 0; i < n; ++i)
                g->addWidget(w(i), i / k, i % k);
        }
        break;
    }
    m_grid = g;
    for (int i = 0; i < m_windows.size(); ++i)
        m_windows.at(i)->setVisible(i < n);
    if (wasVisible)
        show();
    // Every shown window is back, so no window fills the page any longer: the next double
    // click maximises again.
    if (m_mode == 2) {
        m_mode = n == 1 ? 1 : 0;
        emit showModeChanged(m_maximised, m_mode);
    }
}

void CVideoWindow::changeShowMode(void *hWnd)
{
    // A window of another page (one floated off a page not shown) changes nothing here: its
    // handle would hide every window of this page.
    bool held = false;
    for (const CVideoWidget *w : qAsConst(m_windows))
        held = held || w->wndHandle() == hWnd;
    if (!held)
        return;
    hide();
    if (m_mode == 0) {
        // Hidden widgets take no room in a grid, so the clicked window fills the page. A page in
        // mode 1 only hides, shows and re-emits its mode.
        for (CVideoWidget *w : qAsConst(m_windows))
            w->setVisible(w->wndHandle() == hWnd);
        m_mode = 2;
        m_maximised = hWnd;
    } else if (m_mode == 2) {
        // Shows the first m_shown windows again, at least one, without rebuilding the grid, since
        // each window kept its cell.
        const int want = qMax(1, m_shown);
        for (int i = 0; i < m_windows.size() && i < want; ++i)
            m_windows.at(i)->setVisible(true);
        m_mode = 0;
    }
    show();
    emit showModeChanged(hWnd, m_mode);
}

void CVideoWindow::addWindow(CVideoWidget *w)
{
    if (w && !m_windows.contains(w))
        m_windows.append(w);
}

int CVideoWindow::removeBack(int n, CVideoWidget **last)
{
    int removed = 0;
    // Takes windows from the end and hides each one. *last ends as the front-most window taken:
    // from A B C D with n 2 it is C.
    while (removed < n && !m_windows.isEmpty()) {
        CVideoWidget *w = m_windows.takeLast();
        w->hide();
        if (last)
            *last = w;
        ++removed;
    }
    return removed;
}

int CVideoWindow::takeFront(int n, CVideoWidget **front)
{
    if (n < 1 || m_windows.isEmpty())
        return 0;
    // *front gets only the first window. The windows taken are not hidden; CVideoWnd parks them
    // one at a time.
    if (front)
        *front = m_windows.first();
    int removed = 0;
    while (removed < n && !m_windows.isEmpty()) {
        m_windows.removeFirst();
        ++removed;
    }
    return removed;
}

CVideoWidget *CVideoWindow::windowAt(int index) const
{
    // A negative index counts back from the shown count: with 4 shown, -1 gives index 3. A window
    // past the shown ones is never returned.
    if (index < 0)
        index += m_shown;
    if (index < 0 || index >= m_shown || index >= m_windows.size())
        return nullptr;
    return m_windows.at(index);
}

int CVideoWindow::indexOf(CVideoWidget *w) const
{
    return w ? int(m_windows.indexOf(w)) : -1;
}

CVideoWidget *CVideoWindow::FindWnd(void *hWnd) const
{
    for (CVideoWidget *w : m_windows)
        if (w->wndHandle() == hWnd)
            return w;
    return nullptr;
}

void CVideoWindow::removeWindow(CVideoWidget *w)
{
    m_windows.removeOne(w);
}

void CVideoWindow::insertWindow(int index, CVideoWidget *w)
{
    // Only positions inside the list are accepted, so appending goes through addWindow.
    if (w && index >= 0 && index < m_windows.size())
        m_windows.insert(index, w);
}

void *CVideoWindow::GetWndHandle(int index) const
{
    if (index < 0 || index >= m_shown || index >= m_windows.size())
        return nullptr;
    return m_windows.at(index)->wndHandle();
}

void CVideoWindow::SetWndMessage(void *hWnd, QString text)
{
    if (CVideoWidget *w = FindWnd(hWnd))
        emit w->sig_wndMesInfo(MSG_SURFACE, 0, text);
}
