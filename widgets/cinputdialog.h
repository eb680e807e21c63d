#pragma once
// Asks for one line of text (a scheme name): refuses an empty or blank answer and the characters
// a file name cannot hold.
#include <QDialog>
#include <QLineEdit>

namespace Ui {
class CInputDialog;
}

class CInputDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CInputDialog(QWidget *parent = nullptr);
    ~CInputDialog() override;

    // Runs the dialog modally; *ok tells whether it ended accepted. The text is returned
    // in either case.
    static QString getText(QWidget *parent, const QString &title, const QString &prompt,
                           QLineEdit::EchoMode mode = QLineEdit::Normal,
                           const QString &text = QString(), bool *ok = nullptr);

    // Characters that cannot be typed into the answer.
    static bool isRefusedCharacter(QChar c);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void accept() override;

private:
    Ui::CInputDialog *ui;
};
