/*
 * One play window of the grid: a frame whose inner native frame supplies the window handle and
 * takes the render thread's drawing, with a masked message layer above it and an optional picture
 * painted in its place. inputFrame starts a COpenGLThread lazily, and the thread's fisheye-type
 * reports make onSetVRFishType build the VR button and strip and replay the operator's kept mount
 * and shape. Mouse input becomes PTZ direction commands, rectangle selection, or fisheye press,
 * drag, fling and wheel events, chosen by setOperateMode and the fish type. The shared side bar
 * follows the active surface.
 */
#include "qsubwidget.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <climits>
#include <cstdlib>

#include "cinitlanguage.h"
#include "clock.h"
#include "copenglthread.h"
#include "cvrtoolwidget.h"
#include "fancymessagebox.h"
#include "sidebar.h"
#include "skincolors.h"
#include "videotypes.h"

namespace {

// These are the boundaries of eight 45-degree sectors: tan of 22.5 degrees is about 0.414, and tan
// of 67.5 degrees is about 2.414.
const double kPi = 3.1415926;
const double kTanFlat = std::tan(kPi / 8);
const double kTanSteep = std::tan(3 * kPi / 8);

// 1 flat, 0 diagonal, -1 steep, for non-negative (a, b).
int slopeClass(int a, int b)
{
    // For example, (10, 3) is flat since 4.14 > 3, (10, 10) is diagonal, and (3, 10) is steep
    // since 10 > 7.24.
    if (kTanFlat * a > b)
        return 1;
    if (b > kTanSteep * a)
        return -1;
    return 0;
}

int pick(int cls, int flat, int diagonal, int steep)
{
    return cls > 0 ? flat : (cls == 0 ? diagonal : steep);
}

// Style of the surface's VR button, which it selects by object name; %1 is replaced by iconDir.
const char *const kVRStyle =
    "QToolButton#VRTool{border:0px;background: transparent;background-color:rgba(0,0,0,200);"
    "border-image:url(%1/Lumavik/VR_Tool_Normal.png)}"
    "QToolButton#VRTool:hover{border:0px;background: transparent;background-color:rgba(0,0,0,200);"
    "border-image:url(%1/Lumavik/VR_Tool_Select.png)}"
    "QToolButton#VRTool:press{border:0px;background: transparent;background-color:rgba(0,0,0,200);"
    "border-image:url(%1/Lumavik/VR_Tool_Select.png)}"
    "QToolButton#VRTool:checked{border:0px;background: transparent;background-color:rgba(0,0,0,200);"
    "border-image:url(%1/Lumavik/VR_Tool_Select.png);}";

// The surface's message, painted above the inner frame: whatever is drawn into the frame (the
// skin's background, a stream, the fisheye view) would cover text painted on the surface itself.
// The layer is a native window of its own, masked to the text, so a renderer that draws straight
// into the frame keeps drawing around it; presses and drops pass through to the frame.
class MessageLayer : public QWidget
{
public:
    explicit MessageLayer(QSubWidget *surface)
        : QWidget(surface)
        , m_surface(surface)
    {
        setObjectName(QStringLiteral("VideoMessageLayer"));
        // Input passes through both at the Qt widget level and, through the window flag below, at
        // the native window level.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setStyleSheet(QStringLiteral("background:transparent;"));
        // Forces a native window, so setMask clips a real window lying above the inner frame's
        // native surface.
        winId();
        if (QWindow *w = windowHandle())
            w->setFlag(Qt::WindowTransparentForInput);
    }

    // Draws the text once, at the layer's resolution, and masks the layer to its pixels.
    void refresh()
    {
        // expandedTo keeps the image non-null while the layer has zero size.
        m_text = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        // Dots per metre come from the widget's logical DPI, so point sizes drawn into the image
        // match the screen.
        m_text.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        m_text.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        m_text.fill(Qt::transparent);
        {
            QPainter painter(&m_text);
            painter.setFont(messageFont(m_surface->messageText(), size()));
            painter.setPen(QSubWidget::messageColor());
            painter.drawText(QRect(0, 0, width(), height()), Qt::AlignCenter | Qt::TextWordWrap,
                             m_surface->messageText());
        }
        QImage shape(m_text.size(), QImage::Format_MonoLSB);
        // Index 1 (black) marks the set mask bits; QBitmap::fromImage keeps those pixels visible.
        shape.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // outside, text
        shape.fill(0);
        // Every pixel with any alpha, antialiased edges included, becomes part of the mask.
        for (int y = 0; y < m_text.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(m_text.constScanLine(y));
            for (int x = 0; x < m_text.width(); ++x)
                if (qAlpha(line[x]))
                    shape.setPixel(x, y, 1);
        }
        setMask(QBitmap::fromImage(shape));
        update();
    }

