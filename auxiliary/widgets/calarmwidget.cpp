/*
 * The alarm window adds a stop button to the inherited title bar; a click first emits the window's
 * handle as activated, then a stop request for it. Its other slots pass straight to CVideoWidget,
 * and the decoder window adds nothing to it.
 */
#include "calarmwidget.h"

#include <QHBoxLayout>
#include <QToolButton>

CAlarmWidget::CAlarmWidget(QWidget *parent, int windowNumber)
    : CVideoWidget(parent, windowNumber)
{
    // Resources are loaded before the style sheet below names stop.png.
    videoshared::initResources();
    m_stop = new QToolButton(m_titleBar);
    m_stop->setMaximumSize(18, 18);
    m_stop->setFocusPolicy(Qt::TabFocus);
    m_stop->setStyleSheet(QStringLiteral("QToolButton{\n\tborder:0px;\n\tbackground-image:url(:/resources/images/stop.png);\n}\n"
                                         "QToolButton:hover{border:1px solid #cccccc;border-radius:3px;}"
                                         "QToolButton:pressed{\n\tbackground-image:url(:/resources/images/stop.png);\n}"));
    m_titleLayout->addWidget(m_stop);
    connect(m_stop, &QToolButton::clicked, this, &CAlarmWidget::slot_onStopClick);
}

void CAlarmWidget::setActive(bool active)
{
    CVideoWidget::setActive(active, false);
}

void CAlarmWidget::slot_onStopClick()
{
    // Activation is emitted before the stop request, both with the same handle.
    emit sig_activWnd(wndHandle());
    emit sig_OnBtnClick(wndHandle(), BTN_STOP);
}

void CAlarmWidget::slot_setBtnCheck(Btn_type_EX btnType, bool bCheck)
{
    CVideoWidget::slot_setBtnCheck(btnType, bCheck);
}

void CAlarmWidget::slot_resetWnd()
{
    CVideoWidget::slot_resetWnd();
}

void CAlarmWidget::slot_wndMesInfo(WndMessage_type type, int nParam1, QString strParam2)
{
    CVideoWidget::slot_wndMesInfo(type, nParam1, strParam2);
}

CDecoderWidget::CDecoderWidget(QWidget *parent, int windowNumber)
    : CVideoWidget(parent, windowNumber)
{
}

CDecoderWidget::~CDecoderWidget() = default;
