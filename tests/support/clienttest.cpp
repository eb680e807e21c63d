#include "clienttest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>

#include "cinitlanguage.h"
#include "invokebyname.h"

#undef qExec

namespace {

// A worker may log while a run installs or takes the handlers away.
std::atomic<QtMessageHandler> g_testlibHandler{nullptr};
std::atomic<int> g_failuresOutsideTests{0};

bool onGuiThread()
{
    return QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Fails the running test function, or the whole run when no test function can take it.
void failRun(const QString &what)
{
    if (onGuiThread() && QTest::currentTestFunction()) {
        if (!QTest::currentTestFailed())
            QTest::qFail(qPrintable(what), __FILE__, __LINE__);
        return;
    }
    fprintf(stderr, "FAIL outside a test function: %s\n", qPrintable(what));
    ++g_failuresOutsideTests;
}

bool isMissingMember(const QString &message)
{
    static const QRegularExpression missing(
        QStringLiteral("No such (method|signal|slot)|no such (method|signal|slot)"
                       "|connectSlotsByName: No matching signal"));
    return missing.match(message).hasMatch();
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (const QtMessageHandler testlib = g_testlibHandler.load())
        testlib(type, context, message);
    if (type == QtWarningMsg && isMissingMember(message))
        failRun(message);
}

// A test that sets no application folder of its own gets an empty temporary one, so that what
// the program keeps there (the log, "Records", "Pictures", "sound.ini") never lands beside the
// test executables.
void giveDefaultAppFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/client-test-app-XXXXXX"));
    if (!CInitLanguage::instance()->appPath().isEmpty() || !folder.isValid())
        return;
    // A language folder and a skin, empty: nothing to read, so no box about them.
    QDir(folder.path()).mkpath(QStringLiteral("Language"));
    QDir(folder.path()).mkpath(QStringLiteral("skin/Pellmark"));
    QFile skin(folder.path() + QStringLiteral("/skin/Pellmark/skin.xml"));
    if (!skin.open(QIODevice::WriteOnly) || skin.write("<Skin/>\n") < 0)
        return;
    skin.close();
    CInitLanguage::instance()->init(folder.path());
}

bool g_functionsNamed = false;
bool g_namedFunctionRan = false;

// The test functions named on the command line ("name" or "name:row"), by their place in argv;
// the options and the values they take are passed over.
QVector<int> namedFunctions(int argc, char **argv)
{
    static const QSet<QByteArray> takesValue{"-o",          "-eventdelay", "-keydelay",     "-mousedelay",
                                             "-maxwarnings", "-seed",       "-perfcounter",  "-minimumvalue",
                                             "-minimumtotal", "-iterations", "-median",      "-platform"};
    QVector<int> places;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith('-'))
            i += takesValue.contains(arg) ? 1 : 0;
        else
            places << i;
    }
    return places;
}

// A test function as Qt Test takes one: a private slot without arguments or result that is
// neither a data function nor one of the four set-up and clean-up slots.
bool isTestFunction(const QMetaMethod &method)
{
    if (method.access() != QMetaMethod::Private || method.parameterCount() != 0
        || method.returnType() != QMetaType::Void || method.methodType() != QMetaMethod::Slot)
        return false;
    const QByteArray name = method.name();
    return !(name.isEmpty() || name.endsWith("_data") || name == "initTestCase" || name == "cleanupTestCase"
             || name == "init" || name == "cleanup");
}

bool hasTestFunction(const QObject *testObject, const QByteArray &argument)
{
    const int colon = argument.indexOf(':');
    const QByteArray name = colon < 0 ? argument : argument.left(colon);
    const QMetaObject *meta = testObject->metaObject();
    for (int m = 0; m < meta->methodCount(); ++m) {
        const QMetaMethod method = meta->method(m);
        if (method.methodType() == QMetaMethod::Slot && method.name() == name)
            return true;
    }
    return false;
}

int run(QObject *testObject, int argc, char **argv)
{
    // Functions named that this class does not have are another class's: left out here, and the
    // class is not run at all when it has none of them.
    // Qt Test lists the functions and ends the process: the classes after the first would not
    // be listed.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-functions") != 0)
            continue;
        const QMetaObject *meta = testObject->metaObject();
        for (int m = 0; m < meta->methodCount(); ++m)
            if (isTestFunction(meta->method(m)))
                printf("%s\n", meta->method(m).methodSignature().constData());
        fflush(stdout);
        return 0;
    }
    const QVector<int> named = namedFunctions(argc, argv);
    QVector<char *> own;
    for (int i = 0; i < argc; ++i)
        if (!named.contains(i) || hasTestFunction(testObject, argv[i]))
            own << argv[i];
    if (!named.isEmpty()) {
        g_functionsNamed = true;
        if (own.size() == argc - named.size()) {
            printf("%s has none of the functions named: not run\n", testObject->metaObject()->className());
            return 0;
        }
        g_namedFunctionRan = true;
    }
    own << nullptr;
    argc = own.size() - 1;
    argv = own.data();
    g_failuresOutsideTests = 0;
    // Qt Test's main keeps the style's sizes at 96 DPI. A run at the letters of another screen
    // (QT_FONT_DPI) measures them for that screen too, as the program does: a header's default
    // section, layout margins and icons grow with the letters there.
    if (qEnvironmentVariableIsSet("QT_FONT_DPI"))
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, false);
    giveDefaultAppFolder();
    QTest::qInit(testObject, argc, argv);
    // Installed after the test library's own handler, which still logs every message.
    g_testlibHandler = qInstallMessageHandler(handler);
    setInvokeErrorHandler([](const QString &description) { failRun(description); });
    int result = QTest::qRun();
    setInvokeErrorHandler(nullptr);
    qInstallMessageHandler(g_testlibHandler.load());
    g_testlibHandler = nullptr;
    QTest::qCleanup();
    if (g_failuresOutsideTests > 0 && result == 0)
        result = 1;
    return result;
}

} // namespace

namespace clienttest {

bool namedFunctionsMissed()
{
    return g_functionsNamed && !g_namedFunctionRan;
}

} // namespace clienttest

namespace QTest {

int clientExec(QObject *testObject, int argc, char **argv)
{
    return run(testObject, argc, argv);
}

int clientExec(QObject *testObject, const QStringList &arguments)
{
    QVector<QByteArray> bytes;
    QVector<char *> argv;
    for (const QString &a : arguments)
        bytes.append(a.toLocal8Bit());
    for (QByteArray &b : bytes)
        argv.append(b.data());
    argv.append(nullptr);
    return run(testObject, bytes.size(), argv.data());
}

} // namespace QTest
