#include <QtTest>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <QPointer>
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

    // A dialog deleted while it stands (with the window it stood on) is rejected, whatever was
    // answered, and nothing is written into it.
    void dialogDeletedWhileItStandsIsRejected()
    {
        QPointer<QDialog> d = new QDialog;
        ModalSeam::setAnswerer([&d](const ModalRequest &) {
            delete d;
            return int(QDialog::Accepted);
        });
        QCOMPARE(ModalSeam::exec(d), int(QDialog::Rejected));
        QVERIFY(d.isNull());
        ModalSeam::setAnswerer({});
    }

    // A report run by a standing box's loop closes the window the box stands over, and the box
    // goes with it: the caller goes on with no answer, and nothing is deleted twice. Also for a
    // box told once held work has ended.
    void windowGoneUnderItsBox_data()
    {
        QTest::addColumn<bool>("later");
        QTest::addColumn<bool>("held");
        QTest::newRow("deleted") << false << false;
        QTest::newRow("deleteLater") << true << false;
        QTest::newRow("told after held work") << false << true;
    }
    void windowGoneUnderItsBox()
    {
        QFETCH(bool, later);
        QFETCH(bool, held);
        ModalSeam::setAnswerer({});
        ModalSeam::clearRequests();
        QPointer<QWidget> window = new QWidget;
        window->show();
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&window, later] {
            // Only once the box stands over the window.
            if (!window || !QApplication::activeModalWidget())
                return;
            if (later)
                window->deleteLater();
            else
                delete window.data();
        });
        closer.start();
        int answer = -1;
        if (held) {
            {
                ModalSeam::Hold hold;
                ModalSeam::messageBox(QMessageBox::Warning, "System.Prompt", "Not stopped", QMessageBox::Ok, window);
            }
            QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 20000);
            answer = int(QMessageBox::NoButton);
        } else {
            answer = ModalSeam::messageBox(QMessageBox::Question, "System.Prompt", "Sure?",
                                           QMessageBox::Yes | QMessageBox::No, window);
        }
        QVERIFY(window.isNull());
        QCOMPARE(answer, int(QMessageBox::NoButton));
        QCoreApplication::processEvents();
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A box asked inside held work opens once the outermost hold has ended, and the work goes
    // on at once; a question is asked where it stands (its answer is needed there).
    void heldBoxIsToldAfterTheWork()
    {
        ModalSeam::clearRequests();
        QStringList shown;
        ModalSeam::setAnswerer([&shown](const ModalRequest &r) {
            shown << (ModalSeam::held() ? "held: " : "") + r.text;
            return r.buttons.testFlag(QMessageBox::Yes) ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
        });
        {
            ModalSeam::Hold outer;
            {
                ModalSeam::Hold inner;
                QCOMPARE(ModalSeam::messageBox(QMessageBox::Warning, "System.Prompt", "Not stopped"),
                         int(QMessageBox::Ok));
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("question is asked inside work"));
                QCOMPARE(ModalSeam::messageBox(QMessageBox::Question, "System.Prompt", "Sure?",
                                               QMessageBox::Yes | QMessageBox::No),
                         int(QMessageBox::Yes));
            }
            QCoreApplication::processEvents();
            QCOMPARE(shown, QStringList{"held: Sure?"});
        }
        // Recorded when asked, shown later.
        QCOMPARE(ModalSeam::requests().size(), 2);
        QCOMPARE(shown, QStringList{"held: Sure?"});
        QTRY_COMPARE(shown, (QStringList{"held: Sure?", "Not stopped"}));
        ModalSeam::setAnswerer({});
    }

    // Work that runs again while a told box stands asks for the same box again: it is not told
    // twice, and a different text waits until the standing box is closed.
    void oneBoxAtATimeAndNoneTwice()
    {
        ModalSeam::clearRequests();
        QStringList shown;
        int standing = 0;
        int mostStanding = 0;
        auto step = [](const QString &text) {
            ModalSeam::Hold hold;
            ModalSeam::messageBox(QMessageBox::Warning, "System.Prompt", text);
            ModalSeam::messageBox(QMessageBox::Warning, "System.Prompt", text);
        };
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            mostStanding = qMax(mostStanding, ++standing);
            shown << r.text;
            if (shown.size() == 1) {
                // The step runs again inside the box, and another one with news.
                step("Channel gone");
                step("Right missing");
                QCoreApplication::processEvents();
            }
            --standing;
            return int(QMessageBox::Ok);
        });
        step("Channel gone");
        QTRY_COMPARE(shown, (QStringList{"Channel gone", "Right missing"}));
        QCoreApplication::processEvents();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(mostStanding, 1);
        QCOMPARE(ModalSeam::requests().size(), 2);
        ModalSeam::setAnswerer({});
    }

    void afterHeldWorkWaitsForTheOutermostHold()
    {
        QStringList ran;
        ModalSeam::afterHeldWork([&ran] { ran << "free"; });
        QCOMPARE(ran, QStringList{"free"});
        {
            ModalSeam::Hold hold;
            ModalSeam::afterHeldWork([&ran] { ran << (ModalSeam::held() ? "held" : "after"); });
            QCoreApplication::processEvents();
            QCOMPARE(ran, QStringList{"free"});
        }
        QTRY_COMPARE(ran, (QStringList{"free", "after"}));
        // A hold on another thread holds nothing here.
        bool heldThere = false;
        QScopedPointer<QThread> other(QThread::create([&heldThere] {
            ModalSeam::Hold hold;
            heldThere = ModalSeam::held();
        }));
        other->start();
        other->wait();
        QVERIFY(heldThere);
        QVERIFY(!ModalSeam::held());
    }
};

QTEST_MAIN(TestModalSeam)
#include "tst_modalseam.moc"
