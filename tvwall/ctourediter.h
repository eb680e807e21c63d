#pragma once
// The tour editor frame of a decoder window: an interval with its start button and a table of
// the tour's channels. It only presents its controls.
#include <QFrame>

namespace Ui {
class CTourEditer;
}

class CTourEditer : public QFrame
{
    Q_OBJECT
public:
    explicit CTourEditer(QWidget *parent = nullptr);
    ~CTourEditer() override;

private:
    Ui::CTourEditer *ui;
};
