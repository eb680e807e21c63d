/*
 * Builds a filter box: a line edit with a clear button laid over the end of its text. Only user
 * edits through textEdited and an actual reset emit filterChanged; reset passes an empty string.
 * The button fades by animating its "fader" property, and paintEvent draws the icon at that
 * opacity. A fade starts only when the text changes between empty and non-empty. HintLineEdit can
 * refuse keyboard and activation focus yet still take focus on a press.
 */
#include "filterwidget.h"
#include "skinlook.h"

#include "cinitlanguage.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyle>

static void initWidgetImages()
{
    // The pictures live in this static library: make sure the linker keeps them.
    Q_INIT_RESOURCE(widgets_images);
}

namespace {
QIcon loadResourceIcon(const QString &name)
{
    initWidgetImages();
    // The first directory holding the file wins. A name found in neither gives a null icon.
    for (const QString &dir : {QStringLiteral(":/Resources/images/"),
                               QStringLiteral(":/Resources/images/win/")}) {
        if (QFile::exists(dir + name))
            return QIcon(dir + name);
    }
    return QIcon();
}
} // namespace

HintLineEdit::HintLineEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_defaultFocusPolicy(focusPolicy())
{
    keepHintDimmed(this);
}

void HintLineEdit::setFocusRefused(bool refuse)
{
    // An unchanged value returns early, so m_defaultFocusPolicy stays the policy to restore.
    if (refuse == m_refuseFocus)
        return;
    m_refuseFocus = refuse;
    setFocusPolicy(refuse ? Qt::NoFocus : m_defaultFocusPolicy);
}

void HintLineEdit::mousePressEvent(QMouseEvent *event)
{
    // Under Qt::NoFocus a press alone gives no focus. setFocus still works whatever the policy, so
    // a click focuses the edit.
    if (m_refuseFocus && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    QLineEdit::mousePressEvent(event);
}

void HintLineEdit::focusInEvent(QFocusEvent *event)
{
    if (m_refuseFocus) {
        const Qt::FocusReason reason = event->reason();
        // Focus that returns when the window is activated or a popup closes is not passed to
        // QLineEdit's handler unless the cursor lies over the edit.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
            const QPoint pos = mapFromGlobal(QCursor::pos());
            if (!rect().contains(pos)) {
                event->ignore();
                return;
            }
        }
    }
    QLineEdit::focusInEvent(event);
}

IconButton::IconButton(QWidget *parent)
    : QToolButton(parent)
{
    setCursor(Qt::ArrowCursor);
}

void IconButton::setFader(float value)
{
    m_fader = value;
    update();
}

void IconButton::animateVisible(bool visible)
{
    // Each call starts from the current fader value, so a fade reversed halfway continues from
    // where it is.
    auto *anim = new QPropertyAnimation(this, "fader", this);
    anim->setDuration(fadeDuration());
    anim->setStartValue(m_fader);
    anim->setEndValue(visible ? 1.0f : 0.0f);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QIcon::Mode mode = QIcon::Normal;
    if (!isEnabled())
        mode = QIcon::Disabled;
    else if (isDown())
        mode = QIcon::Selected;
    const QPixmap pm = icon().pixmap(QSize(16, 16), mode, QIcon::Off);
    painter.setOpacity(m_fader);
    // Dividing by the device pixel ratio gives the logical size: a 32×32 pixmap at ratio 2 fills a
    // 16×16 rect centred in the button.
    QRect r(QPoint(0, 0), pm.size() / pm.devicePixelRatio());
    r.moveCenter(rect().center());
    painter.drawPixmap(r, pm);
}

int FilterWidget::clearButtonWidth(const QStyle *style)
{
    // The width is 22, or 24 when the style sets the property.
    int width = 22;
    // A style with a wider line-edit frame asks for more room through this property.
    if (style && style->property("wideClearButton").toBool())
        width = qMax(24, width);
    return width;
}

FilterWidget::FilterWidget(QWidget *parent, int layoutMode)
    : QWidget(parent)
    , m_editor(new HintLineEdit(this))
    , m_button(new IconButton(m_editor))
{
    m_editor->setPlaceholderText(CInitLanguage::instance()->translate(QStringLiteral("Filter")));

    // The text margin on the button's side keeps typed text from running under the button.
    const QSize buttonSize(clearButtonWidth(style()), 18);
    QMargins margins = m_editor->textMargins();
    if (layoutDirection() == Qt::LeftToRight)
        margins.setRight(buttonSize.width());
    else
        margins.setLeft(buttonSize.width());
    m_editor->setTextMargins(margins);

    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(10, 10, 10, 10);
    l->setSpacing(0);
    // In mode 0 the spacer comes first, so the edit stands at the far end of the row. Any other
    // mode lets the edit take the whole row.
    if (layoutMode == 0) {
        // The spacer takes the spare room; the line edit keeps its preferred width.
        l->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
        m_editor->setSizePolicy(QSizePolicy::Preferred, m_editor->sizePolicy().verticalPolicy());
    }
    l->addWidget(m_editor);

    const bool ltr = layoutDirection() == Qt::LeftToRight;
    // The lookup tries the direction-specific theme icon, then the generic theme icon, then the
    // bundled picture.
    QIcon icon = QIcon::fromTheme(ltr ? QStringLiteral("edit-clear-locationbar-rtl")
                                      : QStringLiteral("edit-clear-locationbar-ltr"),
                                  QIcon::fromTheme(QStringLiteral("edit-clear")));
    if (icon.isNull())
        icon = loadResourceIcon(QStringLiteral("cleartext.png"));
    m_button->setIcon(icon);
    m_button->setToolTip(QApplication::translate("FilterWidget", "Clear text"));

    // textChanged also fires for clear() and other programmatic changes, so the button tracks
    // every change. filterChanged is wired only to user edits, which is why reset emits it itself.
    connect(m_button, &QAbstractButton::clicked, this, &FilterWidget::reset);
    connect(m_editor, &QLineEdit::textChanged, this, &FilterWidget::checkButton);
    connect(m_editor, &QLineEdit::textEdited, this, &FilterWidget::filterChanged);
}

QString FilterWidget::text() const
{
    return m_editor->text();
}

bool FilterWidget::focusRefused() const
{
    return m_editor->focusRefused();
}

void FilterWidget::setFocusRefused(bool refuse)
{
    m_editor->setFocusRefused(refuse);
}

void FilterWidget::reset()
{
    // Resetting an empty filter emits nothing.
    if (m_editor->text().isEmpty())
        return;
    m_editor->clear();
    emit filterChanged(QString());
}

void FilterWidget::checkButton(const QString &text)
{
    // Only crossings of empty fade the button: "" to "a" fades it in, "a" to "ab" does nothing,
    // and "a" to "" fades it out.
    if (m_oldText.isEmpty() || text.isEmpty())
        m_button->animateVisible(!m_editor->text().isEmpty());
    m_oldText = text;
}

void FilterWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button covers the text margin plus 4 px at the edge. An edit 200 wide with a right
    // margin of 22 gives x from 174 to 199. Right to left, the right edge becomes 199 − 174 = 25,
    // giving x from 0 to 25.
    QRect r = m_editor->rect();
    const QMargins margins = m_editor->textMargins();
    if (layoutDirection() == Qt::LeftToRight)
        r.setLeft(r.left() + m_editor->width() - (margins.right() + 4));
    else
        r.setRight(r.right() - (m_editor->width() - (margins.left() + 4)));
    m_button->setGeometry(r);
}
