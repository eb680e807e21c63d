#pragma once
// One page of the split-window grid: shows the first n of its play windows in a grid whose
// shape depends on n, and lets one window fill the page on a double click.
#include <QFrame>
#include <QList>

class CVideoWidget;
class QGridLayout;

class CVideoWindow : public QFrame
{
    Q_OBJECT
public:
    CVideoWindow(int pageType, QWidget *parent);

    virtual void buildLayout(bool install);

    void addWindow(CVideoWidget *w);
    int removeBack(int n, CVideoWidget **last);
    int takeFront(int n, CVideoWidget **front);
    int windowCount() const { return int(m_windows.size()); }
    int shownCount() const { return qMin(m_shown, int(m_windows.size())); }
    int showMode() const { return m_mode; }
    CVideoWidget *windowAt(int index) const;
    int indexOf(CVideoWidget *w) const;
    CVideoWidget *FindWnd(void *hWnd) const;
    CVideoWidget *FindWnd(void *hWnd, int, int) const { return FindWnd(hWnd); }
    void removeWindow(CVideoWidget *w);
    // The last n windows of the list, front-most first.
    QList<CVideoWidget *> tailWindows(int n) const { return n > 0 ? m_windows.mid(qMax(0, int(m_windows.size()) - n)) : QList<CVideoWidget *>(); }
    void insertWindow(int index, CVideoWidget *w);
    QGridLayout *grid() const { return m_grid; }

    // Reached by name through the registry ("MonitorWnd").
    Q_INVOKABLE void *GetWndHandle(int index) const;
    Q_INVOKABLE void SetWndMessage(void *hWnd, QString text);

signals:
    void showModeChanged(void *hWnd, int nMode);

public slots:
    void SetShowWndNum(int nNum);
    virtual void updateLayout();
    void changeShowMode(void *hWnd);

private:
    QList<CVideoWidget *> m_windows;
    int m_shown = 0;
    int m_mode = 0;
    void *m_maximised = nullptr; // the window that fills the page in mode 2
    QGridLayout *m_grid = nullptr;
};
