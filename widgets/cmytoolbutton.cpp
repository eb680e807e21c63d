/*
 * CMyToolButton paints through the style until setStateImages succeeds. From then on it fills its
 * rectangle with a brush that the press, release, enter, leave, enable and check handlers swap
 * among four pixmaps. It can also tie a page widget's visibility to its clicks and checked state,
 * and it holds a keyed QVariant map. CCommandButton emits clicked(command, 1) on a left press and
 * clicked(command, 0 or the checked state) on release. With setEndsWhenLost it sends that ending
 * once when a blocking window, a hide or a disable takes the release away.
 */
#include "cmytoolbutton.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>

CMyToolButton::CMyToolButton(const QString &text, QWidget *parent)
    : QToolButton(parent)
{
    setText(text);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CMyToolButton::setPageWidget(QWidget *page)
{
    // Unbinds the previous page so that one click does not drive two pages.
    if (m_page)
        disconnect(this, &QAbstractButton::clicked, m_page.data(), &QWidget::setVisible);
    m_page = page;
    if (page)
        connect(this, &QAbstractButton::clicked, page, &QWidget::setVisible, Qt::UniqueConnection);
}

void CMyToolButton::setData(int key, const QVariant &value)
{
    // An existing key is overwritten.
    m_data.insert(key, value);
}

QVariant CMyToolButton::data(int key) const
{
    // An absent key gives an invalid QVariant.
    return m_data.value(key);
}

void CMyToolButton::setStateImages(const QString &normal, const QString &pressed,
                                   const QString &hover, const QString &disabled,
                                   const QRect &source)
{
    if (normal.isEmpty())
        return;
    // An empty path or an image that fails to load becomes a null pixmap; any other image is cut
    // to the same source rectangle.
    auto cut = [&source](const QString &path) {
        QPixmap pm;
        if (!path.isEmpty() && pm.load(path))
            return pm.copy(source);
        return QPixmap();
    };
    m_normal = cut(normal);
    if (m_normal.isNull())
        return;
    m_brush = QBrush(m_normal);
    const QPixmap h = cut(hover);
    // A missing optional image leaves whatever pixmap an earlier call stored for that state.
    if (!h.isNull())
        m_hover = h;
    const QPixmap p = cut(pressed);
    if (!p.isNull())
        m_pressed = p;
    const QPixmap d = cut(disabled);
    if (!d.isNull())
        m_disabled = d;
    m_stateImages = true;
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Shapes the widget to the normal image's mask.
    setMask(m_normal.mask());
}

void CMyToolButton::paintEvent(QPaintEvent *event)
{
    // The disabled image is picked at paint time and stays in the brush until another handler
    // replaces it.
    if (!isEnabled() && !m_disabled.isNull())
        m_brush = QBrush(m_disabled);
    if (!m_stateImages) {
        QToolButton::paintEvent(event);
        return;
    }
    QPainter p(this);
    // The state image takes the place of both icon and frame; only the text is drawn on top.
    p.fillRect(rect(), m_brush);
    const QMargins m = contentsMargins();
    p.translate(m.left(), m.top());
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    switch (toolButtonStyle()) {
    case Qt::ToolButtonTextBesideIcon:
        // The text starts 10 pixels past the icon width: with a 24-pixel icon it begins at x 34,
        // after the left margin.
        p.drawText(QRect(iconSize().width() + 10, 0, textWidth, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
        break;
    case Qt::ToolButtonTextUnderIcon:
        p.drawText(QRect(0, iconSize().height() + 10, textWidth, fm.height()),
                   Qt::AlignTop | Qt::AlignHCenter, text());
        break;
    default:
        break;
    }
}

void CMyToolButton::mousePressEvent(QMouseEvent *event)
{
    QToolButton::mousePressEvent(event);
    if (m_stateImages && !m_pressed.isNull())
        m_brush = QBrush(m_pressed);
    update();
}

void CMyToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
    // A checked button keeps its pressed look after the release.
    if (m_stateImages && !m_normal.isNull() && !isChecked())
        m_brush = QBrush(m_normal);
    update();
}

void CMyToolButton::enterEvent(QEvent *event)
{
    QToolButton::enterEvent(event);
    if (m_stateImages && !m_hover.isNull())
        m_brush = QBrush(m_hover);
    update();
}

void CMyToolButton::leaveEvent(QEvent *event)
{
    QToolButton::leaveEvent(event);
    if (m_stateImages) {
        // Leaving goes back to the look that matches the checked state, not always to the normal
        // image.
        const QPixmap &pm = isChecked() ? m_pressed : m_normal;
        if (!pm.isNull())
            m_brush = QBrush(pm);
    }
    update();
}

void CMyToolButton::checkStateSet()
{
    QToolButton::checkStateSet();
    // setChecked reaches the page through this path, where no clicked signal is sent.
    if (m_page)
        m_page->setVisible(isChecked());
    if (m_stateImages)
        m_brush = QBrush(isChecked() ? m_pressed : m_normal);
}

CCommandButton::CCommandButton(QWidget *parent)
    : QToolButton(parent)
{
    setStyleSheet(QStringLiteral("border-radius:0px;"));
}

bool CCommandButton::event(QEvent *event)
{
    const QEvent::Type type = event->type();
    // Each of these events means the left release may never arrive.
    if (type == QEvent::WindowBlocked || type == QEvent::Hide || (type == QEvent::EnabledChange && !isEnabled())) {
        m_lost = true;
        if (m_held && m_endsWhenLost) {
            m_held = false;
            setDown(false);
            // Ends with the same state the release would have sent.
            emit clicked(m_command, isCheckable() ? int(isChecked()) : 0);
        }
    }
    return QToolButton::event(event);
}

void CCommandButton::mousePressEvent(QMouseEvent *event)
{
    QToolButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Cleared before the signal, because a handler of clicked may open a modal box, and that box's
    // WindowBlocked sets m_lost again.
    m_lost = false;
    emit clicked(m_command, 1);
    // A box the press brought up itself (a refusal) took the release while it stood: what it
    // refused has nothing to end.
    m_held = !m_lost;
}

void CCommandButton::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Ended already when the button lost the mouse.
    if (m_endsWhenLost && !m_held)
        return;
    // Without setEndsWhenLost, every left release sends its end, even after the button lost the
    // mouse.
    m_held = false;
    emit clicked(m_command, isCheckable() ? int(isChecked()) : 0);
}