    // Below this a message stays at this size and may be cut rather than become unreadable.
    static constexpr int kSmallestPoints = 7;

    // The message's font: 12 point and bold, smaller where a small window cannot hold the text
    // wrapped at its spaces.
    QFont messageFont(const QString &text, const QSize &room) const
    {
        QFont f = font();
        f.setWeight(63);
        // For example, if the text needs 150 px at 12 points in a 120 px room, 11, 10 and smaller
        // sizes are tried until one fits; 7 points is returned whether or not it fits.
        for (int points = 12;; --points) {
            f.setPointSize(points);
            const QRect need = QFontMetrics(f, this)
                                   .boundingRect(QRect(QPoint(), room), Qt::AlignCenter | Qt::TextWordWrap, text);
            if (points <= kSmallestPoints || (need.width() <= room.width() && need.height() <= room.height()))
                return f;
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_text);
    }

    // The layer takes its window's size: a message is laid out again for the new size, also
    // when the size changed while the grid had the window hidden (a new split count).
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        // An empty message keeps the layer hidden, so there is nothing to refresh.
        if (!m_surface->messageText().isEmpty())
            refresh();
    }

private:
    QSubWidget *m_surface;
    QImage m_text;
};

} // namespace

int QSubWidget::directionOf(int dx, int dy)
{
    // The direction codes match directionCursor's table: 1 up, 2 down, 3 left, 4 right, 5 left-up,
    // 6 left-down, 7 right-up, 8 right-down, with screen y growing downward. For example, (-20,
    // -5) is flat, so it gives 3, left.
    if (dx > 0 && dy > 0)
        return pick(slopeClass(dx, dy), 4, 8, 2);
    if (dx < 0 && dy > 0)
        return pick(slopeClass(-dx, dy), 3, 6, 2);
    if (dx < 0 && dy < 0)
        return pick(slopeClass(-dx, -dy), 3, 5, 1);
    if (dx > 0 && dy < 0)
        return pick(slopeClass(dx, -dy), 4, 7, 1);
    if (dx == 0 && dy > 0)
        return 2;
    if (dx == 0 && dy < 0)
        return 1;
    if (dy == 0 && dx > 0)
        return 4;
    // A pointer straight left along the axis, dx < 0 with dy == 0, lands here.
    return 3;
}

QString QSubWidget::directionCursor(int direction)
{
    static const char *const names[] = {
        ":/resources/images/ptzcenter.png",   ":/resources/images/ptzup.png",
        ":/resources/images/ptzdown.png",     ":/resources/images/ptzleft.png",
        ":/resources/images/ptzright.png",    ":/resources/images/ptzleftup.png",
        ":/resources/images/ptzleftdown.png", ":/resources/images/ptzrightup.png",
        ":/resources/images/ptzrightdown.png"};
    // Direction 0 has the centre image; a value outside 0..8 gives an empty path, which
    // setDirectionCursor turns into the arrow cursor.
    if (direction < 0 || direction > 8)
        return QString();
    return QString::fromLatin1(names[direction]);
}

QSubWidget::QSubWidget(QWidget *parent, int windowNumber)
    : QFrame(parent)
    , m_wndNo(windowNumber)
{
    videoshared::initResources();
    // Only the surface that creates the shared side bar filters that bar's events.
    if (!SideBar::instance())
        SideBar::create()->installEventFilter(this);
    m_inner = new QFrame(this);
    m_inner->setObjectName(QStringLiteral("VideoInnerFrame"));
    m_inner->setMouseTracking(true);
    m_inner->installEventFilter(this);
    // The inner frame's native handle is both the handle this window is known by and the target
    // the render thread draws into.
    m_hWnd = quintptr(m_inner->winId());
    m_messageLayer = new MessageLayer(this);
    m_messageLayer->hide();
    setCursor(Qt::PointingHandCursor);
    // Connects only when the parent has this slot, so no connect to a missing slot is attempted.
    if (parent && parent->metaObject()->indexOfSlot("slot_dbVideoWidget()") >= 0)
        connect(this, SIGNAL(DoubleClickVideoWidget()), parent, SLOT(slot_dbVideoWidget()));
    connect(&m_hideTimer, SIGNAL(timeout()), this, SLOT(onTimeOut()));
    // closeEvent emits floatingRevert, and this connection docks the window back through
    // setFloating.
    connect(this, SIGNAL(floatingRevert(bool)), this, SLOT(setFloating(bool)));
}

