/*
 * Builds a tab widget from a row of checkable tool buttons in a button group above a stacked
 * widget, where each button's group id is the page index it was added at. A click on a button
 * switches the stack to that page. CPlaybackLeftPanel wraps one such widget at a fixed width that
 * grows when its pages need more.
 */
#include "cmytabwidget.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

CMyTabWidget::CMyTabWidget(QWidget *parent)
    : QFrame(parent)
{
    m_group = new QButtonGroup(this);
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("widget"));
    auto *strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    m_strip->setStyleSheet(QStringLiteral(
        "QWidget#widget{background:rgb(241,242,243);}"
        "QToolButton{border: 1px solid rgb(180,180,180);border-left:0px;background: transparent;border-radius:0px;}"
        "QToolButton:hover,QToolButton:checked{border-top:0px;border-bottom:0px;color: rgb(241,242,243);"
        "background: rgb(0, 94, 200);}"));
    m_stack = new QStackedWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_strip);
    layout->addWidget(m_stack);
    // The group's id-carrying click signal drives page changes; setCurrentIndex checks the button
    // directly, which emits no click, so it also sets the stack itself.
    connect(m_group, SIGNAL(buttonClicked(int)), this, SLOT(onSwitchPage(int)));
}

int CMyTabWidget::addTab(QWidget *page, const QString &text)
{
    auto *button = new QToolButton(m_strip);
    button->setCheckable(true);
    button->setText(text);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    button->setFixedHeight(36);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral(
        "QToolButton{border-top-width:0px;border-bottom-width:0px;background-color:rgb(33, 104, 159);}"
        "QToolButton:hover{background-color:rgb(43, 108, 176);}"
        "QToolButton:checked{background-color:rgb(180, 52, 38);}"));
    // The id is the stack's count before the page is added, which is the index addWidget then
    // returns, so the third tab gets id 2.
    m_group->addButton(button, m_stack->count());
    m_strip->layout()->addWidget(button);
    return m_stack->addWidget(page);
}

void CMyTabWidget::setCurrentIndex(int index)
{
    QAbstractButton *button = m_group->button(index);
    // An index with no button is ignored, so the stack never moves to a page whose button is not
    // checked.
    if (!button)
        return;
    button->setChecked(true);
    m_stack->setCurrentIndex(index);
}

int CMyTabWidget::currentIndex() const
{
    return m_stack->currentIndex();
}

void CMyTabWidget::onSwitchPage(int nId)
{
    m_stack->setCurrentIndex(nId);
}

CPlaybackLeftPanel::CPlaybackLeftPanel(QWidget *parent)
    : QFrame(parent)
{
    m_tabs = new CMyTabWidget(this);
    // A layout, so that the window holding the panel never gets smaller than its pages need.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    setFixedWidth(kWidth);
}

bool CPlaybackLeftPanel::event(QEvent *e)
{
    const bool done = QFrame::event(e);
    // 300 px wide, or as wide as its pages need where the font or the language asks for more
    // (a page's own least width does not hide what its form needs).
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) {
        // The width is the greatest of 300, the layout's least width and each page's least size
        // hint; setFixedWidth runs only when this width changes.
        int need = qMax(int(kWidth), layout()->minimumSize().width());
        if (auto *pages = m_tabs->findChild<QStackedWidget *>())
            for (int i = 0; i < pages->count(); ++i)
                need = qMax(need, pages->widget(i)->minimumSizeHint().width());
        if (need != minimumWidth())
            setFixedWidth(need);
    }
    return done;
}

int CPlaybackLeftPanel::addTab(const QString &text, QWidget *page)
{
    return m_tabs->addTab(page, text);
}

void CPlaybackLeftPanel::setCurrentIndex(int index)
{
    m_tabs->setCurrentIndex(index);
}

