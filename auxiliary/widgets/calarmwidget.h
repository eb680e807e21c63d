#pragma once
// Play windows built on CVideoWidget: the alarm window, whose title bar carries a stop button
// that asks the owning grid to stop it, and the decoder view window.
#include "cvideowidget.h"

class QToolButton;

class CAlarmWidget : public CVideoWidget
{
    Q_OBJECT
public:
    CAlarmWidget(QWidget *parent, int windowNumber);

    using CVideoWidget::setActive;
    // Active without the side bar.
    virtual void setActive(bool active);
    QToolButton *stopButton() const { return m_stop; }

public slots:
    void slot_onStopClick();
    void slot_setBtnCheck(Btn_type_EX btnType, bool bCheck) override;
    void slot_resetWnd() override;
    void slot_wndMesInfo(WndMessage_type type, int nParam1, QString strParam2) override;

private:
    QToolButton *m_stop = nullptr;
};

class CDecoderWidget : public CVideoWidget
{
    Q_OBJECT
public:
    CDecoderWidget(QWidget *parent, int windowNumber);
    ~CDecoderWidget() override;
};
