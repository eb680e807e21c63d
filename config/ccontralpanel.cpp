#include "ccontralpanel.h"

CContralPanel::CContralPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ContralPanel"));
}
