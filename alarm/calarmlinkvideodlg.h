#pragma once
#include <QWidget>

// The window that shows the video linked to an alarm.
class CAlarmLinkVideoDlg : public QWidget
{
    Q_OBJECT
public:
    explicit CAlarmLinkVideoDlg(QWidget *parent = nullptr);
};
