#pragma once
// Folders that only this user can reach, for files another local user must not be able to
// read, replace or redirect (lock files, converted sound files).
#include <QString>

namespace platform {

// A real folder (not a link) owned by this user, with no access for group or others. With
// tighten, looser rights of the user's own folder are narrowed to 0700 first.
bool isPrivateFolder(const QString &path, bool tighten);

// Makes the folder 0700 when it is missing; returns it when it is private (after tightening
// the user's own), else an empty text.
QString makePrivateFolder(const QString &path);

// XDG_RUNTIME_DIR when it is private, else the user's 0700 folder under the temporary folder;
// empty when neither is usable.
QString userPrivateFolder();

} // namespace platform
