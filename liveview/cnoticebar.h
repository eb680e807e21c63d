#pragma once
// The notice bar under the live grid: a scrolling line of alarm and system notices.
#include <QFrame>

class CNoticeBar : public QFrame
{
    Q_OBJECT
public:
    explicit CNoticeBar(QWidget *parent = nullptr);

signals:
    void clicked();

public slots:
    // The log window no longer needs a line for the record.
    void onHidePromote(int id);

protected:
    void mousePressEvent(QMouseEvent *e) override;
};