QSubWidget::~QSubWidget()
{
    // The render thread is released first, while the inner frame it draws into still exists.
    releaseRenderThread();
    delete m_picture;
    if (SideBar *bar = SideBar::instance()) {
        bar->removeEventFilter(this);
        // The shared bar is detached when it stands on this window or on its parent.
        if (bar->anchor() == this || bar->anchor() == parentWidget())
            bar->attachTo(nullptr);
    }
}

int QSubWidget::heightForWidth(int w) const
{
    // Keeps a 4:3 ratio; for example, a width of 320 gives 240.
    return int(w / 4.0 * 3);
}

void QSubWidget::setOperateMode(int mode)
{
    // Mode 1 is PTZ, mode 0 is neither, and any other value is the rectangle mode.
    const bool rect = mode != 0 && mode != 1;
    // A rectangle still being dragged ends with its mode: the drawn one goes, nothing zooms.
    if (m_rectMode && !rect && m_rectTimer) {
        killTimer(m_rectTimer);
        m_rectTimer = 0;
        m_startPoint = QPoint(0, 0);
        m_endPoint = QPoint(0, 0);
        m_rectMoved = false;
        m_rectDrawn = false;
        emit sig_RectanglePoint(wndHandle(), QPoint(0, 0), QPoint(0, 0));
    }
    m_ptzMode = mode == 1;
    m_rectMode = rect;
}

void QSubWidget::resetWnd()
{
    // Returns to mode 0, which ends any rectangle being dragged, and clears the message.
    setOperateMode(0);
    m_message.clear();
    showMessageLayer();
    update();
}

void QSubWidget::setMessageText(const QString &text)
{
    m_message = text;
    showMessageLayer();
    update();
}

// The message shows unless an open picture covers the surface.
QColor QSubWidget::messageColor()
{
    // The skin's $mark colour, or red when the skin defines none.
    return skinVariableColor(QStringLiteral("$mark"), QColor(255, 10, 10));
}

void QSubWidget::showMessageLayer()
{
    // The text is laid out again before the layer is raised, so it appears at the layer's current
    // size.
    const bool shown = !m_message.isEmpty() && !(m_picture && !m_picture->isNull());
    if (shown) {
        static_cast<MessageLayer *>(m_messageLayer)->refresh();
        m_messageLayer->raise();
    }
    m_messageLayer->setVisible(shown);
}

int QSubWidget::openPicture(const QString &path)
{
    // Return codes: -2 for an empty path, -3 for a file that does not load, -1 when the image
    // cannot be allocated, and 0 when the picture is shown.
    if (path.isEmpty())
        return -2;
    // Read first: a file that does not load leaves the video, or the picture shown, as it was.
    QImage loaded;
    if (!loaded.load(path))
        return -3;
    if (!m_picture) {
        m_picture = new (std::nothrow) QImage;
        if (!m_picture)
            return -1;
        // This happens only on the first picture: hiding the inner native frame lets the picture
        // painted on the surface show. A later picture just replaces the image.
        m_inner->hide();
    }
    *m_picture = loaded;
    showMessageLayer();
    update();
    return 0;
}

void QSubWidget::closePicture()
{
    if (m_picture) {
        delete m_picture;
        m_picture = nullptr;
    }
    // The inner frame is shown even when no picture was open.
    m_inner->show();
    showMessageLayer();
    update();
}

