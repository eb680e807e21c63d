/*
 * Builds the general page's generated form on construction and deletes it with the page.
 */
#include "cgeneralconfig.h"

#include "ui_cgeneralconfig.h"

CGeneralConfig::CGeneralConfig(QWidget *parent)
    : CConfigPageBase(parent)
    , ui(new Ui::CGeneralConfig)
{
    ui->setupUi(this);
}

CGeneralConfig::~CGeneralConfig()
{
    delete ui;
}
