// The application folder runs wherever it is copied: its programs and libraries find the
// folder's libraries beside themselves and name no path of the build machine.
#include <QtTest>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The folder's own libraries, linked by its programs.
const QStringList kOwnLibraries = {"libCorsett.so", "libBramlin.so", "libLumavik.so"};

bool isElf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x7f" "ELF", 4);
}

QStringList elfFiles(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (isElf(p))
            out << p;
    }
    return out;
}

// A real copy: files copied, not linked, so nothing in it can reach back into the build.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir() ? !copyTree(fi.filePath(), target)
                       : !QFile::copy(fi.canonicalFilePath(), target))
            return false;
        if (!fi.isDir())
            QFile::setPermissions(target, fi.permissions());
    }
    return true;
}

// The texts of the code that name the folder: a checked build's checkers name each source they
// report on, generated sources of the build folder too; nothing else may name it.
QStringList namesOf(const QByteArray &bytes, const QByteArray &folder)
{
    QStringList out;
    for (int at = bytes.indexOf(folder); at >= 0; at = bytes.indexOf(folder, at + 1)) {
        const int end = bytes.indexOf('\0', at);
        const QString text = QString::fromUtf8(bytes.mid(at, end < 0 ? -1 : end - at));
#ifdef APPFOLDER_CHECKED_BUILD
        if (QRegularExpression(QStringLiteral("\\.(c|cpp|cxx|h)$")).match(text).hasMatch())
            continue;
#endif
        out << text;
    }
    return out;
}

QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("LD_LIBRARY_PATH");
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        p.kill();
    return p.readAllStandardOutput() + p.readAllStandardError();
}

} // namespace

class TestAppFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{QDir::tempPath() + "/appfolder-XXXXXX"};
    QString m_copy;
    QByteArray m_buildDir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_copy = m_dir.filePath("Client");
        QVERIFY(copyTree(clienttest::buildAppDir(), m_copy));
        QVERIFY(QFileInfo::exists(m_copy + "/Client"));
        // The build folder is the one that holds the application folder.
        m_buildDir = QFileInfo(clienttest::buildAppDir()).canonicalPath().toUtf8();
    }

    // Every program and library looks for libraries only beside itself, and holds no path of
    // the build folder outside its debug information (which names where it was built) and a
    // checked build's source names. A release build names no source either; a checked or debug
    // build names its sources in the checkers' reports and its assertions.
    void runPathIsTheFolderItself()
    {
        const QStringList files = elfFiles(m_copy);
        QVERIFY(files.contains(m_copy + "/Client"));
        const QByteArray source = QDir(clienttest::sourceDir()).canonicalPath().toUtf8();
        QTemporaryDir stripped;
        QVERIFY(stripped.isValid());
        for (const QString &f : files) {
            const QByteArray dyn = run("readelf", {"-d", "-W", f});
            QVERIFY2(dyn.contains("Dynamic section") || dyn.contains("no dynamic section"), dyn.constData());
            for (const QByteArray &line : dyn.split('\n')) {
                if (line.contains("(RPATH)") || line.contains("(RUNPATH)"))
                    QVERIFY2(line.contains("[$ORIGIN]"), qPrintable(f + ": " + line));
            }
            const QString code = stripped.filePath(QString::number(files.indexOf(f)));
            const QByteArray strip = run("objcopy", {"--strip-debug", f, code});
            QFile bin(code);
            QVERIFY2(bin.open(QIODevice::ReadOnly), qPrintable(f + ": " + strip));
            const QByteArray bytes = bin.readAll();
            const QStringList named = namesOf(bytes, m_buildDir + '/');
            QVERIFY2(named.isEmpty(), qPrintable(f + " names " + named.join(", ")));
#ifndef APPFOLDER_NAMES_SOURCES
            QVERIFY2(!bytes.contains(source + '/'), qPrintable(f + " names " + source));
#else
            Q_UNUSED(source)
#endif
        }
    }

    // The loader resolves the folder's libraries inside the copy, for every program and library.
    void librariesResolveInsideTheCopy()
    {
        for (const QString &f : elfFiles(m_copy)) {
            const QByteArray deps = run("ldd", {f});
            for (const QByteArray &line : deps.split('\n')) {
                for (const QString &lib : kOwnLibraries) {
                    if (!line.trimmed().startsWith(lib.toUtf8()))
                        continue;
                    const QByteArray where = (m_copy + "/" + lib).toUtf8();
                    QVERIFY2(line.contains("=> " + where), qPrintable(f + ": " + line));
                }
            }
            QVERIFY2(!deps.contains("not found"), qPrintable(f + ":\n" + deps));
        }
    }

    // The packages the README names for running the folder elsewhere (install-deps --run)
    // hold every library its programs and libraries link directly.
    void runPackagesCoverWhatTheFolderLinks()
    {
#ifdef APPFOLDER_CHECKED_BUILD
        QSKIP("a checked build links what the checkers need; the run packages are a release folder's");
#endif
        QFile script(clienttest::sourceDir("/scripts/install-deps"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(script.readAll());
        const QRegularExpressionMatch m =
            QRegularExpression("run_packages=\\(([^)]*)\\)").match(text);
        QVERIFY(m.hasMatch());
        QSet<QString> runList;
        for (const QString &line : m.captured(1).split('\n'))
            for (const QString &p : line.section('#', 0, 0).split(' ', Qt::SkipEmptyParts))
                runList.insert(p);
        // Always there on Debian.
        runList.unite({"libc6", "libstdc++6", "libgcc-s1"});

        QStringList paths;
        for (const QString &f : elfFiles(m_copy)) {
            QSet<QString> needed;
            for (const QByteArray &line : run("readelf", {"-d", "-W", f}).split('\n')) {
                const int open = line.indexOf("Shared library: [");
                if (open >= 0)
                    needed.insert(QString::fromUtf8(line.mid(open + 17, line.indexOf(']', open) - open - 17)));
            }
            for (const QByteArray &line : run("ldd", {f}).split('\n')) {
                const QList<QByteArray> parts = line.trimmed().split(' ');
                if (parts.size() >= 3 && parts[1] == "=>" && needed.contains(QString::fromUtf8(parts[0]))
                    && !kOwnLibraries.contains(QString::fromUtf8(parts[0]))) {
                    const QString path = QString::fromUtf8(parts[2]);
                    // Merged /usr: a package may have installed the file under either name.
                    paths << path
                          << (path.startsWith("/usr/") ? path.mid(4) : "/usr" + path);
                }
            }
        }
        paths.removeDuplicates();
        QVERIFY(!paths.isEmpty());
        const QByteArray owners = run("dpkg", QStringList{"-S"} + paths);
        QMap<QString, QString> ownerOf;
        for (const QByteArray &line : owners.split('\n')) {
            const int colon = line.indexOf(": /");
            if (colon < 0)
                continue;
            const QString path = QString::fromUtf8(line.mid(colon + 2));
            for (const QByteArray &pkg : line.left(colon).split(','))
                ownerOf[QFileInfo(path).fileName()] = QString::fromUtf8(pkg.trimmed()).section(':', 0, 0);
        }
        for (const QString &path : paths) {
            const QString name = QFileInfo(path).fileName();
            QVERIFY2(ownerOf.contains(name), qPrintable("no package holds " + name));
            QVERIFY2(runList.contains(ownerOf[name]),
                     qPrintable(name + " comes from " + ownerOf[name] + ", not in run_packages"));
        }
    }

    // The copy starts (its own libraries mapped from the copy) and quits when told to.
    void copyStartsAndQuits()
    {
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("LD_LIBRARY_PATH");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("TMPDIR", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", home.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(m_copy + "/Client", QStringList());
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));

        QByteArray maps;
        QSet<QString> mapped;
        const QString mapsFile = QString("/proc/%1/maps").arg(p.processId());
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                QFile f(mapsFile);
                if (!f.open(QIODevice::ReadOnly))
                    return false;
                maps = f.readAll();
                for (const QString &lib : kOwnLibraries) {
                    if (maps.contains((m_copy + "/" + lib).toUtf8()))
                        mapped.insert(lib);
                }
                return mapped.size() == kOwnLibraries.size();
            }(),
            qPrintable(p.readAll() + maps), 120000);
        QVERIFY2(!maps.contains(m_buildDir + "/"), maps.constData());

        // Still running a moment later: it came up, not just loaded.
        QVERIFY(!p.waitForFinished(1000));
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        const QByteArray out = p.readAll();
        QVERIFY2(!out.contains("cannot open shared object"), out.constData());
    }
};

QTEST_GUILESS_MAIN(TestAppFolder)
#include "tst_appfolder.moc"
