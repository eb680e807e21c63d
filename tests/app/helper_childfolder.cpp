/*
 * Prepares and inspects application folders for tests that run in a child process. put and
 * seedAppFolder write the files, snapshot records every entry below a root so a test can compare
 * the folder before and after, and boxTexts collects the message-box texts the modal seam
 * recorded. runChild starts the test executable again with a flag and a home folder of its own,
 * waits for it and judges it by how it exited. When the child fails, runChild prints its output
 * and the rows failingRows picks out of it.
 */
#include "helper_childfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

#include "clienttest.h"
#include "modalseam.h"

namespace childfolder {

QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    // Hidden entries are included, so dot files count too, and Subdirectories makes the walk
    // recursive. Keys are paths relative to root: root/skin/Pellmark/skin.xml gives
    // "skin/Pellmark/skin.xml".
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // Folders map to "<folder>" and files that cannot be opened map to "<unreadable>", so a
        // file whose mode denies reading still shows up in the snapshot.
        files.insert(QDir(root).relativeFilePath(path),
                     it.fileInfo().isDir() ? QByteArray("<folder>") : (f.open(QIODevice::ReadOnly) ? f.readAll() : "<unreadable>"));
    }
    return files;
}

void put(const QString &path, const QByteArray &content)
{
    // When the folder or the file cannot be made, nothing is written and nothing is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

QStringList boxTexts()
{
    QStringList out;
    for (const ModalRequest &r : ModalSeam::requests())
        if (r.kind == ModalRequest::MessageBox)
            out << r.text;
    return out;
}

void seedAppFolder(const QString &folder)
{
    put(folder + "/Language/a.lang", "[Info]\nLanguage=English\n[String]\n");
    put(folder + "/Language/b.lang", "[Info]\nLanguage=Deutsch\n[String]\n");
    put(folder + "/skin/Pellmark/skin.xml", "<Skin/>");
    put(folder + "/help.xml", "<Help><English><T title=\"a\" content=\"one\"/></English></Help>");
    // errors.ini is copied from the built application directory instead of being written inline,
    // and QFile::copy does not overwrite a target that already exists.
    QFile::copy(clienttest::buildAppDir("/errors.ini"), folder + "/errors.ini");
    put(folder + "/Config.ini", "[Login_Info]\r\nServerIP=127.0.0.1\r\nServerPort=9000\r\nUserName=admin\r\n"
                                "[LocalSet_Info]\r\nAlarmVideo=false\r\nMatrixMultiScheme=true\r\n");
    put(folder + "/UserConfig.ini", "[General]\r\nLogin_Count=0\r\n");
    put(folder + "/MatrixDeviceList.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<DeviceList />\n");
    put(folder + "/admin@127.0.0.1_9000.json", "[{\"name\": \"Task 1\", \"time\": []}, {\"state\": 0}]\n");
    put(folder + "/preview.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<preview />\n");
}

ChildRun runChild(const char *childFlag, const QString &home, const QProcessEnvironment &extra,
                  const QStringList &wrapper)
{
    QDir().mkpath(home);
    // Limits home to read, write and execute for its owner only.
    QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList command = wrapper;
    // The child is this test executable with childFlag as its only argument, placed after any
    // wrapper command.
    command << QCoreApplication::applicationFilePath() << QString::fromLatin1(childFlag);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME, the XDG variables and QT_QPA_PLATFORM are inserted after extra, so they override the
    // same names passed in extra.
    env.insert(extra);
    env.insert("HOME", home);
    for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        env.insert(v, home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // takeFirst makes the wrapper's first word the program when a wrapper is given; with no
    // wrapper, the program is the executable itself.
    child.start(command.takeFirst(), command);

    ChildRun run;
    // The wait is 240000 ms, four minutes. A child still running then is killed and given ten more
    // seconds to end, so that its output can still be read.
    run.finished = child.waitForFinished(240000);
    if (!run.finished) {
        child.kill();
        child.waitForFinished(10000);
    }
    run.output = child.readAll();
    // Because the channels are merged, output holds stdout and stderr interleaved.
    run.passed = run.finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!run.passed) {
        std::fprintf(stderr, "---- output of the child %s (%s) ----\n%s\n---- its failing rows ----\n%s---- end of the child ----\n",
                     childFlag, run.finished ? "ended" : "did not end in time", run.output.constData(),
                     run.failingRows().constData());
        std::fflush(stderr);
    }
    return run;
}

QByteArray ChildRun::failingRows() const
{
    QByteArray rows;
    bool inFailure = false;
    for (const QByteArray &line : output.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // A "FAIL!" line turns collecting on and a line starting with another result or message
        // marker turns it off; while collecting, each line is kept untrimmed. For "FAIL! x", "
        // Loc: [f(3)]", "PASS y", the first two lines are kept.
        if (trimmed.startsWith("FAIL!"))
            inFailure = true;
        else if (trimmed.startsWith("PASS ") || trimmed.startsWith("XFAIL") || trimmed.startsWith("SKIP")
                 || trimmed.startsWith("QDEBUG") || trimmed.startsWith("QWARN") || trimmed.startsWith("Totals:")
                 || trimmed.startsWith("*********"))
            inFailure = false;
        if (inFailure)
            rows += line + '\n';
    }
    return rows.isEmpty() ? QByteArray("(none)") : rows;
}

} // namespace childfolder
