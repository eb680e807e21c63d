#include "cmaintabbar.h"

#include "cinitlanguage.h"
#include "cmainwindow.h"
#include "ctitlebar.h"
#include "doubleclickguard.h"
#include "skinlook.h"
#include "textroom.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

namespace {

// The usual size of a tab button, and what the bar leaves below it.
const int kTabWidth = 86;
const int kTabHeight = 84;
const int kBarMargin = 6;

// Tab icons by the translated tab text; the first equal key wins.
QIcon tabIcon(const QString &name)
{
    struct Entry { const char *key; const char *icon; bool fromSkin; };
    static const Entry table[] = {
        {LANGKEY("ViewCtrl.RealPlay"), ":/release/skin/Pellmark/icon/realplay.png", false},
        {LANGKEY("ViewCtrl.Playback"), ":/release/skin/Pellmark/icon/playback.png", false},
        {LANGKEY("ViewCtrl.EMap"), ":/release/skin/Pellmark/icon/emap.png", false},
        {LANGKEY("ViewCtrl.DevicePicture"), ":/release/skin/Pellmark/icon/picture.png", false},
        {LANGKEY("ViewCtrl.DeviceAlarm"), ":/release64/skin/Pellmark/icon/DeviceAlarm.png", false},
        {LANGKEY("ViewCtrl.ControlPanel"), ":/release/skin/Pellmark/icon/controlpanel.png", false},
        {LANGKEY("Title.LocalConfig"), ":/release/skin/Pellmark/icon/localconfig.png", false},
        {LANGKEY("Title.TVWall"), ":/release/skin/Pellmark/icon/decorder.png", false},
        {LANGKEY("Title.Tour"), ":/release/skin/Pellmark/icon/tour.png", false},
        {LANGKEY("Title.AlarmSet"), ":/release/skin/Pellmark/icon/alarm.png", false},
        {LANGKEY("Title.DevConfig"), "/icon/DeviceConfig.png", true},
        {LANGKEY("Title.MatrixSet"), "/icon/MatrixSet.png", true},
    };
    CInitLanguage *lang = CInitLanguage::instance();
    for (const Entry &e : table) {
        if (name == lang->translate(QString::fromLatin1(e.key))) {
            const QString path = e.fromSkin ? lang->skinPath() + QLatin1String(e.icon)
                                            : QString::fromLatin1(e.icon);
            return QIcon(path);
        }
    }
    return QIcon();
}

// What the button's style takes of its width around the text.
int textFrame(QToolButton *button)
{
    button->ensurePolished();
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.toolButtonStyle = button->toolButtonStyle();
    return button->style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(0, 0), button).width();
}

// A text too wide for the tab button goes onto two lines, broken at the space nearest its
// middle; the room is what the button's style leaves of its usual width, grown as far as the
// letters draw larger (120 or 144 DPI), so that a text breaks where it does at 96 DPI.
QString fittedText(QToolButton *button, const QString &text)
{
    button->ensurePolished(); // the skin's font, not the default one
    if (button->fontMetrics().horizontalAdvance(text) <= fontScaled(button, kTabWidth) - textFrame(button))
        return text;
    int best = -1;
    for (int i = text.indexOf(QLatin1Char(' ')); i > 0; i = text.indexOf(QLatin1Char(' '), i + 1))
        if (best < 0 || qAbs(2 * i - text.size()) < qAbs(2 * best - text.size()))
            best = i;
    return best > 0 ? text.left(best) + QLatin1Char('\n') + text.mid(best + 1) : text;
}

} // namespace

CMainTab::CMainTab(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("MainTab"));
    m_closeButton = new QToolButton(this);
    m_closeButton->hide();
    m_closeButton->setFixedSize(17, 16);
    m_closeButton->setIcon(closeMarkIcon(style()));
    // No padding: a skin's button padding would leave the small button no room for its mark.
    m_closeButton->setStyleSheet(QStringLiteral(
        "QToolButton{border:0px; border-radius:0px; background:transparent; padding:0px;}"
        "QToolButton:hover,QToolButton:pressed{border:1px solid blue; background:rgba(82,89,210,160);}"));

    m_tabButton = new QToolButton(this);
    m_tabButton->setObjectName(QStringLiteral("MainTabButton"));
    m_tabButton->setFixedSize(kTabWidth, kTabHeight);
    m_tabButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_tabButton->setCheckable(false);
    m_tabButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tabButton->setIconSize(QSize(40, 40));
    m_tabButton->setAutoRaise(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0);
    layout->addWidget(m_tabButton);

    connect(m_tabButton, &QToolButton::clicked, this, &CMainTab::clicked);
    connect(m_closeButton, &QToolButton::clicked, this, &CMainTab::onClosed);
    m_closeButton->raise();
    // A closed tab's place is taken by the tab beside it before a double-click's second press:
    // that press closes or opens nothing there. A double-click on a tab shows its page once.
    DoubleClickGuard::install(m_closeButton);
    DoubleClickGuard::install(m_tabButton);
}

