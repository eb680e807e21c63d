/*
 * Builds the tour editor frame from its generated form, then labels the group, interval, seconds
 * and start controls and the two table columns with texts from the language table.
 */
#include "ctourediter.h"
#include "ui_ctourediter.h"

#include "cinitlanguage.h"

CTourEditer::CTourEditer(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::CTourEditer)
{
    // Must come first: it creates the widgets the next lines label.
    ui->setupUi(this);
    ui->m_gb1->setTitle(CInitLanguage::text(LANGKEY("Decoder.NoTourPlan")));
    ui->m_lbTmSpan->setText(CInitLanguage::text(LANGKEY("Decoder.Interval")));
    ui->m_lbSecond->setText(CInitLanguage::text(LANGKEY("Monitor.S")));
    ui->m_btnStart->setText(CInitLanguage::text(LANGKEY("Decoder.Start")));
    ui->m_tableWidget->setColumnCount(2);
    ui->m_tableWidget->setHorizontalHeaderLabels({CInitLanguage::text(LANGKEY("Device Name")), CInitLanguage::text(LANGKEY("Channel"))});
}

CTourEditer::~CTourEditer()
{
    // The frame owns the form object it allocated.
    delete ui;
}
