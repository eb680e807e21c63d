#pragma once
// A tool button that fades in on hover; its size hint makes room for a heading and a
// subtitle named by its default action ("titledAction", "heading", "subtitle"). Subclasses
// paint the fader and the titles.
#include <QMap>
#include <QToolButton>
#include <QVariant>

class QAction;
class QPainter;

class CFancyButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(float fader READ fader WRITE setFader)
public:
    explicit CFancyButton(QWidget *parent = nullptr);

    float fader() const { return m_fader; }
    void setFader(float value);

    bool setActionProperty(const char *name, const QVariant &value);
    void setData(int key, const QVariant &value);
    QVariant data(int key) const;
    QAction *action() const { return m_action; }

    bool event(QEvent *e) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The look of the hover fade and of the heading and subtitle.
    virtual void paintFader(QPainter &painter, const QRect &rect) = 0;
    virtual void paintTitles(QPainter &painter, const QRect &rect) = 0;

signals:
    void mouseEntered();

private:
    void animateFader(float end);

    float m_fader = 0;
    QAction *m_action;
    QMap<int, QVariant> m_data;
};
