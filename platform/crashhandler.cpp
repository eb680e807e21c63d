/*
 * On a fatal signal, writes a text dump (signal, pid, fault address, stack frames) and then an
 * empty ".new" marker, both at paths fixed at install, and raises the signal again. The next start
 * learns of the crash by removing the marker. The handler runs on a stack of its own, so a stack
 * overflow can still reach it.
 */
#include "crashhandler.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

char g_dumpPath[4096];
char g_markPath[4096 + 8];

// Writes a decimal number with write(2) only.
void writeNumber(int fd, long value)
{
    char buf[24];
    int i = sizeof buf;
    bool neg = value < 0;
    // Negating as unsigned keeps the most negative long representable; digits fill the buffer from
    // its end, so -305 is written as "-305" starting at index i.
    unsigned long v = neg ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        buf[--i] = char('0' + v % 10);
        v /= 10;
    } while (v && i > 1);
    if (neg)
        buf[--i] = '-';
    ssize_t r = ::write(fd, buf + i, sizeof buf - i);
    (void)r;
}

void writeText(int fd, const char *s)
{
    ssize_t r = ::write(fd, s, std::strlen(s));
    (void)r;
}

void onFatalSignal(int sig, siginfo_t *info, void *)
{
    // Always created anew: a second crash overwrites the first dump.
    int fd = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        writeText(fd, "CLIENT-DUMP 1\nsignal ");
        writeNumber(fd, sig);
        writeText(fd, "\npid ");
        writeNumber(fd, static_cast<long>(::getpid()));
        writeText(fd, "\naddress ");
        writeNumber(fd, info ? static_cast<long>(reinterpret_cast<intptr_t>(info->si_addr)) : 0);
        writeText(fd, "\nstack\n");
        void *frames[64];
        int n = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
    }
    // The marker comes after the dump, so a present marker means the dump was attempted first.
    int mark = ::open(g_markPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (mark >= 0)
        ::close(mark);
    // Default handling ends the process with the same signal.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

void installCrashHandler(const QString &dumpFile)
{
    // Both paths are built here because the handler must not allocate or call into Qt.
    const QByteArray path = QFile::encodeName(QDir::current().absoluteFilePath(dumpFile));
    std::strncpy(g_dumpPath, path.constData(), sizeof g_dumpPath - 1);
    std::strncpy(g_markPath, g_dumpPath, sizeof g_dumpPath - 1);
    std::strncat(g_markPath, ".new", sizeof g_markPath - std::strlen(g_markPath) - 1);

    // backtrace() loads its unwinder on first use; do that here, not inside the handler.
    void *warm[1];
    ::backtrace(warm, 1);

    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ::sigaltstack(&ss, nullptr);

    struct sigaction sa{};
    sa.sa_sigaction = onFatalSignal;
    // SA_RESETHAND restores default handling on entry, so a fault inside the handler ends the
    // process instead of entering it again.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::sigaction(sig, &sa, nullptr);
}

bool takePendingCrashReport(const QString &dumpFile)
{
    const QString mark = QDir::current().absoluteFilePath(dumpFile) + QStringLiteral(".new");
    // True only when the marker existed and could be removed, so each crash is reported once.
    return QFile::exists(mark) && QFile::remove(mark);
}

} // namespace platform
