#pragma once
#include <QDialog>

// The change-password dialog.
class CModifyPWDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CModifyPWDlg(QWidget *parent = nullptr);
};
