#pragma once
// A narrow tab at the right edge of a target widget: 12 pixels wide with an arrow while
// collapsed, 80 pixels and translucent grey while the mouse is over it; it fades out over a
// second once the mouse has left, unless pinned.
#include <QFrame>

class QPropertyAnimation;

class CFancyTabBar : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(float fader READ fader WRITE setFader)
public:
    explicit CFancyTabBar(QWidget *parent = nullptr);

    void setTargetWidget(QWidget *target);
    QWidget *targetWidget() const { return m_target; }
    void setPinned(bool pinned);
    bool isPinned() const { return m_pinned; }
    bool isCollapsed() const;
    void setCollapsed(bool collapse, bool animate);

    float fader() const { return m_fader; }
    void setFader(float value);
    QPropertyAnimation *animation() const { return m_animation; }

    bool event(QEvent *e) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void mouseEnter();

public slots:
    void onAnimationFinished(bool bAuto = true);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_fader = 1.0f;
    QWidget *m_target = nullptr;
    bool m_pinned = false;
    bool m_collapsed = true;
    QPropertyAnimation *m_animation;
};
