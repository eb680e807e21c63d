#pragma once
// The one side bar of the process, shown along the right edge of the active video surface,
// with the PTZ and colour panels that every grid shares. The bar is a child of the surface it
// stands on, so it hides, moves and stacks with that surface's grid and window. An open panel
// is a child of that surface's window, placed left of the bar and seen only while the surface
// is: the bar follows the surface and its parents for moves, resizes, shows and hides.
#include <QFrame>
#include <QList>
#include <QPointer>

class QAction;
class QPropertyAnimation;
class CColorControlWidget;
class CPtzCtrlPanel;

class SideBar : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(float fader READ fader WRITE setFader)
public:
    explicit SideBar(QWidget *parent = nullptr);
    ~SideBar() override;

    // The process-wide bar and panels; null until the first video surface is built.
    static SideBar *instance();
    static CColorControlWidget *colorPanel();
    static CPtzCtrlPanel *ptzPanel();
    // Made by the first video surface.
    static SideBar *create();

    void attachTo(QWidget *w);
    QWidget *anchor() const { return m_anchor; }
    void updatePosition();
    void setCollapsed(bool collapse, bool animated);
    void setPinned(bool pin);
    bool isCollapsed() const;
    void setShowing(bool on);
    bool isShowing() const { return m_showing; }
    QAction *addAction(const QString &text, const QIcon &icon);
    void addAction(QAction *a);
    QAction *actionAt(const QPoint &p) const;
    QList<QAction *> barActions() const { return m_actions; }
    void setFader(float f);
    float fader() const { return m_fader; }
    QPropertyAnimation *fadeAnimation() const { return m_fade; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width of the bar when expanded: its widest row text, never narrower than 40.
    int expandedWidth() const;
    // Showing marks the bar as in use by a grid; it is seen only while it stands on a surface
    // and is showing. Hiding takes it out of use.
    void setVisible(bool visible) override;

signals:
    // The bar stands on another surface (null: on none).
    void anchorChanged(QWidget *anchor);
    void itemPressed(QAction *action);
    void itemClicked(QAction *action);

public slots:
    void onAnimationFinished(bool bAuto = true);
    void onColorContral(bool bShow);
    void onPTZContral(bool bShow);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Top of the first row for a bar of the given height.
    int rowsTop(int height) const;
    void trackAnchor();
    void placePanels();
    void placePanel(QWidget *panel, bool open, QWidget *host, QPoint barTopLeft);
    void applyVisibility();

    float m_fader = 1.0f;
    QList<QAction *> m_actions;
    QPointer<QWidget> m_anchor;
    bool m_pinned = false;
    bool m_collapsed = true;
    bool m_showing = true;
    bool m_inUse = false;
    bool m_reparenting = false;
    bool m_ptzOpen = false;
    bool m_colorOpen = false;
    bool m_placingPanels = false;
    // The anchor and its parents up to its window.
    QList<QPointer<QWidget>> m_tracked;
    QPropertyAnimation *m_fade = nullptr;
};
