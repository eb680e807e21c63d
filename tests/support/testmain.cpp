// The main function of every test executable: runs the one test of the folder named by the
// first argument ("video_tests tst_bars -v2"), or by CLIENT_TEST in the processes a test
// starts of itself.
#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <map>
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
    // The processes a test starts of itself run the same test.
    qputenv("CLIENT_TEST", QByteArray::fromStdString(name));
    // The name each test had as an executable of its own ("video_tst_bars"): the single
    // instance key and the per-application folders stay apart between tests run at once.
    QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    if (program.endsWith(QLatin1String("_tests")))
        program.chop(int(qstrlen("tests")));
    QCoreApplication::setApplicationName(program + QString::fromStdString(name));
    args.push_back(nullptr);
    return test->second(int(args.size()) - 1, args.data());
}
