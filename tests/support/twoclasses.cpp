// Two test classes in one file, as many test files hold: a function named on the command line
// runs in the class that has it, whichever class comes first.
#include "clienttest.h"

class FirstClass : public QObject
{
    Q_OBJECT
private slots:
    void first() {}
};

class SecondClass : public QObject
{
    Q_OBJECT
private slots:
    void second() {}
};

static int runTwoClasses(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        FirstClass t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        SecondClass t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(runTwoClasses)

#include "twoclasses.moc"
