#include "fancymessagebox.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QPointer>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>
#include <QThread>
#include <QTimer>
#include <algorithm>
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

// The notice's letters as the box draws them: on its screen, in its own family.
QFont shownFont(const QWidget *box)
{
    return QFont(noticeFont().resolve(box->font()), box);
}

// Room between the letters and the box's edges, and between the box and the screen's edges.
constexpr int kPadding = 10;
constexpr int kScreenMargin = 10;

// How the text breaks into lines no wider than `width`: at blanks, and inside a word (a file's
// path) only where it is longer than a line.
QTextOption lineBreaks()
{
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The size the text's lines take on the box, broken to `width`.
QSize linesSize(const QWidget *box, const QString &text, int width)
{
    QTextLayout layout(text, shownFont(box), const_cast<QWidget *>(box));
    layout.setTextOption(lineBreaks());
    layout.beginLayout();
    qreal height = 0;
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSize(qCeil(widest), qCeil(height));
}

// The skin's colour of the entry ("#Text", "#CtrlBack"), or the fallback when it gives none.
QColor skinOr(const char *entry, const QColor &fallback)
{
    QColor c = fallback;
    parseSkinColor(skinVariables().value(QLatin1String(entry)), c);
    return c;
}
// A window the operator sees come up: not a menu, tip or splash, nor the notice itself.
bool isProgramWindow(const QWidget *w)
{
    if (!w->isWindow() || qobject_cast<const FancyMessageBox *>(w) || w->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

bool anyProgramWindowShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget *w) { return w->isVisible() && isProgramWindow(w); });
}

// Holds a notice until the first window of the program is shown, then shows it over that
// window once the window stands where it goes.
class FirstWindowWatch : public QObject
{
public:
    explicit FirstWindowWatch(QObject *parent) : QObject(parent) {}
    QString text;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && isProgramWindow(static_cast<QWidget *>(watched))) {
            QPointer<QWidget> window = static_cast<QWidget *>(watched);
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this, window] {
                FancyMessageBox::instance()->showOver(text, window);
                deleteLater();
            });
        }
        return false;
    }
};

QPointer<FirstWindowWatch> g_watch;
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
    // A notice is read, never typed into: it never takes the keyboard from the window the
    // operator types in, under any window manager.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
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

void FancyMessageBox::showOverFirstWindow(const QString &text)
{
    if (anyProgramWindowShown()) {
        showMessage(text);
        return;
    }
    if (!g_watch) {
        g_watch = new FirstWindowWatch(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(g_watch);
    }
    g_watch->text = text;
}

void FancyMessageBox::slot_message(const QString &text)
{
    showOver(text, QApplication::activeWindow());
}

void FancyMessageBox::showOver(const QString &text, QWidget *over)
{
    setText(text);
    // By the window the operator works in, else in the middle of the screen.
    QWidget *window = over && over->isVisible() ? over : QApplication::activeWindow();
    if (window == this)
        window = nullptr;
    const QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry().adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin)
                              : QRect();
    // One line as wide as the text; a text wider than the screen breaks into lines that fit it.
    const QFontMetrics fm(shownFont(this), this);
    QSize size(fm.horizontalAdvance(text) + 2 * kPadding, 50);
    if (room.isValid() && size.width() > room.width()) {
        const QSize lines = linesSize(this, text, room.width() - 2 * kPadding);
        size = QSize(room.width(), qMax(50, lines.height() + 2 * kPadding));
    }
    setFixedSize(size);
    QRect placed(QPoint(), size);
    placed.moveCenter(window ? window->frameGeometry().center() : room.center());
    // Whole on the window's screen, also where the window stands at its edge.
    if (room.isValid()) {
        placed.moveLeft(qBound(room.left(), placed.left(), qMax(room.left(), room.right() - placed.width() + 1)));
        placed.moveTop(qBound(room.top(), placed.top(), qMax(room.top(), room.bottom() - placed.height() + 1)));
    }
    move(placed.topLeft());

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
    p.setFont(shownFont(this));
    if (QFontMetrics(shownFont(this), this).horizontalAdvance(text()) + 2 * kPadding <= width())
        p.drawText(rect(), Qt::AlignCenter, text());
    else
        p.drawText(QRectF(rect().adjusted(kPadding, kPadding, -kPadding, -kPadding)), text(), lineBreaks());
}
