#pragma once
// Menus and dialogs the program runs modally, handled as a person handles them.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QDialog;
class QMenu;
struct ModalRequest;

namespace clienttest {
// Runs `open`, which opens a menu with exec(), and triggers the menu's entries whose data is
// `code` (none for -1); the menu is closed. Returns the menu's (text, data) entries.
QList<QPair<QString, int>> runMenuEntry(int code, const std::function<void()> &open);

// Shows `menu` and opens its submenu of object name `submenu` as a person pointing at it does;
// returns the submenu's entry whose text is `entry` (none when `entry` is empty or not there).
// The texts of the entries shown checked are put in `checked`.
QAction *pickSubmenuEntry(QMenu *menu, const QString &submenu, const QString &entry,
                          QStringList *checked);

// The hidden top-level dialogs of the object name the modal seam was asked to run.
QList<QDialog *> seamDialogs(const ModalRequest &request);
} // namespace clienttest
