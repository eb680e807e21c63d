// Scheme-name input and window-split dialogs.
#include "cinputdialog.h"
#include "csplitdialog.h"
#include "modalseam.h"
#include "textfit.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Returns the first top-level widget that is a CInputDialog, or nullptr when none is open; the
// answerer uses it to reach the dialog that getText opened.
CInputDialog *openInputDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<CInputDialog *>(w))
            return d;
    return nullptr;
}
} // namespace

class TestInputDialog : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function: it drops the fake answerer and the recorded message-box
    // requests, so nothing carries over into the next test.
    void cleanup()
    {
        ModalSeam::setAnswerer({});
        ModalSeam::clearRequests();
    }

    void refusedCharactersCannotBeTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Each of the nine refused characters is typed between "a" and "b", and only "ab" may be
        // left.
        for (const char *c : {"\"", "*", "/", ":", "<", ">", "?", "\\", "|"})
            QTest::newRow(c) << QString("a%1b").arg(QLatin1String(c)) << "ab";
        QTest::newRow("ordinary punctuation") << "a-b_c.d (1)" << "a-b_c.d (1)";
        // When every typed character is refused, the field stays empty.
        QTest::newRow("only refused") << "<>|" << "";
    }
    void refusedCharactersCannotBeTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        CInputDialog dlg;
        auto *edit = dlg.findChild<QLineEdit *>("leText");
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), kept);
    }

    void refusedCharactersArePastedNeither_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::newRow("all nine") << "x\"*/:<>?\\|y" << "xy";
        // Backslashes are dropped while the dots stay, so the path collapses into one plain name.
        QTest::newRow("a path") << "..\\..\\Windows\\evil" << "....Windowsevil";
        QTest::newRow("clean") << "Scheme 2" << "Scheme 2";
    }
    void refusedCharactersArePastedNeither()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        CInputDialog dlg;
        auto *edit = dlg.findChild<QLineEdit *>("leText");
        // The cursor is placed between "a" and "b", so the paste lands in the middle and the
        // cursor position can be checked.
        QTest::keyClicks(edit, "ab");
        QTest::keyClick(edit, Qt::Key_Left);
        QApplication::clipboard()->setText(pasted);
        edit->paste();
        QCOMPARE(edit->text(), "a" + kept + "b");
        // the cursor sits right after what was pasted
        QCOMPARE(edit->cursorPosition(), 1 + kept.size());
        // The same text is pasted a second time with Ctrl+V into an empty field, which must filter
        // it the same way.
        edit->clear();
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), kept);
    }

    // An empty name, or one of blanks only, is refused with a word and the dialog stays; a
    // name with blanks around it is an answer.
    void emptyAnswerIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        // A tab and U+3000 count as blanks, just like ordinary spaces.
        QTest::newRow("a tab and an ideographic space") << QString("\t\u3000") << false;
        QTest::newRow("a name between blanks") << " Night " << true;
    }
    void emptyAnswerIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        ModalSeam::clearRequests();
        // Every message box is answered Ok at once, so the refusal's warning does not block the
        // test.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        CInputDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QSignalSpy accepted(&dlg, &QDialog::accepted);
        dlg.findChild<QLineEdit *>("leText")->setText(typed);
        QTest::mouseClick(dlg.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        QCOMPARE(accepted.count(), taken ? 1 : 0);
        // A refused name leaves the dialog open; an accepted one closes it.
        QCOMPARE(dlg.isVisible(), !taken);
        const QList<ModalRequest> boxes = ModalSeam::requests();
        if (taken) {
            QVERIFY(boxes.isEmpty());
            return;
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).icon, QMessageBox::Warning);
        QCOMPARE(boxes.at(0).title, QString("System.Prompt"));
        QCOMPARE(boxes.at(0).text, QString("Tip.Scheme name can't be empty"));
    }

    // A name typed longer than the field shows whole as the field's tip.
    void longNameShowsWholeAsTip()
    {
        CInputDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *edit = dlg.findChild<QLineEdit *>("leText");
        const QString name = "Northern depot night shift wall, every bus of line 1 and the yard";
        QTest::keyClicks(edit, name);
        // QTRY_COMPARE retries until the tip matches or the timeout expires, because the tip may
        // be set after the typing finishes.
        QTRY_COMPARE(clienttest::tipAt(edit, edit->rect().center()), name);
    }

    void getText_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("ok");
        QTest::newRow("accepted") << int(QDialog::Accepted) << true;
        QTest::newRow("cancelled") << int(QDialog::Rejected) << false;
    }
    void getText()
    {
        QFETCH(int, result);
        QFETCH(bool, ok);
        QString seenTitle, seenPrompt, seenText;
        QLineEdit::EchoMode seenMode = QLineEdit::Normal;
        // The answerer is called while getText is open; it records what getText put into the
        // dialog, types a new text and returns the result as the dialog's result.
        ModalSeam::setAnswerer([&](const ModalRequest &) {
            CInputDialog *d = openInputDialog();
            if (!d)
                return -1;
            auto *edit = d->findChild<QLineEdit *>("leText");
            seenTitle = d->windowTitle();
            seenPrompt = d->findChild<QLabel *>("lbPrompt")->text();
            seenText = edit->text();
            seenMode = edit->echoMode();
            edit->setText("Lobby wall");
            return result;
        });
        // gotOk starts as the opposite of the expected value, which proves that getText writes it.
        bool gotOk = !ok;
        const QString text = CInputDialog::getText(nullptr, "New Scheme", "Scheme Name:",
                                                   QLineEdit::Password, "New Scheme", &gotOk);
        QCOMPARE(gotOk, ok);
        // The typed text comes back whether the dialog is accepted or cancelled.
        QCOMPARE(text, QString("Lobby wall"));
        QCOMPARE(seenTitle, QString("New Scheme"));
        QCOMPARE(seenPrompt, QString("Scheme Name:"));
        QCOMPARE(seenText, QString("New Scheme"));
        QCOMPARE(seenMode, QLineEdit::Password);
    }

    void formAndFlags()
    {
        CInputDialog dlg;
        QCOMPARE(dlg.findChild<QPushButton *>("btnOK")->text(), QString("OK"));
        QCOMPARE(dlg.findChild<QPushButton *>("btnCancel")->text(), QString("Cancel"));
        const Qt::WindowFlags f = dlg.windowFlags();
        QVERIFY(f & Qt::WindowCloseButtonHint);
        QVERIFY(!(f & Qt::WindowContextHelpButtonHint));
        QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
    }
};

