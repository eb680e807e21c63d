/*
 * Compares against the size at the call, polling until it is larger or limitMs passes; a missing
 * file has size 0.
 */
#include "filegrowth.h"

#include <QFileInfo>
#include <QTest>

namespace clienttest {

bool fileGrows(const QString &file, int limitMs)
{
    const qint64 before = QFileInfo(file).size();
    return QTest::qWaitFor([&file, before] { return QFileInfo(file).size() > before; }, limitMs);
}

} // namespace clienttest
