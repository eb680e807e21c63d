/*
 * Drives menus and dialogs that the program runs modally, acting on them as a person would.
 * runMenuEntry polls with a timer for the popup that an exec() call opens, and it acts on that
 * popup from inside the call's own event loop. pickSubmenuEntry opens a submenu by making its
 * action the active one. seamDialogs finds hidden dialogs by the object name that a modal request
 * carries. Each helper reads QApplication's current widgets, so it must run on the GUI thread
 * while those menus or dialogs exist.
 */
#include "modalruns.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "modalseam.h"

namespace clienttest {

QList<QPair<QString, int>> runMenuEntry(int code, const std::function<void()> &open)
{
    QList<QPair<QString, int>> entries;
    // The timer is started before open() because exec() blocks until the menu closes. Its timeout
    // then fires inside the menu's own event loop, every 10 ms, until a popup is active.
    QTimer choose;
    choose.setInterval(10);
    QObject::connect(&choose, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // The timer is stopped before any entry is triggered, so a popup that a triggered action
        // opens is not handled by this timer again.
        choose.stop();
        QList<QAction *> chosen;
        for (QAction *a : menu->actions()) {
            entries << qMakePair(a->text(), a->data().toInt());
            // With code -1 nothing is chosen and the entries are only listed. When several entries
            // carry the same data, all of them are triggered.
            if (code != -1 && a->data().toInt() == code)
                chosen << a;
        }
        // Entries are triggered only after the loop has listed every action of the menu.
        for (QAction *a : chosen)
            a->trigger();
        // Closing the menu makes its exec() return, so open() comes back and the collected entries
        // can be returned.
        menu->close();
    });
    choose.start();
    open();
    return entries;
}

QAction *pickSubmenuEntry(QMenu *menu, const QString &submenu, const QString &entry,
                          QStringList *checked)
{
    checked->clear();
    // findChild searches recursively by default, so the named submenu may sit deeper than one
    // level.
    QMenu *sub = menu->findChild<QMenu *>(submenu);
    if (!sub)
        return nullptr;
    menu->popup(QPoint(40, 40));
    if (!QTest::qWaitForWindowExposed(menu))
        return nullptr;
    // Making the submenu's action active opens the submenu as hovering over it does. Its
    // visibility is then waited for up to 20 s.
    menu->setActiveAction(sub->menuAction());
    if (!QTest::qWaitFor([sub] { return sub->isVisible(); }, 20000))
        return nullptr;
    QAction *wanted = nullptr;
    for (QAction *a : sub->actions()) {
        if (a->isSeparator())
            continue;
        if (a->isChecked())
            *checked << a->text();
        // The first entry with that text wins. An empty `entry` still fills `checked`.
        if (!wanted && !entry.isEmpty() && a->text() == entry)
            wanted = a;
    }
    return wanted;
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
