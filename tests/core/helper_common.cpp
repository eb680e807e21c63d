/*
 * Shared helpers for core tests: the client facade singleton, a window handle or demo-day time
 * built from plain numbers, the texts of recorded modal requests, and test-data files read whole.
 */
#include "helper_common.h"

#include <QFile>

#include "cclient.h"
#include "testpaths.h"
#include "modalseam.h"

CClient *client()
{
    return CClient::instance();
}

void *wnd(quintptr v)
{
    return reinterpret_cast<void *>(v);
}

QDate demoDay()
{
    return QDate(2026, 5, 4);
}

QDateTime at(int h, int m, int s, const QDate &d)
{
    return QDateTime(d, QTime(h, m, s));
}

QStringList modalTexts()
{
    QStringList out;
    for (const ModalRequest &r : ModalSeam::requests())
        out << r.text;
    return out;
}

QByteArray fixture(const char *folder, const QString &name)
{
    QFile f(clienttest::testData(folder) + name);
    // qFatal ends the whole test run, so a caller never gets an empty array for a missing file.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}
