#pragma once
// The log window of the live view: alarm and system-log entries.
#include <QFrame>

class CLogInfoDlg : public QFrame
{
    Q_OBJECT
public:
    explicit CLogInfoDlg(QWidget *parent = nullptr);

signals:
    // The entry no longer needs its line in the notice bar.
    void hidePromote(int id);
};
