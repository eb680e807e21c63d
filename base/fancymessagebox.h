#pragma once
// The fading one-line notice. showMessage may be called from any thread; the box itself lives
// on the GUI thread (the first notice of the process must come from there).
#include <QLabel>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

class FancyMessageBox : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    explicit FancyMessageBox(QWidget *parent = nullptr);
    explicit FancyMessageBox(const QString &text, QWidget *parent = nullptr);

    static FancyMessageBox *instance();
    static void release();
    static void showMessage(const QString &text);
    // GUI thread. A notice given before any window of the program is up (at start) waits for the
    // first one and is shown over it; with a window up already it is shown at once.
    static void showOverFirstWindow(const QString &text);
    // GUI thread: the notice in the middle of over (the active window when over is gone).
    void showOver(const QString &text, QWidget *over);

    qreal opacity() const;
    void setOpacity(qreal value);
    QPropertyAnimation *animation() const { return m_animation; }

signals:
    void signal_message(const QString &text);

public slots:
    void slot_message(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setup();

    QGraphicsOpacityEffect *m_effect = nullptr;
    QPropertyAnimation *m_animation = nullptr;
};
