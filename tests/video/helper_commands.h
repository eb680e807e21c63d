#pragma once
// The PTZ commands a widget sent, as its signal spy caught them.
#include <QList>
#include <QPair>

class QSignalSpy;

// (command, state) of each signal, in order.
using Commands = QList<QPair<int, int>>;
Commands commands(const QSignalSpy &spy);