void CMainTab::setTabName(const QString &name)
{
    m_tabButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tabButton->setFixedSize(kTabWidth, kTabHeight);
    const QString text = fittedText(m_tabButton, name);
    m_tabButton->setText(text);
    m_tabButton->setIcon(tabIcon(name));
    m_tabButton->setIconSize(QSize(40, 40));
    // Two lines that the usual height cannot hold beside the icon (the larger letters of 120 or
    // 144 DPI) would raise the whole bar and the window with it: the icon gives up the room.
    const int over = m_tabButton->sizeHint().height() - kTabHeight;
    if (text.contains(QLatin1Char('\n')) && over > 0) {
        const int side = qMax(16, 40 - over);
        m_tabButton->setIconSize(QSize(side, side));
    }
    // A larger font (a screen of 120 or 144 DPI) needs more than the usual size: the tab grows
    // to its text rather than cutting it.
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, m_tabButton->fontMetrics().horizontalAdvance(line));
    m_tabButton->setFixedSize(qMax(kTabWidth, widest + textFrame(m_tabButton)),
                              qMax(kTabHeight, m_tabButton->sizeHint().height()));
}

void CMainTab::setChecked(bool checked)
{
    m_tabButton->setChecked(checked);
}

void CMainTab::onClosed()
{
    emit closed(m_tabButton);
}

void CMainTab::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_closeButton->move(width() - 18, 1);
}

void CMainTab::setClosable(bool closable)
{
    // A closable tab shows its close mark all the time, not only under the mouse.
    m_closable = closable;
    m_closeButton->setVisible(closable);
    m_closeButton->raise();
}

CMainTabBar::CMainTabBar(QWidget *window)
    : QFrame(window), m_window(window)
{
    setObjectName(QStringLiteral("MainTabBar"));
    setFixedHeight(kTabHeight + kBarMargin);
    m_group = new QButtonGroup(this);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(1, 0, 1, 0);
    m_row->setSpacing(0);
    m_filler = new QWidget(this);
    m_filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_row->addWidget(m_filler);
    connect(m_group, &QButtonGroup::idClicked, this, &CMainTabBar::tabChanged);
}

void CMainTabBar::appendToRow(CMainTab *tab)
{
    m_row->removeWidget(tab);
    m_row->removeWidget(m_filler);
    m_row->addWidget(tab);
    m_row->addWidget(m_filler);
}

int CMainTabBar::addTab(const QString &tabName, bool bClose, int id)
{
    if (id == -1)
        id = m_nextId++;
    if (m_tabs.contains(id)) {
        setCurrentIndex(id);
        return id;
    }
    auto *tab = new CMainTab(this);
    QFont f = tab->font();
    f.setFamily(QStringLiteral("SimHei"));
    tab->setFont(f);
    tab->setClosable(bClose);
    tab->setTabName(tabName);
    tab->button()->setAutoRaise(true);
    m_group->addButton(tab->button(), id);
    m_tabs.insert(id, tab);
    appendToRow(tab);
    connect(tab, &CMainTab::closed, this, &CMainTabBar::onClosed);
    fitHeight();
    return id;
}

void CMainTabBar::fitHeight()
{
    // As high as the tallest tab shown: a closed tab gives its height back.
    int tallest = kTabHeight;
    for (CMainTab *tab : qAsConst(m_tabs))
        if (!(tab->isHidden() && tab->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            tallest = qMax(tallest, tab->button()->height());
    setFixedHeight(tallest + kBarMargin);
}

void CMainTabBar::setCurrentIndex(int id)
{
    CMainTab *tab = m_tabs.value(id);
    if (!tab)
        return;
    tab->setChecked(true);
    if (tab->isHidden()) {
        appendToRow(tab);
        tab->show();
        fitHeight();
    }
}

void CMainTabBar::onClosed(QToolButton *btn)
{
    if (!btn)
        return;
    const int id = m_group->id(btn);
    if (CMainTab *tab = m_tabs.value(id)) {
        tab->hide();
        fitHeight();
    }
    setCurrentIndex(4);
    emit tabChanged(4);
    emit tabClosed(id);
}

// The row drags the window as its title bar does: a maximised window is restored first.
CTitleBar *CMainTabBar::windowTitleBar() const
{
    auto *main = qobject_cast<CMainWindow *>(m_window);
    return main ? main->titleBar() : nullptr;
}

void CMainTabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (CTitleBar *bar = windowTitleBar()) {
        bar->dragStart(event->globalPos());
        return;
    }
    m_dragging = true;
    m_pressPos = event->globalPos();
    m_windowPos = m_window ? m_window->pos() : QPoint();
}

void CMainTabBar::mouseMoveEvent(QMouseEvent *event)
{
    if (CTitleBar *bar = windowTitleBar())
        bar->dragTo(event->globalPos());
    else if (m_dragging && m_window)
        m_window->move(m_windowPos + (event->globalPos() - m_pressPos));
}

void CMainTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (CTitleBar *bar = windowTitleBar())
        bar->dragEnd();
    m_dragging = false;
    m_pressPos = QPoint(0, 0);
    QFrame::mouseReleaseEvent(event);
}
