#include <QtTest>
#include <QDialog>
#include "modalseam.h"

class TestModalSeam : public QObject
{
    Q_OBJECT
private slots:
    void answererAnswersBoxesAndDialogs()
    {
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.kind == ModalRequest::MessageBox ? int(QMessageBox::Yes) : int(QDialog::Accepted);
        });
        QCOMPARE(ModalSeam::messageBox(QMessageBox::Question, "System.Prompt", "Sure?",
                                       QMessageBox::Yes | QMessageBox::No),
                 int(QMessageBox::Yes));
        QDialog d;
        d.setObjectName("Dlg");
        QCOMPARE(ModalSeam::exec(&d), int(QDialog::Accepted));
        const auto reqs = ModalSeam::requests();
        QCOMPARE(reqs.size(), 2);
        QCOMPARE(reqs[0].text, QString("Sure?"));
        QCOMPARE(reqs[1].objectName, QString("Dlg"));
        ModalSeam::setAnswerer({});
    }
};

QTEST_MAIN(TestModalSeam)
#include "tst_modalseam.moc"
