/*
 * Declares the parallelogram tab buttons and the bar that lines them up. Each tab moves the next
 * tab's position on by its width less slant(), so neighbouring tabs overlap by 12 px. The bar
 * keeps running sums of these steps and compares them with m_room. From that it decides which
 * tabs, from m_first on, are shown, and whether the arrows appear.
 */
#pragma once
// The page tabs of the split-window grid: parallelogram buttons that overlap by their slant,
// a close button at the right end and two arrows that scroll tabs that do not fit.
#include <QFrame>
#include <QList>
#include <QToolButton>

class QButtonGroup;

class CParalleButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CParalleButton(QWidget *parent = nullptr);

    // The x offset of the top-left corner, and also the overlap between neighbours: a 100 px tab
    // moves the next one on by 88.
    static int slant() { return 12; }
    QPolygon shape() const;
    void setTabText(const QString &text);
    // Resizes only when h is at least the font's line height. The width becomes the text's advance
    // plus the spare height plus 25.
    void fitToHeight(int h);
    // Keeps w only when the height is unchanged; a new height refits the width to the text.
    void resizeTab(int w, int h);
    void resizeTab(const QSize &s) { resizeTab(s.width(), s.height()); }
    int tabIndex() const { return m_index; }
    void setTabIndex(int i) { m_index = i; }

signals:
    void RClicked(int index);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int m_index = 0;
};

class CParalleTabBar : public QFrame
{
    Q_OBJECT
public:
    explicit CParalleTabBar(QWidget *parent = nullptr);

    void addTab(const QString &text);
    void removeTab(int index);
    bool setCurrentIndex(int index);
    int count() const { return int(m_tabs.size()); }
    CParalleButton *tab(int index) const { return m_tabs.value(index); }
    QToolButton *closeButton() const { return m_close; }
    QToolButton *previousButton() const { return m_prev; }
    QToolButton *nextButton() const { return m_next; }
    int firstVisible() const { return m_first; }
    int totalWidth() const { return m_total; }
    int room() const { return m_room; }

signals:
    void clicked(int index);
    void RClicked(int index);
    void closedClicked();

public slots:
    void onPreOne();
    void onNxtOne();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void layoutTabs();
    // Whether the tab, at x, ends within the room.
    bool fitsRoom(int x, const CParalleButton *tab) const;

    QList<CParalleButton *> m_tabs;
    QButtonGroup *m_group;
    QToolButton *m_close;
    QToolButton *m_prev;
    QToolButton *m_next;
    // Index of the leftmost shown tab; the tabs before it are scrolled out and hidden.
    int m_first = 0;
    // The sum of (width - slant) over all tabs; the arrows show while it exceeds m_room.
    int m_total = 0;
    // The same sum from m_first on, which is where addTab places the next tab.
    int m_nextX = 0;
    // The bar's width less 70 px for the arrows and the close mark, set on each resize.
    int m_room = 0;
};

class CWndTabBar : public CParalleTabBar
{
    Q_OBJECT
public:
    explicit CWndTabBar(QWidget *parent = nullptr);
};
