#pragma once
#include <QFrame>
#include <QMap>
#include <QPoint>

class CTitleBar;
class QButtonGroup;
class QHBoxLayout;
class QToolButton;

// One picture tab of the main window's tab bar, optionally closable.
class CMainTab : public QFrame
{
    Q_OBJECT
public:
    explicit CMainTab(QWidget *parent = nullptr);

    void setTabName(const QString &name);
    QToolButton *button() const { return m_tabButton; }
    QToolButton *closeButton() const { return m_closeButton; }
    void setChecked(bool checked);
    void setClosable(bool closable);
    bool isClosable() const { return m_closable; }

signals:
    void clicked(bool checked);
    void closed(QToolButton *button);

public slots:
    void onClosed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_closeButton;
    QToolButton *m_tabButton;
    bool m_closable = false;
};

// The row of view tabs under the main title bar; dragging its empty part moves the window.
class CMainTabBar : public QFrame
{
    Q_OBJECT
public:
    explicit CMainTabBar(QWidget *window);

    CMainTab *tab(int id) const { return m_tabs.value(id); }

signals:
    void tabChanged(int id);
    // A closable tab was closed by its close mark (after tabChanged(4) has shown the control page).
    void tabClosed(int id);

public slots:
    int addTab(const QString &tabName, bool bClose = false, int id = -1);
    void setCurrentIndex(int id);
    void onClosed(QToolButton *btn);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void appendToRow(CMainTab *tab);
    CTitleBar *windowTitleBar() const;
    void fitHeight();

    int m_nextId = 0;
    QButtonGroup *m_group;
    QHBoxLayout *m_row;
    QWidget *m_filler;
    QMap<int, CMainTab *> m_tabs;
    bool m_dragging = false;
    QPoint m_pressPos;
    QPoint m_windowPos;
    QWidget *m_window;
};
