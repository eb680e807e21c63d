#include "coverplayosdwidget.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "deviceconfiglog.h"
#include "titlebitmap.h"

namespace {
QString titleFontFamily() { return QString::fromUtf8("\xE5\xAE\x8B\xE4\xBD\x93"); } // SimSun
} // namespace

COverplayOSDWidget::COverplayOSDWidget(QWidget *parent, int kind)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_kind(kind)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(p);
    // The box's own sheet wins over the skin's: black text on the white box, the title's size.
    setStyleSheet(kind == ChannelTitle
                      ? QStringLiteral("QLabel { color: #000000; background: transparent; font-size: 12pt; }")
                      : QStringLiteral("QLabel { color: #000000; background: transparent; }"));
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_label, 0, 0);
    // Both kinds: a box is sized from its text in this font before setArea sets it again.
    applyLabelFont();
    if (lcDeviceConfig().isDebugEnabled()) {
        qCDebug(lcDeviceConfig) << "font families:" << QFontDatabase().families();
        qCDebug(lcDeviceConfig) << "label font family:" << m_label->font().family();
    }
}

COverplayOSDWidget::~COverplayOSDWidget() = default;

void COverplayOSDWidget::applyLabelFont()
{
    m_label->setFont(QFont(titleFontFamily(), 12, 60));
}

QFont COverplayOSDWidget::drawnFont() const
{
    m_label->ensurePolished();
    return m_label->font();
}

QFont COverplayOSDWidget::bitmapFont() const
{
    return TitleBitmap::unsmoothed(drawnFont());
}

int COverplayOSDWidget::textWidth(const QString &text) const
{
    if (text.isEmpty())
        return 0;
    // On screen and in the device's bitmap; unsmoothed glyphs may be hinted to other widths.
    int width = 0;
    for (const QFont &font : {drawnFont(), bitmapFont()}) {
        const QFontMetrics fm(font);
        // Ink may reach past the advance (the last glyph's overhang); two pixels spare.
        width = qMax(width, qMax(fm.horizontalAdvance(text), fm.boundingRect(text).right() + 1) + 2);
    }
    return width;
}

QImage COverplayOSDWidget::titlePicture() const
{
    // The whole box: the label fills it, and its own geometry waits for the layout after a
    // resize. The screen's resolution, so that a point size gives the glyphs the label shows.
    return TitleBitmap::draw(m_text, drawnFont(), size(), int(m_label->alignment()), logicalDpiX(), logicalDpiY());
}

void COverplayOSDWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 255));
}

QFont COverplayOSDWidget::labelFont() const
{
    return QFont(m_label->font().family());
}

void COverplayOSDWidget::setArea(int x, int y, int width, int height, const QString &text)
{
    applyLabelFont();
    m_areaWidth = width;
    m_areaHeight = height;
    m_minX = x;
    m_minY = y;
    m_maxX = width + x - this->width();
    m_maxY = height + y - this->height();
    m_text = text;
    m_label->setText(text);
    m_startGeometry = geometry();
    m_pressPos = m_startGeometry.topLeft();
}

void COverplayOSDWidget::mousePressEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        m_dragging = true;
        m_pressPos = event->globalPos();
        m_startGeometry = geometry();
    }
    event->accept();
}

void COverplayOSDWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        if (geometry().contains(event->globalPos()))
            setCursor(Qt::SizeAllCursor);
        return;
    }
    QPoint to = m_startGeometry.topLeft() + (event->globalPos() - m_pressPos);
    if (to.x() < m_minX)
        to.setX(m_minX);
    if (to.x() > m_maxX)
        to.setX(m_maxX);
    if (to.y() < m_minY)
        to.setY(m_minY);
    if (to.y() > m_maxY)
        to.setY(m_maxY);
    move(to);
    event->accept();
}

void COverplayOSDWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    m_startGeometry = geometry();
    m_pressPos = m_startGeometry.topLeft();
    event->accept();
}

void COverplayOSDWidget::enterEvent(QEvent *event)
{
    setCursor(Qt::SizeAllCursor);
    QWidget::enterEvent(event);
}

void COverplayOSDWidget::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}
