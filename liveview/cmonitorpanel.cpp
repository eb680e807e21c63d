#include "cmonitorpanel.h"

#include "cdisplaybox.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>

CMonitorPanel::CMonitorPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MonitorPanel"));
    m_treeDock = new QWidget(this);
    m_treeDock->setObjectName(QStringLiteral("DeviceTreeDock"));
    m_treeDock->setMinimumWidth(200);
    m_displayBox = new CDisplayBox(this);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setupLayouts(0);
}

CMonitorPanel::~CMonitorPanel()
{
    // A floating dock has no parent while it floats.
    if (!m_treeDock->parent())
        delete m_treeDock;
}

void CMonitorPanel::setupLayouts(int)
{
    m_layout->removeWidget(m_treeDock);
    m_layout->removeWidget(m_displayBox);
    m_layout->addWidget(m_treeDock);
    m_layout->addWidget(m_displayBox, 1);
}

int CMonitorPanel::wndCount() const
{
    return m_displayBox->wndCount();
}

void CMonitorPanel::enterCompactMode()
{
    m_layout->removeWidget(m_treeDock);
    m_layout->removeWidget(m_displayBox);
    m_treeDock->hide();
    m_displayBox->setCompactMode(true);
}

void CMonitorPanel::leaveCompactMode()
{
    m_treeDock->setParent(this);
    m_treeDock->setWindowFlags(Qt::Widget);
    m_treeDock->setMinimumWidth(200);
    m_treeDock->show();
    m_treeFloating = false;
    setupLayouts(0);
    m_displayBox->setCompactMode(false);
}

void CMonitorPanel::showDeviceTreeFloating()
{
    m_treeFloating = !m_treeFloating;
    if (!m_treeFloating) {
        m_treeDock->hide();
        return;
    }
    m_treeDock->setParent(nullptr);
    m_treeDock->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    m_treeDock->move(desk.left(), desk.top() + (desk.height() - m_treeDock->height()) / 2);
    m_treeDock->show();
}

void CMonitorPanel::keyPressEvent(QKeyEvent *event)
{
    emit sig_KeyPressEvent(event->key());
    QWidget::keyPressEvent(event);
}
