#pragma once
// Chooses the language before login; a change is stored and the program starts again in it.
#include <QDialog>

namespace Ui {
class CLanguageDlg;
}

class CLanguageDlg : public QDialog
{
    Q_OBJECT
public:
    // The exit code that asks for a restart.
    static const int RestartCode = 773;

    explicit CLanguageDlg(QWidget *parent = nullptr);
    ~CLanguageDlg() override;

    int exec() override;

public slots:
    void onApplyClicked();

private:
    Ui::CLanguageDlg *ui;
};
