#pragma once
// A horizontal slider with step buttons on both sides (hidden until shown).
#include <QWidget>

namespace Ui {
class CMySlider;
}

class CMySlider : public QWidget
{
    Q_OBJECT
public:
    explicit CMySlider(QWidget *parent = nullptr);
    ~CMySlider() override;

    int value() const;
    void setRange(int minimum, int maximum);
    void setPageStep(int step);

signals:
    void valueChanged(int value);

public slots:
    void setValue(int value);
    void on_m_btnPlus_clicked();
    void on_m_btnSub_clicked();

private:
    Ui::CMySlider *ui;
};
