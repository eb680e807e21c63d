#pragma once
// The encoding page: main and sub stream settings of a device's channels.
#include "cconfigpagebase.h"

class CEncodeConfigPanel : public CConfigPageBase
{
    Q_OBJECT
public:
    explicit CEncodeConfigPanel(QWidget *parent = nullptr);
    ~CEncodeConfigPanel() override;
};
