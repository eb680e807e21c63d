#include "ctitlebar.h"
#include "cinitlanguage.h"
#include "doubleclickguard.h"
#include "skincolors.h"
#include "textroom.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
const char kIconMin[] = ":/release/skin/Pellmark/icon/minimum.png";
const char kIconMax[] = ":/release/skin/Pellmark/icon/maximum.png";
const char kIconNormal[] = ":/release/skin/Pellmark/icon/normal.png";
const char kIconClose[] = ":/release/skin/Pellmark/icon/close.png";
// Larger than any button: the mark takes the room the button's padding leaves.
const QSize kIconRoom(50, 80);

QRect s_sharedNormalRect;

QToolButton *makeButton(QWidget *parent, const char *name, const QSize &size)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    // A window's own buttons are the mouse's, as a window frame's are: the keyboard never lands
    // on them, so Space or Tab in a window whose other controls take no focus cannot close it.
    button->setFocusPolicy(Qt::NoFocus);
    button->resize(size);
    return button;
}
} // namespace

CTitleBar::CTitleBar(QWidget *window)
    : QFrame(window), m_window(window)
{
    m_btnMin = makeButton(this, "SysMin", m_buttonSize);
    m_btnMax = makeButton(this, "SysMax", m_buttonSize);
    m_btnClose = makeButton(this, "SysClose", m_buttonSize);
    connect(m_btnMin, &QToolButton::clicked, this, [this] { onMinimal(); });
    connect(m_btnMax, &QToolButton::clicked, this, [this](bool checked) { onMaxNormal(checked); });
    connect(m_btnClose, &QToolButton::clicked, this, [this] { onClose(); });
    // A double-click acts once: a window closed or minimised leaves what lay behind it under
    // the cursor (the main window's own buttons, where the playback window stood over it), and
    // the second press must not act there.
    for (QToolButton *b : {m_btnMin, m_btnMax, m_btnClose})
        DoubleClickGuard::install(b);
}

CTitleBar::~CTitleBar() = default;

void CTitleBar::setSkinPath(const QString &)
{
    setObjectName(QStringLiteral("DlgTitleBar"));
    const struct { QToolButton *button; const char *icon; } buttons[] = {
        {m_btnMin, kIconMin}, {m_btnMax, kIconMax}, {m_btnClose, kIconClose}};
    for (const auto &b : buttons) {
        b.button->setFixedSize(m_buttonSize);
        b.button->setIcon(QIcon(QLatin1String(b.icon)));
        b.button->setIconSize(kIconRoom);
    }
    m_btnMax->setCheckable(true);
}

void CTitleBar::dressAsCloseButton(QToolButton *button)
{
    button->setAutoRaise(true);
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setIcon(QIcon(QLatin1String(kIconClose)));
    button->setIconSize(kIconRoom);
}

void CTitleBar::setTitle(const QString &title)
{
    m_title = title;
    if (m_window)
        m_window->setWindowTitle(title);
    update();
}

void CTitleBar::hideMaxButton()
{
    m_btnMax->hide();
}

void CTitleBar::hideMinMaxButtons()
{
    m_btnMax->hide();
    m_btnMin->hide();
}

void CTitleBar::setMaxButtonVisible(bool visible)
{
    m_btnMax->setVisible(visible);
}

void CTitleBar::setMinButtonVisible(bool visible)
{
    m_btnMin->setVisible(visible);
}

void CTitleBar::setLocked(bool locked)
{
    m_locked = locked;
    m_btnMin->setVisible(!locked);
}

void CTitleBar::setFollower(CTitleBar *follower)
{
    if (follower)
        m_follower = follower;
}

void CTitleBar::moveWindow(int x, int y)
{
    if (m_window)
        m_window->move(x, y);
}

void CTitleBar::setSharedNormalRect(const QRect &rect)
{
    s_sharedNormalRect = rect;
}

QRect CTitleBar::sharedNormalRect()
{
    return s_sharedNormalRect;
}

CTitleBar *CTitleBar::syncWithWindow()
{
    if (m_window) {
        if (m_window->isMinimized())
            m_window->showNormal();
        m_maximized = m_window->rect() != s_sharedNormalRect;
    }
    return this;
}

void CTitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragStart(event->globalPos());
}

void CTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    dragTo(event->globalPos());
}

void CTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragEnd();
        QFrame::mouseReleaseEvent(event);
    }
}

void CTitleBar::dragStart(const QPoint &global)
{
    if (m_locked || !m_window)
        return;
    m_pressed = true;
    m_windowPosAtPress = m_window->pos();
    m_mousePosAtPress = global;
}

void CTitleBar::dragTo(const QPoint &global)
{
    if (!m_pressed || !m_window)
        return;
    if (m_maximized) {
        // The restored window comes back under the cursor where it was held: the same share of
        // its width left of the cursor, the same height above it.
        const QPoint held = m_mousePosAtPress - m_windowPosAtPress;
        const int maximisedWidth = qMax(1, m_window->width());
        onMaxNormal(true);
        const int x = int(qint64(held.x()) * m_window->width() / maximisedWidth);
        m_windowPosAtPress = global - QPoint(x, held.y());
        m_mousePosAtPress = global;
    }
    m_window->move(m_windowPosAtPress + (global - m_mousePosAtPress));
    if (m_follower)
        m_follower->moveWindow(m_window->geometry().right() + 1, m_window->geometry().top());
}

