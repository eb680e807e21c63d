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
    // Runs a dialog modally and returns its result.
    static int exec(QDialog *dialog);

    // Tests: answer every request with this (an empty function restores real boxes).
    static void setAnswerer(Answerer answerer);
    static QList<ModalRequest> requests();
    static void clearRequests();
};