COpenGLThread *QSubWidget::renderThreadOrCreate()
{
    if (m_thread)
        return m_thread;
    COpenGLThread *thread = new COpenGLThread(m_wndNo, m_hWnd, nullptr);
    m_thread = thread;
    // Reports come queued from the render thread: one that arrives after its thread has gone
    // (the window closed meanwhile) tells nothing about the window now.
    connect(thread, &COpenGLThread::setVRFishType, this, [this, thread](int nType, int mount, int shape) {
        if (thread == m_thread)
            onSetVRFishType(nType, mount, shape);
    });
    connect(thread, &COpenGLThread::vrChoiceRefused, this, [this, thread](int code, int mount, int shape) {
        if (thread == m_thread)
            onVRChoiceRefused(code, mount, shape);
    });
    // These are direct connections, so the thread's slots run at once in the thread that emits,
    // here the GUI thread.
    connect(this, SIGNAL(sig_setVRMountAndShapeType(int,int)), m_thread,
            SLOT(onSetVRMountAndShapeType(int,int)), Qt::DirectConnection);
    connect(this, SIGNAL(sig_vrMouseEventType(int,int,int,int)), m_thread,
            SLOT(onVRMouseEventType(int,int,int,int)), Qt::DirectConnection);
    m_thread->Reset();
    return nullptr;
}

void QSubWidget::releaseRenderThread()
{
    if (!m_thread)
        return;
    // Both directions are disconnected before the delete, so no later signal of either side is
    // delivered to the other.
    disconnect(m_thread, nullptr, this, nullptr);
    disconnect(this, nullptr, m_thread, nullptr);
    delete m_thread;
    m_thread = nullptr;
}

bool QSubWidget::inputFrame(const char *data, int width, int height)
{
    // The facade delivers the whole planar frame: the chroma planes of an odd side are rounded up.
    if (width <= 0 || height <= 0)
        return true;
    // For example, 5 x 3 gives 15 luma bytes plus 2 * 3 * 2 = 12 chroma bytes, 27 in all. The sum
    // is computed in 64 bits, so large sides cannot overflow it.
    const qint64 bytes = qint64(width) * height + 2 * (qint64(width + 1) / 2) * ((height + 1) / 2);
    // A frame of more than INT_MAX bytes is dropped; true is returned either way.
    if (bytes > INT_MAX)
        return true;
    if (COpenGLThread *t = renderThreadOrCreate())
        t->inputFrame(m_wndNo, reinterpret_cast<const unsigned char *>(data), int(bytes), width, height);
    return true;
}

void QSubWidget::inputInfoFrame(int type, const char *buffer, int size)
{
    if (COpenGLThread *t = renderThreadOrCreate())
        t->inputInfoFrame(m_wndNo, 0, type, buffer, size);
}

void QSubWidget::removeVRTools()
{
    if (m_vrButton) {
        m_vrButton->hide();
        delete m_vrButton;
        m_vrButton = nullptr;
    }
    if (m_vrTools) {
        m_vrTools->hide();
        delete m_vrTools;
        m_vrTools = nullptr;
    }
}

void QSubWidget::closeVRView(const QString &keptFor)
{
    // The kept choice survives only when keptFor names the channel the window plays now; an empty
    // or different keptFor drops it.
    if (keptFor.isEmpty() || keptFor != m_vrChannel)
        m_vrChosen = false;
    // The thread goes also before its renderer has told the fisheye type (or when none could be
    // made): it would run on for a window that plays nothing.
    releaseRenderThread();
    // Without a fish type there are no tools to remove.
    if (m_fishType <= 0)
        return;
    removeVRTools();
    m_fishType = 0;
    update();
    m_inner->update();
}

void QSubWidget::onVRChoiceRefused(int code, int mount, int shape)
{
    // The strip and the choice kept for a reopen show what the renderer shows.
    if (m_vrTools)
        m_vrTools->setMountAndShape(mount, shape);
    // Updated only while a choice is kept, so a reopen replays what the renderer accepted.
    if (m_vrChosen) {
        m_vrMount = mount;
        m_vrShape = shape;
    }
    FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Tip.Fisheye shape not set: %1")).arg(code));
}

void QSubWidget::setVRChannel(const QString &channelId)
{
    // A different channel drops the kept choice; the same id keeps it.
    if (channelId != m_vrChannel)
        m_vrChosen = false;
    m_vrChannel = channelId;
}

