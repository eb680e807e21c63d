/*
 * Gives files owner-only read and write permissions, creating a missing file empty first, so
 * nothing is written into it before its permissions are set.
 */
#include "ownerfile.h"

#include <QFile>

namespace OwnerFile {

bool restrict(const QString &path)
{
    if (!QFile::exists(path)) {
        QFile file(path);
        // NewOnly fails when another process created the file in between; that file then gets the
        // same permissions, and a file still missing gives false.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QFile::exists(path) && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const bool ok = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
        return ok;
    }
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool restrictExisting(const QString &path)
{
    return QFile::exists(path) && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace OwnerFile
