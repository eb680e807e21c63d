#pragma once
// Menus and dialogs the program runs modally, handled as a person handles them.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QDialog;
struct ModalRequest;

namespace clienttest {
// Runs `open`, which opens a menu with exec(), and triggers the menu's entries whose data is
// `code` (none for -1); the menu is closed. Returns the menu's (text, data) entries.
QList<QPair<QString, int>> runMenuEntry(int code, const std::function<void()> &open);

// The hidden top-level dialogs of the object name the modal seam was asked to run.
QList<QDialog *> seamDialogs(const ModalRequest &request);
} // namespace clienttest
