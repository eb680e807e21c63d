#pragma once
// Tool buttons shared by many screens: CMyToolButton (page binding, a small value map,
// optional look from four state images) and CCommandButton (press-and-hold PTZ command).
#include <QBrush>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QVariant>

class CMyToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CMyToolButton(const QString &text = QString(), QWidget *parent = nullptr);

    // The page follows the button's checked state (clicks and setChecked alike).
    void setPageWidget(QWidget *page);
    QWidget *pageWidget() const { return m_page; }

    void setData(int key, const QVariant &value);
    QVariant data(int key) const;

    // Paints the button from images instead of the style; the same source rectangle is cut
    // from each. Nothing changes when the normal image is missing.
    void setStateImages(const QString &normal, const QString &pressed, const QString &hover,
                        const QString &disabled, const QRect &source);
    bool hasStateImages() const { return m_stateImages; }
    QBrush backgroundBrush() const { return m_brush; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void checkStateSet() override;

private:
    QPointer<QWidget> m_page;
    QMap<int, QVariant> m_data;
    bool m_stateImages = false;
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
    QPixmap m_disabled;
    QBrush m_brush;
};

class CCommandButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CCommandButton(QWidget *parent = nullptr);

    void setCommand(int command) { m_command = command; }
    int command() const { return m_command; }
    // A button held to keep something going (a PTZ direction, a lens): when its release cannot
    // come (a box stands, which takes every mouse event of the window, or the button is hidden
    // or disabled), what the press started ends then, once, as the release would end it.
    void setEndsWhenLost(bool on) { m_endsWhenLost = on; }

signals:
    // state 1 when the left button goes down; 0 (or the checked state) when it comes up.
    void clicked(int command, int state);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_command = 0;
    bool m_endsWhenLost = false;
    bool m_held = false; // the press was sent, its end not yet
    bool m_lost = false; // the button lost the mouse since the last press began
};
