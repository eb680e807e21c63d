#include "cdisplaybox.h"

#include <QGuiApplication>
#include <QScreen>

CDisplayBox::CDisplayBox(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DisplayBox"));
    m_toolBar = new QWidget(this);
    m_toolBar->setObjectName(QStringLiteral("SplitToolBar"));
}

CDisplayBox::~CDisplayBox()
{
    if (!m_toolBar->parent())
        delete m_toolBar;
}

void CDisplayBox::showToolBarFloating()
{
    m_toolBarFloating = !m_toolBarFloating;
    if (!m_toolBarFloating) {
        m_toolBar->hide();
        return;
    }
    m_toolBar->setParent(nullptr);
    m_toolBar->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    m_toolBar->adjustSize();
    m_toolBar->move(desk.left() + (desk.width() - m_toolBar->width()) / 2,
                    desk.bottom() - m_toolBar->height());
    m_toolBar->show();
}
