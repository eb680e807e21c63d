// Must fail: one test reaches a missing method through invokeByName, one through Qt's own
// call by name, one connects to a signal that does not exist, one connects by name a slot that
// names no child. CTest expects the failure.
#include "clienttest.h"

#include "invokebyname.h"

// A slot named for a child that the object does not have, as a form's class can declare.
class StrayAutoSlot : public QObject
{
    Q_OBJECT
public slots:
    void on_nobody_clicked() {}
};

class FailCheck : public QObject
{
    Q_OBJECT
private slots:
    void helperMissingMethod() { invokeByName(this, "noSuchMethod"); }
    void qtMissingMethod() { QMetaObject::invokeMethod(this, "noSuchMethod"); }
    void missingSignal() { connect(this, SIGNAL(noSuchSignal()), this, SLOT(deleteLater())); }
    void strayAutoSlot()
    {
        StrayAutoSlot o;
        QMetaObject::connectSlotsByName(&o);
    }
};

QTEST_GUILESS_MAIN(FailCheck)
#include "failcheck_missingmember.moc"