void QSubWidget::applyVRChoice(int nType, int *mount, int *shape)
{
    // Only the first report of a renderer: later ones already tell the renderer's own choice.
    // A lens of another kind (or none) has shapes of its own.
    if (nType != m_vrLensType)
        m_vrChosen = false;
    // Applies only when a choice is kept and the reported type differs from m_fishType, which
    // closeVRView resets to 0. For example, the operator picked mount 1, shape 5 on lens type 2.
    // After a reopen the renderer reports type 2 with its defaults while m_fishType is 0, so mount
    // and shape become 1 and 5 and are sent to the renderer.
    if (!m_vrChosen || nType == m_fishType)
        return;
    *mount = m_vrMount;
    *shape = m_vrShape;
    emit sig_setVRMountAndShapeType(m_vrMount, m_vrShape);
}

void QSubWidget::onSetVRFishType(int nType, int mount, int shape)
{
    applyVRChoice(nType, &mount, &shape);
    // Type 0 means the stream has no fisheye, so the tools go and the type resets.
    if (nType == 0) {
        removeVRTools();
        m_fishType = 0;
        return;
    }
    if (!m_vrButton && nType != m_fishType) {
        m_vrButton = new QToolButton(this);
        m_vrButton->setFixedSize(20, 20);
        m_vrButton->setFocusPolicy(Qt::TabFocus);
        m_vrButton->setToolTip(CInitLanguage::instance()->translate(QStringLiteral("VR Tools")));
        m_vrButton->setAutoFillBackground(true);
        m_vrButton->setObjectName(QStringLiteral("VRTool"));
        m_vrButton->setCheckable(true);
        m_vrButton->setChecked(false);
        // The sheet is set on the surface and reaches the button through its VRTool object name.
        setStyleSheet(QString::fromLatin1(kVRStyle).arg(CVRToolWidget::iconDir()));
        placeVRTools(true, false);
        m_vrButton->show();
        connect(m_vrButton, SIGNAL(clicked(bool)), this, SLOT(onBtnVRTool(bool)));
    }
    if (!m_vrTools && nType != m_fishType) {
        m_vrTools = new CVRToolWidget(nType, mount, shape, this);
        // Forwarded to the surface's own signal, which renderThreadOrCreate connects directly to
        // the thread.
        connect(m_vrTools, SIGNAL(sig_setVRMountAndShapeType(int,int)), this,
                SIGNAL(sig_setVRMountAndShapeType(int,int)));
        // Records the operator's choice and the lens it was made on, so applyVRChoice can replay
        // it after a reopen.
        connect(m_vrTools, &CVRToolWidget::sig_setVRMountAndShapeType, this, [this](int chosenMount, int chosenShape) {
            m_vrChosen = true;
            m_vrLensType = m_fishType;
            m_vrMount = chosenMount;
            m_vrShape = chosenShape;
        });
        layoutVRTools();
        placeVRTools(true, true);
        // The strip is built hidden; the VR button's toggle shows it.
        m_vrTools->hide();
    } else if (m_vrTools) {
        // An existing strip only rechecks its buttons to the reported pair.
        m_vrTools->setMountAndShape(mount, shape);
    }
    // The type is stored last, because applyVRChoice and the checks above compare against the
    // previous type.
    m_fishType = nType;
}

void QSubWidget::onBtnVRTool(bool checked)
{
    if (!m_vrTools)
        return;
    if (checked) {
        // The strip is placed again before it shows, since the window may have moved or been
        // resized meanwhile.
        placeVRTools(false, true);
        m_vrTools->show();
    } else {
        m_vrTools->hide();
    }
}

void QSubWidget::layoutVRTools()
{
    if (!m_vrButton || !m_vrTools)
        return;
    // Below 240 px of inner width, the buttons shrink from 20 px to 10 px.
    const bool small = m_inner->width() < 240;
    m_vrButton->setFixedSize(small ? QSize(10, 10) : QSize(20, 20));
    m_vrTools->setSmallButtons(small);
    const int kind = m_vrTools->layoutKind();
    // Kind 1 has two rows of buttons and kind 2 has one, so the height is two or one button tall.
    if (kind == 1)
        m_vrTools->setFixedHeight(small ? 20 : 40);
    else if (kind == 2)
        m_vrTools->setFixedHeight(small ? 10 : 20);
    // Hiding and showing again makes a visible strip take its new size.
    if (!m_vrTools->isHidden()) {
        m_vrTools->hide();
        m_vrTools->show();
    }
}

