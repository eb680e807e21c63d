#pragma once
// The general page: an empty form over the page base's behaviour.
#include "cconfigpagebase.h"

namespace Ui {
class CGeneralConfig;
}

class CGeneralConfig : public CConfigPageBase
{
    Q_OBJECT
public:
    explicit CGeneralConfig(QWidget *parent = nullptr);
    ~CGeneralConfig() override;

private:
    Ui::CGeneralConfig *ui;
};
