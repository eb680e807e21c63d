#include <QtTest>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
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

    // A box's text names what the server and the devices call things (a device, a channel, a
    // task, a scheme): it is shown as written. Markup in a name makes no markup of the question,
    // no link to click, and the question's lines stay lines.
    void namesShownAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a tag") << "Remove the TV wall device <b>Gate 3</b>?";
        QTest::newRow("a name in angle brackets") << "Remove the TV wall device <Big hall>?\nIts boxes stay.";
        QTest::newRow("a link") << "The device <a href=\"file:///etc/passwd\">Gate 3</a> (10.0.0.7) was removed "
                                   "by another program.\nKeep it in the list?";
        QTest::newRow("an entity") << "Source 2 of Cam &lt;1&gt; was taken out at the decoder.\nKeep it?";
        QTest::newRow("plain") << "Remove the TV wall device Gate 3?\nIts boxes stay.";
    }
    void namesShownAsWritten()
    {
        QFETCH(QString, text);
        ModalSeam::setAnswerer({});
        QString shown;
        QTimer reader;
        reader.setInterval(20);
        QObject::connect(&reader, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // What the box's text reads as, as a screen reader hears it.
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QAccessibleInterface *read = label ? QAccessible::queryAccessibleInterface(label) : nullptr;
            shown = read ? read->text(QAccessible::Name) : QStringLiteral("(no text)");
            box->done(QMessageBox::Yes);
        });
        reader.start();
        ModalSeam::messageBox(QMessageBox::Question, "System.Prompt", text, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(shown, text);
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
