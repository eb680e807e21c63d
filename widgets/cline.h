#pragma once
#include <QWidget>

// A painted separator: solid over the first 40 % of the diagonal, fading to the right, in the
// lower half of the widget.
class CLine : public QWidget
{
    Q_OBJECT
public:
    explicit CLine(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