void CTitleBar::dragEnd()
{
    m_pressed = false;
}

void CTitleBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeButtons();
}

void CTitleBar::placeButtons()
{
    // Hidden buttons keep their places, so the visible ones do not close ranks. A bar lower
    // than the buttons gets buttons of its height, not buttons cut by it.
    const QSize size(m_buttonSize.width(), qMin(m_buttonSize.height(), qMax(1, height())));
    for (QToolButton *b : {m_btnMin, m_btnMax, m_btnClose})
        b->setFixedSize(size);
    const int y = (height() - size.height()) / 2;
    int x = width() - kButtonsRight;
    x -= size.width();
    m_btnClose->move(x, y);
    x -= size.width();
    m_btnMax->move(x, y);
    x -= size.width();
    m_btnMin->move(x, y);
}

CDialogTitle::CDialogTitle(QWidget *window)
    : CTitleBar(window)
{
    m_btnMin->hide();
}

QRect CDialogTitle::titleRoom() const
{
    int right = width();
    for (const QToolButton *b : {m_btnMin, m_btnMax, m_btnClose})
        if (b->isVisible())
            right = qMin(right, b->x());
    return QRect(8, 0, qMax(0, right - 12), height());
}

bool CDialogTitle::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QRect area = titleRoom();
        if (!m_title.isEmpty() && area.contains(help->pos()) && fontMetrics().horizontalAdvance(m_title) > area.width()) {
            QToolTip::showText(help->globalPos(), plainTip(m_title), this, area);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return CTitleBar::event(event);
}

void CDialogTitle::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_title.isEmpty())
        return;
    const QRect area = titleRoom();
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(m_title, Qt::ElideRight, area.width()));
}

void CDialogTitle::onMinimal()
{
    if (m_window)
        m_window->showMinimized();
}

void CDialogTitle::onMaxNormal(bool)
{
    if (!m_window)
        return;
    if (m_maximized) {
        // Taken as maximised from its size alone (syncWithWindow), the window has no normal
        // geometry of its own yet: the shared normal size, centred where it is.
        QRect normal = m_normalGeometry;
        if (!normal.isValid()) {
            const QSize size = s_sharedNormalRect.isValid() ? s_sharedNormalRect.size()
                                                             : m_window->sizeHint();
            normal = QRect(QPoint(0, 0), size.expandedTo(m_window->minimumSize()));
            normal.moveCenter(m_window->geometry().center());
        }
        m_window->setGeometry(normal);
        m_btnMax->setIcon(QIcon(QLatin1String(kIconMax)));
    } else {
        m_normalGeometry = m_window->geometry();
        QScreen *screen = QGuiApplication::screenAt(m_window->geometry().center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            m_window->setGeometry(screen->availableGeometry());
        m_btnMax->setIcon(QIcon(QLatin1String(kIconNormal)));
    }
    m_maximized = !m_maximized;
    m_btnMax->setChecked(m_maximized);
}

void CDialogTitle::onClose()
{
    if (m_window)
        m_window->hide();
    emit closed();
}

CLogoTitle::CLogoTitle(QWidget *window)
    : CDialogTitle(window)
{
    m_btnMin->show();
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("LogoLabel"));
    m_logo->setFixedSize(175, 56);
    m_logo->setPixmap(QPixmap(CInitLanguage::instance()->skinPath() + QStringLiteral("/icon/logos.png")));

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("CaptionLabel"));
    m_caption->setFixedSize(150, 22);
    QFont font(QStringLiteral("Microsoft YaHei"), 12);
    font.setBold(true);
    font.setItalic(false);
    m_caption->setFont(font);
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_caption->setPalette(palette);
}

void CLogoTitle::setText(const QString &text)
{
    // The caption as wide as its text in the skin's font, and the bar never so narrow that the
    // caption runs under the buttons (hidden ones keep their places).
    m_caption->setText(text);
    m_caption->ensurePolished();
    const int width = m_caption->fontMetrics().horizontalAdvance(text) + 4;
    m_caption->setFixedWidth(width);
    setMinimumWidth(captionLeft() + width + kCaptionGap + 3 * m_buttonSize.width() + kButtonsRight);
}

int CLogoTitle::captionLeft() const
{
    return 2 + m_logo->width() + 10;
}

void CLogoTitle::resizeEvent(QResizeEvent *event)
{
    const int logoTop = (height() - m_logo->height()) / 2;
    m_logo->move(2, logoTop);
    m_caption->move(captionLeft(), logoTop + m_logo->height() / 2);
    CDialogTitle::resizeEvent(event);
}

void CLogoTitle::paintEvent(QPaintEvent *)
{
    // The frame's own border is not drawn.
}

CLogoTitle *installLogoTitle(QWidget *window, const QString &titleKey)
{
    const QString title = CInitLanguage::instance()->translate(titleKey);
    auto *bar = new CLogoTitle(window);
    bar->setTitle(title);
    bar->setText(title);
    bar->setFixedHeight(60);
    bar->setBackgroundColor(titleColor());
    bar->setSkinPath(CInitLanguage::instance()->skinPath());
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addStretch(1);
    return bar;
}
