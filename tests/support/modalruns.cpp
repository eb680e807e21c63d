#include "modalruns.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>

#include "modalseam.h"

namespace clienttest {

QList<QPair<QString, int>> runMenuEntry(int code, const std::function<void()> &open)
{
    QList<QPair<QString, int>> entries;
    QTimer choose;
    choose.setInterval(10);
    QObject::connect(&choose, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        choose.stop();
        QList<QAction *> chosen;
        for (QAction *a : menu->actions()) {
            entries << qMakePair(a->text(), a->data().toInt());
            if (code != -1 && a->data().toInt() == code)
                chosen << a;
        }
        for (QAction *a : chosen)
            a->trigger();
        menu->close();
    });
    choose.start();
    open();
    return entries;
}

QList<QDialog *> seamDialogs(const ModalRequest &request)
{
    QList<QDialog *> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w))
            if (d->objectName() == request.objectName && !d->isVisible())
                dialogs << d;
    return dialogs;
}

} // namespace clienttest
