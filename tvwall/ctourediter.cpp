#include "ctourediter.h"
#include "tvwallhelpers.h"
#include "ui_ctourediter.h"

#include "cinitlanguage.h"

CTourEditer::CTourEditer(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::CTourEditer)
{
    ui->setupUi(this);
    ui->m_gb1->setTitle(wallLang(LANGKEY("Decoder.NoTourPlan")));
    ui->m_lbTmSpan->setText(wallLang(LANGKEY("Decoder.Interval")));
    ui->m_lbSecond->setText(wallLang(LANGKEY("Monitor.S")));
    ui->m_btnStart->setText(wallLang(LANGKEY("Decoder.Start")));
    ui->m_tableWidget->setColumnCount(2);
    ui->m_tableWidget->setHorizontalHeaderLabels({wallLang(LANGKEY("Device Name")), wallLang(LANGKEY("Channel"))});
}

CTourEditer::~CTourEditer()
{
    delete ui;
}
