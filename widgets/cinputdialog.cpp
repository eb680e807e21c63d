/*
 * Keeps the single-line answer free of characters a file name cannot hold, in two ways: the event
 * filter swallows a refused key as it is typed, and the validator strips refused characters
 * arriving any other way. getText builds the dialog on the stack, runs it through ModalSeam::exec
 * and returns the edit's text whether or not it was accepted. accept() keeps the dialog open with
 * a warning while the answer is blank.
 */
#include "cinputdialog.h"

#include "ui_cinputdialog.h"

#include "cinitlanguage.h"
#include "modalseam.h"
#include "textroom.h"

#include <QKeyEvent>
#include <QValidator>

namespace {
// Drops the refused characters from whatever reaches the line edit by other ways than
// typing (paste, drop, text set in code), so the answer can always serve as a file name.
class RefusedCharacterStripper : public QValidator
{
public:
    using QValidator::QValidator;
    // Each refused character before the cursor moves it back one: "a:b|c" with pos 5 becomes "abc"
    // with pos 3.
    State validate(QString &input, int &pos) const override
    {
        QString out;
        out.reserve(input.size());
        int newPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            if (CInputDialog::isRefusedCharacter(input.at(i))) {
                if (i < pos)
                    --newPos;
                continue;
            }
            out.append(input.at(i));
        }
        input = out;
        pos = newPos;
        // The stripped text always stands, an empty one too; accept() is what turns away a blank
        // answer.
        return Acceptable;
    }
};
} // namespace

CInputDialog::CInputDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CInputDialog)
{
    ui->setupUi(this);
    CInitLanguage *lang = CInitLanguage::instance();
    ui->btnOK->setText(lang->translate(QStringLiteral("OK")));
    ui->btnCancel->setText(lang->translate(QStringLiteral("Cancel")));
    ui->leText->installEventFilter(this);
    // The line edit is the validator's parent, so the validator is deleted with it.
    ui->leText->setValidator(new RefusedCharacterStripper(ui->leText));
    // A name longer than the field shows whole as its tip.
    tipCutText(ui->leText);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    connect(ui->btnOK, &QPushButton::clicked, this, &CInputDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &CInputDialog::reject);
}

CInputDialog::~CInputDialog()
{
    delete ui;
}

QString CInputDialog::getText(QWidget *parent, const QString &title, const QString &prompt,
                              QLineEdit::EchoMode mode, const QString &text, bool *ok)
{
    CInputDialog dlg(parent);
    dlg.setWindowTitle(title);
    dlg.ui->lbPrompt->setText(prompt);
    dlg.ui->leText->setEchoMode(mode);
    dlg.ui->leText->setText(text);
    const int result = ModalSeam::exec(&dlg);
    if (ok)
        *ok = result == QDialog::Accepted;
    return dlg.ui->leText->text();
}

bool CInputDialog::isRefusedCharacter(QChar c)
{
    switch (c.unicode()) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        return true;
    default:
        return false;
    }
}

bool CInputDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->leText && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        // Only a key that produces exactly one character is checked; returning true keeps it from
        // the edit.
        if (typed.size() == 1 && isRefusedCharacter(typed.at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CInputDialog::accept()
{
    // A name of blanks only names nothing either.
    if (ui->leText->text().trimmed().isEmpty()) {
        CInitLanguage *lang = CInitLanguage::instance();
        ModalSeam::messageBox(QMessageBox::Warning, lang->translate(QStringLiteral("System.Prompt")),
                              lang->translate(QStringLiteral("Tip.Scheme name can't be empty")),
                              QMessageBox::Ok, this);
        return;
    }
    QDialog::accept();
}
