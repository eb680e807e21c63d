/*
 * Turns each caught signal's first two arguments into an int pair, kept in catch order.
 */
#include "helper_commands.h"

#include <QSignalSpy>

Commands commands(const QSignalSpy &spy)
{
    Commands out;
    for (const QList<QVariant> &args : spy)
        out << qMakePair(args.at(0).toInt(), args.at(1).toInt());
    return out;
}
