#pragma once
// Asks how many rows and columns (1 to 4 each) a window is to be split into.
#include <QDialog>

namespace Ui {
class CSplitDialog;
}

class CSplitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CSplitDialog(QWidget *parent = nullptr, int unused = 0);
    ~CSplitDialog() override;

    int rows() const;
    int columns() const;

public slots:
    void onAccepted();

private:
    Ui::CSplitDialog *ui;
};
