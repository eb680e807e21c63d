#include "modalseam.h"

#include <QDialog>
#include <QMutex>
#include <QScopedPointer>

namespace {
QMutex g_lock;
ModalSeam::Answerer g_answerer;
QList<ModalRequest> g_requests;

bool answer(const ModalRequest &r, int *result)
{
    QMutexLocker l(&g_lock);
    g_requests.append(r);
    if (!g_answerer)
        return false;
    ModalSeam::Answerer a = g_answerer;
    l.unlock();
    *result = a(r);
    return true;
}
} // namespace

int ModalSeam::messageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                          QMessageBox::StandardButtons buttons, QWidget *parent,
                          QMessageBox::StandardButton defaultButton)
{
    ModalRequest r;
    r.kind = ModalRequest::MessageBox;
    r.icon = icon;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    r.parent = parent;
    int result = 0;
    if (answer(r, &result))
        return result;
    QScopedPointer<QMessageBox> box(makeMessageBox(r, parent));
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    return box->exec();
}

QMessageBox *ModalSeam::makeMessageBox(const ModalRequest &request, QWidget *parent)
{
    // The skin's style sheet gives boxes their frame and background ("QMessageBox").
    return new QMessageBox(request.icon, request.title, request.text, request.buttons, parent);
}

int ModalSeam::exec(QDialog *dialog)
{
    ModalRequest r;
    r.kind = ModalRequest::Dialog;
    r.title = dialog->windowTitle();
    r.objectName = dialog->objectName();
    int result = 0;
    if (answer(r, &result)) {
        dialog->setResult(result);
        return result;
    }
    return dialog->exec();
}

void ModalSeam::setAnswerer(Answerer answerer)
{
    QMutexLocker l(&g_lock);
    g_answerer = std::move(answerer);
}

QList<ModalRequest> ModalSeam::requests()
{
    QMutexLocker l(&g_lock);
    return g_requests;
}

void ModalSeam::clearRequests()
{
    QMutexLocker l(&g_lock);
    g_requests.clear();
}
