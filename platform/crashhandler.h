#pragma once
// Crash dump: on a fatal signal, "dump.dmp" is written into the current directory (the program
// folder) from inside the handler with async-signal-safe calls only; the signal then takes its
// default course. The notice to the operator comes at the next start (takePendingCrashReport).
#include <QString>

namespace platform {

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. The dump file name is
// fixed at install time (relative names resolve against the current directory then).
void installCrashHandler(const QString &dumpFile = QStringLiteral("dump.dmp"));

// True once after a crash left a dump that has not been reported yet.
bool takePendingCrashReport(const QString &dumpFile = QStringLiteral("dump.dmp"));

} // namespace platform
