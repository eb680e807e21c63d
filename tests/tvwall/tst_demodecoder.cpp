// The demo data starts a decoder on the address of the demo server's decoder entry, holding the
// demo wall and inputs, for `make run` and the screens' tests.
#include "bramlin.h"
#include "corsett_control.h"

#include <QFile>
#include <QtTest>

class TestDemoDecoder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CorsettControl::setDemoDir(clienttest::demoDir());
        CorsettControl::reset();
    }

    void demoDecoderAnswers()
    {
        QFile org(clienttest::sourceDir("/resources/app/demo-server/organization.xml"));
        QVERIFY(org.open(QIODevice::ReadOnly));
        QVERIFY(org.readAll().contains("<Decoder id=\"X9001\" type=\"1\" ip=\"127.0.0.90\""));
        uint32_t info[6];
        HdSocket s = 0;
        QCOMPARE(NetworkHdLogin("admin", "", info, clienttest::kDemoDecoderIp, &s), 0);
        int32_t err = 1;
        HdCanvas *c = NetworkHdGetWindowConfigFile(&err, s);
        QCOMPARE(err, 0);
        QVERIFY(c);
        QCOMPARE(int(c->rows) * c->cols, 4);
        NetworkHdFreeCanvas(c);
        HdInputListNode *inputs = NetworkHdGetInputConfigFile(&err, s);
        QCOMPARE(err, 0);
        int count = 0;
        for (HdInputListNode *n = inputs; n; n = n->next)
            ++count;
        QCOMPARE(count, 3);
        NetworkHdFreeInputList(inputs);
        QVERIFY(NetworkHdKeepAlive(s) >= 0);
        QCOMPARE(NetworkHdLogout(s), 0);
    }
};

QTEST_MAIN(TestDemoDecoder)
#include "tst_demodecoder.moc"