void QSubWidget::placeVRTools(bool button, bool strip)
{
    // Button and strip are children of the surface, so they are placed in its own coordinates.
    const QRect F = m_inner->geometry();
    if (button && m_vrButton) {
        m_vrButton->hide();
        // The button goes to the inner frame's bottom-left corner.
        m_vrButton->move(F.x(), F.y() + F.height() - m_vrButton->height());
        m_vrButton->show();
    }
    if (strip && m_vrTools && m_vrButton) {
        const QRect B = m_vrButton->geometry();
        // The strip goes to the button's right, with their bottoms aligned.
        m_vrTools->move(B.x() + B.width(), B.y() + B.height() - m_vrTools->height());
        m_vrTools->update();
    }
}

void QSubWidget::setFloating(bool floating)
{
    if (floating) {
        // The global position is read before the flags change, so the floating window opens where
        // the surface was.
        const QPoint topLeft = mapToGlobal(QPoint(0, 0));
        setWindowFlags(Qt::Window);
        move(topLeft);
        showNormal();
        m_floating = true;
        emit floatingChanged(true);
    } else {
        // Clearing the flags makes the surface a child widget again.
        setWindowFlags(Qt::WindowFlags());
        show();
        m_floating = false;
        emit floatingChanged(false);
    }
}

void QSubWidget::setActive(bool bActive, bool bShow)
{
    m_active = bActive;
    SideBar *bar = SideBar::instance();
    if (bar && !m_active && bar->anchor() == this)
        bar->setShowing(false); // the bar stands on the active window only
    if (!m_active || !m_sideBarEnabled || !bar)
        return;
    bar->attachTo(this);
    // The bar is attached collapsed. With bShow it is shown and the 2 s timer started, after which
    // onTimeOut hides it.
    bar->setCollapsed(true, false);
    if (bShow) {
        bar->setShowing(true);
        bar->updatePosition();
        m_hideTimer.start(2000);
    } else {
        bar->setShowing(false);
    }
}

void QSubWidget::onTimeOut()
{
    // A press in progress, or a window that is no longer active, keeps the bar.
    if (m_pressed || !m_active)
        return;
    qCDebug(lcVideo) << "fancyHide";
    m_hideTimer.stop();
    SideBar *bar = SideBar::instance();
    if (bar && bar->isShowing())
        bar->setShowing(false);
}

bool QSubWidget::event(QEvent *e)
{
    if (m_active && m_sideBarEnabled) {
        if (SideBar *bar = SideBar::instance()) {
            if (e->type() == QEvent::Enter) {
                // Entering the active surface brings the bar back onto it; leaving hides the bar.
                bar->attachTo(this);
                bar->updatePosition();
            } else if (e->type() == QEvent::Leave) {
                bar->setShowing(false);
            }
        }
    }
    return QFrame::event(e);
}

bool QSubWidget::eventFilter(QObject *watched, QEvent *e)
{
    SideBar *bar = SideBar::instance();
    if (m_active && m_sideBarEnabled && bar) {
        if (watched == bar) {
            // The pointer resting on the bar stops the hide timer.
            if (e->type() == QEvent::Enter)
                m_hideTimer.stop();
        } else if (watched == m_inner && e->type() == QEvent::MouseMove) {
            auto *me = static_cast<QMouseEvent *>(e);
            bar->setShowing(true);
            // Within the bar's width of the right edge the bar expands. Elsewhere it collapses and
            // the 2 s hide timer restarts.
            if (me->x() > width() - bar->width()) {
                bar->setCollapsed(false, false);
            } else {
                bar->setCollapsed(true, true);
                m_hideTimer.start(2000);
            }
        }
    }
    return QFrame::eventFilter(watched, e);
}

void QSubWidget::timerEvent(QTimerEvent *e)
{
    // Every 10 ms while a rectangle is dragged, the current rectangle is sent for drawing;
    // m_rectDrawn tells the release to clear it.
    if (e->timerId() == m_rectTimer && m_pressed && m_rectMoved) {
        m_rectDrawn = true;
        emit sig_RectanglePoint(wndHandle(), m_startPoint, m_endPoint);
    }
    QFrame::timerEvent(e);
}

bool QSubWidget::insideInner(const QPoint &p) const
{
    // Edges are excluded: x must lie strictly between 0 and the width, and y likewise.
    return p.x() > 0 && p.x() < m_inner->width() && p.y() > 0 && p.y() < m_inner->height();
}

