#pragma once
// The live layout file: split layout, channels, colours, fluency and the running monitor plan of
// the live grid, saved at exit and on server loss and read back at start and after a re-login.
#include <QString>

namespace LiveLayoutFile {

// "preview.xml" in the program's folder.
QString defaultPath();
// Stops the scheduled tours (their state goes to the tour-plan file) and writes the file.
// Nothing happens without a live grid ("DisplayBox").
// false when the file was not written (nothing written without a live grid is no failure).
bool save(const QString &path);
// Whether any live window shows a channel.
bool anyChannelOpen();
// Rebuilds the layout; channels are reopened only when reopen is set. After a loss of the
// server (afterLoss) a window is reopened only while it is still its operator's: one closed or
// given other video while the link was down stays as it is.
void restore(const QString &path, bool reopen, bool afterLoss = false);
// Leading decimal integer of an attribute text: blanks skipped, optional sign, rest ignored.
int leadingInt(const char *text);

} // namespace LiveLayoutFile
