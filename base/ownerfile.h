#pragma once
// Files that hold a password are readable and writable by their owner only.
#include <QString>

namespace OwnerFile {
// Gives the file at path owner read and write and nothing for group and others, creating it
// empty when it does not exist, so that what is written into it next is never readable by others.
// false when the file could not be created or its permissions not set.
bool restrict(const QString &path);
// The same for a file that exists; a missing one is left missing (false).
bool restrictExisting(const QString &path);
} // namespace OwnerFile