void QSubWidget::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        emit action(this);
        if (m_ptzMode) {
            m_startDirection = m_curDirection;
            // Type 0 starts a move in the pointed direction. The release, or leaving the window,
            // sends 1 to stop the same direction.
            emit sig_sendPtzCommand(m_curDirection, 0);
        } else if (m_rectMode) {
            m_startPoint = e->pos();
            m_endPoint = QPoint(0, 0);
            m_rectMoved = false;
            if (m_rectTimer)
                killTimer(m_rectTimer);
            // A new 10 ms redraw timer for this drag replaces any timer left over.
            m_rectTimer = startTimer(10);
        }
        if (m_fishType > 0) {
            // This is the default start point for the fling offset when the press falls outside
            // the inner frame.
            m_startPoint = e->pos();
            const QPoint p = e->pos() - m_inner->geometry().topLeft();
            if (insideInner(p)) {
                m_pressTick = platform::clock()->tickMs();
                m_startPoint = p;
                // VR event 0 is the press, given in inner-frame coordinates.
                emit sig_vrMouseEventType(0, p.x(), p.y(), 0);
            }
        }
    } else if (e->button() == Qt::RightButton) {
        emit sig_rightBtnClick();
    }
    QFrame::mousePressEvent(e);
}

void QSubWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = false;
        if (m_rectTimer) {
            killTimer(m_rectTimer);
            m_rectTimer = 0;
        }
        if (m_ptzMode) {
            emit sig_sendPtzCommand(m_startDirection, 1);
            m_startDirection = 0;
        }
        if (m_rectMode) {
            // A drag to the surface's edge or corner (the end point held at 0) is a rectangle;
            // one under 5 px both ways is dropped. Either way the drawn rectangle goes.
            const bool selected = m_rectMoved
                && (std::abs(m_startPoint.x() - m_endPoint.x()) >= 5 || std::abs(m_startPoint.y() - m_endPoint.y()) >= 5);
            const QPoint start = m_startPoint, end = m_endPoint;
            const bool drawn = m_rectDrawn;
            m_startPoint = QPoint(0, 0);
            m_endPoint = QPoint(0, 0);
            m_rectMoved = false;
            m_rectDrawn = false;
            if (selected)
                emit sig_selectRegion(wndHandle(), start, end, width(), height());
            if (selected || drawn)
                emit sig_RectanglePoint(wndHandle(), QPoint(0, 0), QPoint(0, 0));
        }
        if (m_fishType > 0) {
            const QPoint p = e->pos() - m_inner->geometry().topLeft();
            if (insideInner(p)) {
                const qint64 ms = msSincePress();
                // VR event 3 is a fling by the drag's offset with its duration; event 1, the
                // release, follows it.
                emit sig_vrMouseEventType(3, p.x() - m_startPoint.x(), p.y() - m_startPoint.y(), int(ms));
                emit sig_vrMouseEventType(1, p.x(), p.y(), 0);
            }
        }
    }
    QFrame::mouseReleaseEvent(e);
}

qint64 QSubWidget::msSincePress() const
{
    // A tick of -1 (no press recorded) gives 0; otherwise the span is clamped to 0..INT_MAX so it
    // fits the int that is sent.
    return m_pressTick < 0 ? 0 : qBound<qint64>(0, platform::clock()->tickMs() - m_pressTick, INT_MAX);
}

void QSubWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    qCDebug(lcVideo) << "QSubWidget::mouseDoubleClickEvent()";
    if (e->button() == Qt::LeftButton)
        emit DoubleClickVideoWidget();
    QFrame::mouseDoubleClickEvent(e);
}

void QSubWidget::setDirectionCursor(int direction)
{
    const QString path = directionCursor(direction);
    if (path.isEmpty()) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    // The cache is shared by all surfaces, so each cursor image is loaded once.
    static QHash<int, QCursor> cache;
    auto it = cache.find(direction);
    if (it == cache.end())
        it = cache.insert(direction, QCursor(QPixmap(path)));
    setCursor(*it);
}

