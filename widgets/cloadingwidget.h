#pragma once
// The process-wide busy indicator: a frameless transparent dialog playing the skin's
// "loading.gif". Each user of it takes a hold while its slow work goes on and releases only that
// hold; the indicator is shown while any hold is taken. wait() runs it modally (through the modal
// seam) until its hold is released. Neither Escape nor a close ends a hold.
#include <QDialog>
#include <QList>

class QEventLoop;
class QLabel;
class QMovie;

class CLoadingWidget : public QDialog
{
    Q_OBJECT
public:
    static CLoadingWidget *instance();
    ~CLoadingWidget() override;

    QMovie *movie() const { return m_movie; }
    QLabel *label() const { return m_label; }

    // Shows the indicator until release() of the hold returned (never 0).
    int hold();
    // Ends that hold; the indicator closes when no other hold is left. Any other value does nothing.
    void release(int hold);
    bool isHeld(int hold) const;
    bool isHeld() const { return !m_holds.isEmpty(); }
    // Blocks input (application-modal) until the hold is released; at once when it is not held.
    void wait(int hold);

    // The modal run of the last wait(): until its hold is released.
    int exec() override;

public slots:
    // A dismissal (Escape, a close) does nothing while a hold is taken.
    void reject() override;

private:
    CLoadingWidget();
    void showModal(bool modal);

    QLabel *m_label;
    QMovie *m_movie;
    QList<int> m_holds;
    int m_lastHold = 0;
    // Holds that wait() runs for, innermost last, with their event loops.
    struct Wait
    {
        int hold;
        QEventLoop *loop;
    };
    QList<int> m_waitFor;
    QList<Wait> m_waits;
};
