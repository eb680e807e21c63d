/*
 * A horizontal slider built from a Designer form that passes its value changes on through
 * valueChanged; the minus and plus buttons are hidden at construction.
 */
#include "cmyslider.h"
#include "ui_cmyslider.h"

#include "auxwidgetimages.h"

CMySlider::CMySlider(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CMySlider)
{
    initAuxWidgetImages();
    ui->setupUi(this);
    ui->m_btnSub->hide();
    ui->m_btnPlus->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only the slider's own signal is relayed, so a plus or minus step reaches listeners through
    // it too.
    connect(ui->m_hSlider, &QSlider::valueChanged, this, &CMySlider::valueChanged);
}

CMySlider::~CMySlider()
{
    delete ui;
}

int CMySlider::value() const
{
    return ui->m_hSlider->value();
}

void CMySlider::setRange(int minimum, int maximum)
{
    ui->m_hSlider->setRange(minimum, maximum);
}

void CMySlider::setPageStep(int step)
{
    ui->m_hSlider->setPageStep(step);
}

void CMySlider::setValue(int value)
{
    ui->m_hSlider->setValue(value);
}

// Connected by name when setupUi runs; the slider keeps the result inside its range.
void CMySlider::on_m_btnPlus_clicked()
{
    ui->m_hSlider->setValue(ui->m_hSlider->value() + 1);
}

void CMySlider::on_m_btnSub_clicked()
{
    ui->m_hSlider->setValue(ui->m_hSlider->value() - 1);
}
