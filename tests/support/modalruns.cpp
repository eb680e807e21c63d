#include "modalruns.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>

#include "modalseam.h"

namespace clienttest {

void runMenuEntry(int code, const std::function<void()> &open)
{
    QTimer choose;
    choose.setInterval(10);
    QObject::connect(&choose, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        choose.stop();
        for (QAction *a : menu->actions())
            if (a->data().toInt() == code)
                a->trigger();
        menu->close();
    });
    choose.start();
    open();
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
