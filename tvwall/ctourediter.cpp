#include "ctourediter.h"
#include "ui_ctourediter.h"

#include "cinitlanguage.h"

namespace {
QString tx(const char *key)
{
    return CInitLanguage::instance()->translate(QString::fromUtf8(key));
}
} // namespace

CTourEditer::CTourEditer(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::CTourEditer)
{
    ui->setupUi(this);
    ui->m_gb1->setTitle(tx(LANGKEY("Decoder.NoTourPlan")));
    ui->m_lbTmSpan->setText(tx(LANGKEY("Decoder.Interval")));
    ui->m_lbSecond->setText(tx(LANGKEY("Monitor.S")));
    ui->m_btnStart->setText(tx(LANGKEY("Decoder.Start")));
    ui->m_tableWidget->setColumnCount(2);
    ui->m_tableWidget->setHorizontalHeaderLabels({tx(LANGKEY("Device Name")), tx(LANGKEY("Channel"))});
}

CTourEditer::~CTourEditer()
{
    delete ui;
}
