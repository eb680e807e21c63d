#include "fancymessagebox.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QThread>
#include <atomic>

#include "skincolors.h"

namespace {
std::atomic<FancyMessageBox *> g_box{nullptr};

QFont noticeFont()
{
    QFont f;
    f.setBold(true);
    f.setPointSize(10);
    return f;
}

// The skin's colour of the entry ("#Text", "#CtrlBack"), or the fallback when it gives none.
QColor skinOr(const char *entry, const QColor &fallback)
{
    QColor c = fallback;
    parseSkinColor(skinVariables().value(QLatin1String(entry)), c);
    return c;
}
} // namespace

FancyMessageBox::FancyMessageBox(QWidget *parent) : QLabel(parent)
{
    setup();
}

FancyMessageBox::FancyMessageBox(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setup();
}

void FancyMessageBox::setup()
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(50);

    m_effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(m_effect);

    // Fade in for 1200 ms, stay until 2700 ms, fade out until 3000 ms, then hide.
    m_animation = new QPropertyAnimation(this, "opacity", this);
    m_animation->setDuration(3000);
    m_animation->setStartValue(0.0);
    m_animation->setKeyValueAt(0.4, 1.0);
    m_animation->setKeyValueAt(0.9, 1.0);
    m_animation->setEndValue(0.0);
    connect(m_animation, &QPropertyAnimation::finished, this, &QWidget::hide);
    connect(this, &FancyMessageBox::signal_message, this, &FancyMessageBox::slot_message);
}

FancyMessageBox *FancyMessageBox::instance()
{
    FancyMessageBox *box = g_box.load();
    if (!box) {
        box = new FancyMessageBox;
        g_box.store(box);
    }
    return box;
}

void FancyMessageBox::release()
{
    delete g_box.exchange(nullptr);
}

void FancyMessageBox::showMessage(const QString &text)
{
    FancyMessageBox *box = g_box.load();
    if (!box && QCoreApplication::instance()
        && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // A widget can only be made on the GUI thread: the first notice from a worker is
        // handed over, and the box is made there.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [text] { showMessage(text); },
                                  Qt::QueuedConnection);
        return;
    }
    if (!box)
        box = instance();
    if (QThread::currentThread() != box->thread()) {
        emit box->signal_message(text); // queued to the box's thread
        return;
    }
    box->slot_message(text);
}

void FancyMessageBox::slot_message(const QString &text)
{
    setText(text);
    const QFontMetrics fm(noticeFont());
    resize(fm.horizontalAdvance(text) + 20, 50);
    // By the window the operator works in, else in the middle of the screen.
    QWidget *window = QApplication::activeWindow();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = window && window != this ? window->frameGeometry()
                                                : screen ? screen->availableGeometry() : QRect();
    if (area.isValid())
        move(area.center() - rect().center());

    if (m_animation->state() == QAbstractAnimation::Running)
        m_animation->stop();
    show();
    setOpacity(0.0);
    m_animation->start(QAbstractAnimation::KeepWhenStopped);
}

qreal FancyMessageBox::opacity() const
{
    return m_effect->opacity();
}

void FancyMessageBox::setOpacity(qreal value)
{
    m_effect->setOpacity(value);
}

void FancyMessageBox::paintEvent(QPaintEvent *)
{
    // The skin's text on its control background, as its buttons are; light on dark without one.
    const QColor back = skinOr("#CtrlBack", QColor(64, 64, 64));
    const QColor ink = skinOr("#Text", QColor(240, 240, 240));
    QColor border = ink;
    border.setAlpha(96);
    QPainter p(this);
    p.fillRect(rect(), back);
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(ink);
    p.setFont(noticeFont());
    p.drawText(rect(), Qt::AlignCenter, text());
}
