#pragma once
// Tests that run the program's writers over an application folder of their own, in a child
// process of the test (a folder its user cannot write, a disk that is full): the folder's state
// before and after, the boxes the writers asked for, and the child run itself.
#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace childfolder {

// Every file below root with its bytes, and every folder ("<folder>").
QMap<QString, QByteArray> snapshot(const QString &root);
// Writes the file, making its folder.
void put(const QString &path, const QByteArray &content);
// The texts of the message boxes asked of the modal seam since it was last cleared.
QStringList boxTexts();
// The program's own files as a copied folder holds them after a first run as admin of the demo
// server at 127.0.0.1: languages, skin, error texts, the settings with the saved login, the
// decoder list, the tour plans of admin and the live layout.
void seedAppFolder(const QString &folder);

struct ChildRun
{
    bool finished = false;
    bool passed = false; // ended by itself with exit code 0
    QByteArray output;
    // The child's failing rows: each "FAIL!" line with the lines that follow it up to the next
    // result line, whole; "(none)" when it failed without one (a crash, a time-out).
    QByteArray failingRows() const;
};

// Runs this test executable again as the child named by childFlag (its first argument), with
// home and the XDG folders in home and the variables of extra; wrapper is a command (with its
// arguments) the child is started under. Waits up to four minutes. A child that did not pass has
// its whole output and its failing rows written to standard error (a test's failure message is
// cut at 1 KB).
ChildRun runChild(const char *childFlag, const QString &home, const QProcessEnvironment &extra,
                  const QStringList &wrapper = QStringList());

} // namespace childfolder