void QSubWidget::mouseMoveEvent(QMouseEvent *e)
{
    const int x = e->x();
    const int y = e->y();
    if (m_ptzMode) {
        // Outside the surface, measured as twice the half sizes, the move stops and the cursor
        // resets.
        if (x < 0 || y < 0 || x > 2 * m_halfWidth || y > 2 * m_halfHeight) {
            setCursor(Qt::ArrowCursor);
            emit sig_sendPtzCommand(m_startDirection, 1);
            m_startDirection = 0;
            m_curDirection = 0;
            QFrame::mouseMoveEvent(e);
            return;
        }
        const int dx = x - m_halfWidth;
        const int dy = y - m_halfHeight;
        // The dead zone is one fifth of each half size. For example, 400 x 300 gives halves of 200
        // and 150 and dead zones of 40 and 30; at (260, 150) dx is 60, so the direction is 4,
        // right.
        const int dir = (std::abs(dx) > m_deadX || std::abs(dy) > m_deadY) ? directionOf(dx, dy) : 0;
        setDirectionCursor(dir);
        m_curDirection = dir;
        // While pressed, a change of direction stops the old move and starts the new one; the same
        // non-zero direction sends nothing.
        if (!(m_curDirection == m_startDirection && m_curDirection != 0) && m_pressed) {
            if (m_startDirection > 0) {
                emit sig_sendPtzCommand(m_startDirection, 1);
                m_startDirection = m_curDirection;
            }
            if (m_curDirection > 0) {
                emit sig_sendPtzCommand(m_curDirection, 0);
                m_startDirection = m_curDirection;
            }
        }
    } else if (m_pressed && m_rectMode) {
        // The end point is clamped to the surface, so a drag past an edge stops on that edge.
        m_endPoint = QPoint(qBound(0, x, 2 * m_halfWidth), qBound(0, y, 2 * m_halfHeight));
        m_rectMoved = true;
        QFrame::mouseMoveEvent(e);
        return;
    }
    if (m_fishType > 0 && m_pressed && !m_ptzMode && !m_rectMode) {
        const QPoint p = e->pos() - m_inner->geometry().topLeft();
        if (insideInner(p)) {
            // VR event 2 is a drag step inside the inner frame.
            emit sig_vrMouseEventType(2, p.x(), p.y(), 0);
        } else {
            // The fling of a drag that leaves the window carries the time since the press.
            const qint64 ms = msSincePress();
            emit sig_vrMouseEventType(3, p.x() - m_startPoint.x(), p.y() - m_startPoint.y(), int(ms));
        }
    }
    QFrame::mouseMoveEvent(e);
}

void QSubWidget::wheelEvent(QWheelEvent *e)
{
    if (m_fishType > 0) {
        const QPoint p = e->position().toPoint() - m_inner->geometry().topLeft();
        // VR event 4 carries the vertical wheel delta, commonly 120 per notch.
        if (insideInner(p))
            emit sig_vrMouseEventType(4, p.x(), p.y(), e->angleDelta().y());
    }
    // The event is always accepted, so the wheel never reaches the parent.
    e->accept();
}

void QSubWidget::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    QPainter painter(this);
    if (m_picture && !m_picture->isNull()) {
        // The picture is stretched to a 2 px inset, ignoring its aspect ratio.
        const QRect r = rect().adjusted(2, 2, -2, -2);
        painter.drawImage(QPoint(2, 2),
                          m_picture->scaled(r.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
}

void QSubWidget::moveEvent(QMoveEvent *e)
{
    QFrame::moveEvent(e);
    if (m_active && m_sideBarEnabled)
        if (SideBar *bar = SideBar::instance())
            bar->updatePosition();
}

void QSubWidget::resizeEvent(QResizeEvent *e)
{
    // The centre and dead zones used for PTZ directions follow the new size.
    m_halfWidth = e->size().width() / 2;
    m_halfHeight = e->size().height() / 2;
    m_deadX = m_halfWidth / 5;
    m_deadY = m_halfHeight / 5;
    // The inner frame and the message layer both cover the whole surface.
    m_inner->setGeometry(QRect(QPoint(0, 0), e->size()));
    m_messageLayer->setGeometry(QRect(QPoint(0, 0), e->size()));
    QFrame::resizeEvent(e);
    if (m_active && m_sideBarEnabled) {
        if (SideBar *bar = SideBar::instance()) {
            bar->attachTo(this);
            bar->updatePosition();
        }
    }
    // The VR button and strip follow the new inner frame.
    placeVRTools(true, true);
}

void QSubWidget::closeEvent(QCloseEvent *e)
{
    // Closing a floating window does not close it; the window is docked back instead.
    e->ignore();
    m_floating = false;
    emit floatingRevert(false);
}
