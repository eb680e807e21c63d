// The main function of every test executable: runs the one test of the folder named by the
// first argument ("video_tests tst_bars -v2"), or by CLIENT_TEST in the processes a test
// starts of itself.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clienttest.h"

namespace {

std::map<std::string, clienttest::TestMain> &registry()
{
    static std::map<std::string, clienttest::TestMain> tests;
    return tests;
}

} // namespace

namespace clienttest {

bool registerTest(const char *sourceFile, TestMain main)
{
    registry()[QFileInfo(QString::fromLocal8Bit(sourceFile)).completeBaseName().toStdString()] = main;
    return true;
}

} // namespace clienttest

int main(int argc, char *argv[])
{
    std::vector<char *> args(argv, argv + argc);
    std::string name = qgetenv("CLIENT_TEST").toStdString();
    if (name.empty() && args.size() > 1) {
        name = args[1];
        args.erase(args.begin() + 1);
    }
    const auto test = registry().find(name);
    if (test == registry().end()) {
        std::fprintf(stderr, "usage: %s <test> [Qt Test options]\ntests:\n", argv[0]);
        for (const auto &entry : registry())
            std::fprintf(stderr, "  %s\n", entry.first.c_str());
        return 2;
    }
    // Each test has a data folder of its own (XDG_DATA_HOME, where the demo server keeps uploaded
    // documents): the user's folder is never read or written, and no test sees another's files.
    // The processes a test starts of itself share it.
    std::unique_ptr<QTemporaryDir> dataHome;
    if (qEnvironmentVariableIsEmpty("CLIENT_TEST")) {
        dataHome = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/client-test-data-XXXXXX"));
        if (!dataHome->isValid()) {
            std::fprintf(stderr, "no temporary data folder: %s\n", qPrintable(dataHome->errorString()));
            return 2;
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome->path()));
    }
    // The processes a test starts of itself run the same test.
    qputenv("CLIENT_TEST", QByteArray::fromStdString(name));
    // The name each test had as an executable of its own ("video_tst_bars"): the single
    // instance key and the per-application folders stay apart between tests run at once.
    QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    if (program.endsWith(QLatin1String("_tests")))
        program.chop(int(qstrlen("tests")));
    QCoreApplication::setApplicationName(program + QString::fromStdString(name));
    args.push_back(nullptr);
    const int status = test->second(int(args.size()) - 1, args.data());
    if (clienttest::namedFunctionsMissed()) {
        std::fprintf(stderr, "no test class of %s has the functions named\n", name.c_str());
        return status ? status : 1;
    }
    return status;
}
