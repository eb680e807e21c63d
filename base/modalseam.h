#pragma once
// The one place where message boxes and modal dialogs are run. A test installs an answerer,
// so no test waits for a person; every request is recorded either way.
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>

class QDialog;

struct ModalRequest
{
    enum Kind { MessageBox, Dialog };
    Kind kind = MessageBox;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton; // what Enter answers; none: Qt's choice
    QString objectName; // for dialogs: the dialog's object name
    QPointer<QWidget> parent; // for message boxes: the window the box stands over
};

class ModalSeam
{
public:
    // Returns the button (message boxes) or the dialog result (dialogs) to use instead of
    // showing anything.
    using Answerer = std::function<int(const ModalRequest &)>;

    // Shows a message box (GUI thread) and returns the button pressed.
    static int messageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                          QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                          QWidget *parent = nullptr,
                          QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // The box messageBox shows for a request, not yet shown; the caller owns it.
    static QMessageBox *makeMessageBox(const ModalRequest &request, QWidget *parent = nullptr);
    // Runs a dialog modally and returns its result; Rejected when the dialog is deleted while it
    // stands (the caller checks its guard before it reads the dialog).
    static int exec(QDialog *dialog);

    // Work that can run again while a box stands (a step a timer or a queued call runs, a
    // report, a walk over data a report can change, a lock or a nested wait) holds boxes for as
    // long as it runs. A box with nothing to choose that is asked meanwhile is not opened there:
    // it is told once the outermost such work has ended, one box at a time, and a text that
    // already waits or stands is not told again. GUI thread; a hold on another thread holds
    // nothing.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        // Ends the hold before the scope does (a lock let go early).
        void end();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        bool m_held = true;
    };
    // True while work on this thread holds boxes.
    static bool held();
    // Runs what now when no work holds boxes, else once the outermost hold has ended.
    static void afterHeldWork(std::function<void()> what);

    // Places a window of its own with no window to stand on (a wait's indicator) over the window
    // the operator is in, as a box asked with no window named stands there.
    static void placeOverWindowInUse(QWidget *window);

    // Tests: answer every request with this (an empty function restores real boxes).
    static void setAnswerer(Answerer answerer);
    static QList<ModalRequest> requests();
    // Forgets the requests, and the boxes asked that wait to be told.
    static void clearRequests();
};
