// Must fail: one test reaches a missing method through invokeByName, one through Qt's own
// call by name, one connects to a signal that does not exist. CTest expects the failure.
#include "clienttest.h"

#include "invokebyname.h"

class FailCheck : public QObject
{
    Q_OBJECT
private slots:
    void helperMissingMethod() { invokeByName(this, "noSuchMethod"); }
    void qtMissingMethod() { QMetaObject::invokeMethod(this, "noSuchMethod"); }
    void missingSignal() { connect(this, SIGNAL(noSuchSignal()), this, SLOT(deleteLater())); }
};

QTEST_GUILESS_MAIN(FailCheck)
#include "failcheck_missingmember.moc"