class TestSplitDialog : public QObject
{
    Q_OBJECT
private slots:
    void values_data()
    {
        QTest::addColumn<int>("rowIndex");
        QTest::addColumn<int>("columnIndex");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        // With untouched combo boxes the answer is 1 x 1; in the other cases, combo index i gives
        // the value i + 1.
        QTest::newRow("untouched") << -1 << -1 << 1 << 1;
        QTest::newRow("2 x 3") << 1 << 2 << 2 << 3;
        QTest::newRow("4 x 4") << 3 << 3 << 4 << 4;
        QTest::newRow("4 x 1") << 3 << 0 << 4 << 1;
    }
    void values()
    {
        QFETCH(int, rowIndex);
        QFETCH(int, columnIndex);
        QFETCH(int, rows);
        QFETCH(int, columns);
        CSplitDialog dlg(nullptr, 0);
        auto *cmbRow = dlg.findChild<QComboBox *>("m_cmbRow");
        auto *cmbColumn = dlg.findChild<QComboBox *>("m_cmbColumn");
        QCOMPARE(cmbRow->count(), 4);
        QCOMPARE(cmbColumn->itemText(3), QString("4"));
        if (rowIndex >= 0)
            cmbRow->setCurrentIndex(rowIndex);
        if (columnIndex >= 0)
            cmbColumn->setCurrentIndex(columnIndex);
        // open() shows the dialog without blocking, so the click below runs and finished can be
        // counted.
        dlg.open();
        QSignalSpy finished(&dlg, &QDialog::finished);
        QTest::mouseClick(dlg.findChild<QPushButton *>("m_btnOK"), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.rows(), rows);
        QCOMPARE(dlg.columns(), columns);
    }

    void cancelAndCloseReject()
    {
        // Both routes are checked: the Cancel button and closing the window.
        for (bool byButton : {true, false}) {
            CSplitDialog dlg;
            dlg.open();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QSignalSpy finished(&dlg, &QDialog::finished);
            if (byButton)
                QTest::mouseClick(dlg.findChild<QPushButton *>("m_btnCancel"), Qt::LeftButton);
            else
                dlg.close();
            QCOMPARE(finished.count(), 1);
            // finished carries the result as its first argument, and closing the window must
            // reject just as Cancel does.
            QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
            QVERIFY(!dlg.isVisible());
        }
    }

    // In larger letters (a screen of 144 DPI, a longer translation) the dialog grows to hold
    // its labels, lists and buttons whole.
    void largerLettersFit_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("96 DPI") << 1.0 << "Cancel";
        QTest::newRow("144 DPI") << 1.5 << "Cancel";
        QTest::newRow("144 DPI, a long word") << 1.5 << "Abbrechen und zurück";
    }
    void largerLettersFit()
    {
        QFETCH(double, scale);
        QFETCH(QString, cancel);
        CSplitDialog dlg;
        QFont font = dlg.font();
        // A scale of 1.5 enlarges the point size by half, standing for 144 DPI against 96.
        font.setPointSizeF(font.pointSizeF() * scale);
        dlg.setFont(font);
        dlg.findChild<QPushButton *>("m_btnCancel")->setText(cancel);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // screenFit returns an empty string when every label, list and button shows whole;
        // QTRY_COMPARE waits for the layout to settle.
        QTRY_COMPARE(clienttest::screenFit(&dlg), QString());
    }

    void texts()
    {
        CSplitDialog dlg;
        QCOMPARE(dlg.windowTitle(), QString("Client"));
        QCOMPARE(dlg.findChild<QLabel *>("m_lbRow")->text(), QString("Row:"));
        QCOMPARE(dlg.findChild<QLabel *>("m_lbColumn")->text(), QString("Column:"));
        QCOMPARE(dlg.findChild<QPushButton *>("m_btnCancel")->text(), QString("Cancel"));
    }
};

// Both test classes share one QApplication; their exit codes are ORed together, so the result is
// nonzero if either class fails.
static int runDialogsTests(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    {
        // Each test object lives in its own block, so it is destroyed before the next class runs.
        TestInputDialog t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestSplitDialog t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(runDialogsTests)

#include "tst_dialogs.moc"
