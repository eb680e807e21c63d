// Shared by the harnesses of the program's own file readers: an offscreen application, a
// program folder of their own (the language's and the readers' files go there), every message
// box answered, and the input written to a file of that folder.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "cinitlanguage.h"
#include "modalseam.h"

namespace qtharness {

inline QString &folder()
{
    static QString path;
    return path;
}

inline void start(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    // Never deleted: what Qt keeps for the process stays reachable, so the leak checker
    // reports only what a reader loses.
    static QApplication *app = new QApplication(*argc, *argv);
    (void)app;
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    folder() = dir.path();
    QDir(folder()).mkpath(QStringLiteral("Language"));
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    CInitLanguage::instance()->init(folder());
}

inline QString path(const QString &name) { return folder() + QLatin1Char('/') + name; }

inline void write(const QString &name, const uint8_t *data, size_t size)
{
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
}

// Ends one input: answered boxes are forgotten, so a long run does not gather them.
inline void finish() { ModalSeam::clearRequests(); }

} // namespace qtharness
