/*
 * Builds one grid cell: a 25 px title bar over a QSubWidget that receives the frames, information
 * frames and mouse input. The cell relays the surface's signals to the owning CVideoWnd, tagged
 * with its window handle. Title, button and reset requests go out as the cell's own signals to its
 * own slots, and with Qt's default connection a call from another thread arrives on the widget's
 * thread. CMonitorWidget adds audio, stop, record and snapshot buttons to the title bar.
 * CPlaybackWidget hides the title bar, turns the side bar off and drops position and speed
 * messages.
 */
#include "cvideowidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QToolButton>
#include <QVBoxLayout>

#include "qsubwidget.h"

CVideoWidget::CVideoWidget(QWidget *parent, int windowNumber)
    : QFrame(parent)
    , m_wndNo(windowNumber)
{
    setObjectName(QStringLiteral("CVideoWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_outer = new QVBoxLayout(this);
    // A 1 px gap between the title bar and the surface.
    m_outer->setSpacing(1);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_titleBar = new QWidget(this);
    m_titleBar->setFixedHeight(25);
    m_titleBar->setStyleSheet(QStringLiteral(
        "QWidget{border: 0px outset gray;border-bottom: 1px outset gray;border-top-left-radius:6px;"
        "border-top-right-radius:6px;background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
        "stop:0 rgba(249, 249, 249, 255),stop:1 rgba(221, 218, 217, 255));}"));
    m_titleLayout = new QHBoxLayout(m_titleBar);
    m_titleLayout->setSpacing(16);
    m_titleLayout->setContentsMargins(6, 0, 6, 0);
    m_title = new QLabel(m_titleBar);
    m_title->setStyleSheet(QStringLiteral("QLabel{color:#333333}"));
    m_titleLayout->addWidget(m_title);
    m_titleLayout->addStretch(1);
    m_outer->addWidget(m_titleBar);

    m_surfaceLayout = new QVBoxLayout;
    // The 1 px margin keeps the surface clear of the outer ring where paintEvent draws the active
    // frame.
    m_surfaceLayout->setContentsMargins(1, 1, 1, 1);
    m_surface = new QSubWidget(this, windowNumber);
    m_surfaceLayout->addWidget(m_surface);
    m_outer->addLayout(m_surfaceLayout);

    m_active = false;
    // The surface's handle identifies the cell in every signal sent to the grid.
    m_hWnd = m_surface->wndHandle();

    connect(m_surface, SIGNAL(action(QSubWidget*)), this, SLOT(slot_onMousePress(QSubWidget*)));
    connect(m_surface, SIGNAL(sig_sendPtzCommand(int,int)), this, SLOT(slot_sendPtzCommand(int,int)));
    connect(m_surface, SIGNAL(sig_rightBtnClick()), this, SLOT(slot_OnMouseRightClick()));
    connect(m_surface, SIGNAL(floatingChanged(bool)), this, SLOT(slot_OnFloatingChanged(bool)));
    // These three signals run the cell's own slots, so a setter called on any thread changes the
    // widgets on their own thread.
    connect(this, SIGNAL(sig_setBtnCheck(Btn_type_EX,bool)), this, SLOT(slot_setBtnCheck(Btn_type_EX,bool)));
    connect(this, SIGNAL(sig_resetWnd()), this, SLOT(slot_resetWnd()));
    connect(this, SIGNAL(sig_wndMesInfo(WndMessage_type,int,QString)), this,
            SLOT(slot_wndMesInfo(WndMessage_type,int,QString)));
    // The relays to the owning grid; a window made without one relays nothing.
    if (parent && parent->inherits("CVideoWnd")) {
        // The surface's rectangle and region signals go straight to the grid's signals and do not
        // pass through this cell.
        connect(m_surface, SIGNAL(sig_RectanglePoint(void*,QPoint,QPoint)), parent,
                SIGNAL(sig_RectanglePoint(void*,QPoint,QPoint)));
        connect(m_surface, SIGNAL(sig_selectRegion(void*,QPoint,QPoint,int,int)), parent,
                SIGNAL(sig_SelectRegion(void*,QPoint,QPoint,int,int)));
        connect(this, SIGNAL(sig_activWnd(void*)), parent, SLOT(slot_setActiveWnd(void*)));
        connect(this, SIGNAL(sig_OnBtnClick(void*,Btn_type_EX)), parent,
                SLOT(slot_OnWndBtnClicked(void*,Btn_type_EX)));
        connect(this, SIGNAL(sig_dbWndclick(void*)), parent, SLOT(slot_dbWndClick(void*)));
        connect(this, SIGNAL(sig_sendPtzCommand(void*,int,int)), parent, SIGNAL(sig_SendPtzCommand(void*,int,int)));
        connect(this, SIGNAL(sig_OnMouseRightBtnClick(void*)), parent, SLOT(slot_OnRightMouseClick(void*)));
        // Carries slot_RectanglePoint's emission, tagged with the cell's handle.
        connect(this, SIGNAL(sig_RectanglePoint(void*,QPoint,QPoint)), parent,
                SIGNAL(sig_RectanglePoint(void*,QPoint,QPoint)));
    }
}

void CVideoWidget::setActive(bool active, bool showSideBar)
{
    // Nothing is repainted when the state is unchanged.
    if (active == m_active)
        return;
    m_active = active;
    m_surface->setActive(active, showSideBar);
    // Repaints only the 1 px border ring: for a 200x150 cell, everything outside the 198x148
    // interior.
    update(QRegion(rect()).subtracted(QRegion(rect().adjusted(1, 1, -1, -1))));
}

void CVideoWidget::setVideoAcceptDrops(bool on)
{
    // Drops land on the surface's inner frame, not on the cell.
    m_surface->innerFrame()->setAcceptDrops(on);
}

void CVideoWidget::installVideoEventFilter(QObject *filter)
{
    m_surface->innerFrame()->installEventFilter(filter);
}

QString CVideoWidget::titleText() const
{
    return m_title->text();
}

void CVideoWidget::setTitleBarVisible(bool on)
{
    m_titleBar->setVisible(on);
}

void CVideoWidget::setOperateMode(int mode)
{
    m_surface->setOperateMode(mode);
}

void CVideoWidget::updateSurface()
{
    m_surface->update();
}

// Always reports true; the surface's outcome is not passed back.
bool CVideoWidget::inputFrame(const char *data, int width, int height)
{
    m_surface->inputFrame(data, width, height);
    return true;
}

void CVideoWidget::inputInfoFrame(int type, const char *buffer, int size)
{
    m_surface->inputInfoFrame(type, buffer, size);
}

void CVideoWidget::closeVRView(const QString &keptFor)
{
    m_surface->closeVRView(keptFor);
}

void CVideoWidget::setVRChannel(const QString &channelId)
{
    m_surface->setVRChannel(channelId);
}

void CVideoWidget::setBtnCheck(Btn_type_EX type, bool check)
{
    emit sig_setBtnCheck(type, check);
}

void CVideoWidget::resetWnd()
{
    emit sig_resetWnd();
}

void CVideoWidget::setWndMesInfo(WndMessage_type type, int param1, const QString &param2)
{
    emit sig_wndMesInfo(type, param1, param2);
}

int CVideoWidget::openPicture(const QString &path)
{
    return m_surface->openPicture(path);
}

void CVideoWidget::closePicture()
{
    m_surface->closePicture();
}

bool CVideoWidget::isSubFloating() const
{
    return m_surface->isFloating();
}

void CVideoWidget::setSubFloatingSize(bool floating, int width, int height)
{
    m_surface->setFloating(floating);
    // Only a floating surface is sized here; a docked one is sized by its layout.
    if (floating)
        m_surface->resize(width, height);
}

// The base cell has no title buttons, so there is nothing to check.
void CVideoWidget::slot_setBtnCheck(Btn_type_EX, bool) {}

void CVideoWidget::slot_resetWnd()
{
    m_surface->resetWnd();
    // A reset also clears the title.
    m_title->setText(QString());
}

void CVideoWidget::slot_wndMesInfo(WndMessage_type type, int, QString strParam2)
{
    // The title text goes to the label and the surface text to the surface; other types and param1
    // are ignored.
    if (type == MSG_TITLE)
        m_title->setText(strParam2);
    else if (type == MSG_SURFACE)
        m_surface->setMessageText(strParam2);
}

void CVideoWidget::setSubFloating(bool floating)
{
    m_surface->setFloating(floating);
}

void CVideoWidget::slot_onMousePress(QSubWidget *pWidget)
{
    // Without a sending surface, the cell's own handle is used.
    emit sig_activWnd(pWidget ? pWidget->wndHandle() : m_hWnd);
}

void CVideoWidget::slot_OnMouseRightClick()
{
    // The cell is made active before the right click is reported, so the grid handles the click
    // with this cell active.
    emit sig_activWnd(m_hWnd);
    emit sig_OnMouseRightBtnClick(m_hWnd);
}

void CVideoWidget::slot_dbVideoWidget()
{
    emit sig_dbWndclick(m_hWnd);
}

void CVideoWidget::slot_sendPtzCommand(int nCommand, int nType)
{
    emit sig_sendPtzCommand(m_hWnd, nCommand, nType);
}

void CVideoWidget::slot_RectanglePoint(QPoint start, QPoint cur)
{
    emit sig_RectanglePoint(m_hWnd, start, cur);
}

void CVideoWidget::slot_OnFloatingChanged(bool b)
{
    emit floatingChanged(m_hWnd, b);
}

void CVideoWidget::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    // The green frame is drawn only on the active cell.
    if (!m_active)
        return;
    QPainter p(this);
    p.setPen(QPen(QColor(70, 255, 40), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CVideoWidget::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // A surface that is docked but missing from the layout is put back when the cell is shown.
    if (!m_surface->isFloating() && m_surfaceLayout->indexOf(m_surface) < 0)
        m_surfaceLayout->addWidget(m_surface);
}

namespace {
// Shows the checked image while the button is checked or pressed, with a rounded outline on hover.
QToolButton *titleButton(QWidget *parent, const QString &normal, const QString &checked, bool checkable)
{
    auto *b = new QToolButton(parent);
    b->setMaximumSize(18, 18);
    b->setFocusPolicy(Qt::TabFocus);
    b->setCheckable(checkable);
    b->setStyleSheet(QStringLiteral("QToolButton{border:0px;image:url(%1);}"
                                    "QToolButton:hover{border:1px solid #cccccc;border-radius:3px;}"
                                    "QToolButton:checked{image:url(%2);}QToolButton:pressed{image:url(%2);}")
                         .arg(normal, checked));
    return b;
}
} // namespace

CMonitorWidget::CMonitorWidget(QWidget *parent, int windowNumber)
    : CVideoWidget(parent, windowNumber)
{
    // The buttons below are built into a hidden bar and appear only once setTitleBarVisible(true)
    // is called.
    m_titleBar->hide();
    m_audio = titleButton(m_titleBar, QStringLiteral(":/resources/images/unaudio.png"),
                          QStringLiteral(":/resources/images/audio.png"), true);
    m_stop = titleButton(m_titleBar, QStringLiteral(":/resources/images/stop.png"),
                         QStringLiteral(":/resources/images/stop.png"), false);
    m_record = titleButton(m_titleBar, QStringLiteral(":/resources/images/unrecord.png"),
                           QStringLiteral(":/resources/images/record.png"), true);
    m_capture = titleButton(m_titleBar, QStringLiteral(":/resources/images/snapshot.png"),
                            QStringLiteral(":/resources/images/snapshot.png"), false);
    m_separator = new QLabel(m_titleBar);
    m_separator->setMaximumSize(1, 14);
    m_separator->setStyleSheet(QStringLiteral("border:2px inset gray;"));
    m_titleLayout->addWidget(m_audio);
    m_titleLayout->addWidget(m_stop);
    m_titleLayout->addWidget(m_separator);
    m_titleLayout->addWidget(m_record);
    m_titleLayout->addWidget(m_capture);
    connect(m_record, SIGNAL(clicked()), this, SLOT(slot_onRecordClick()));
    connect(m_stop, SIGNAL(clicked()), this, SLOT(slot_onStopClick()));
    connect(m_audio, SIGNAL(clicked()), this, SLOT(slot_onAudioClick()));
    connect(m_capture, SIGNAL(clicked()), this, SLOT(slot_onCaptureClick()));
}

// Only audio and record are checkable, so the other types are ignored.
void CMonitorWidget::slot_setBtnCheck(Btn_type_EX btnType, bool bCheck)
{
    if (btnType == BTN_AUDIO)
        m_audio->setChecked(bCheck);
    else if (btnType == BTN_RECORD)
        m_record->setChecked(bCheck);
}

void CMonitorWidget::slot_resetWnd()
{
    // The audio and record marks are cleared before the base reset clears the title.
    m_audio->setChecked(false);
    m_record->setChecked(false);
    CVideoWidget::slot_resetWnd();
}

void CMonitorWidget::slot_onRecordClick()
{
    // Each button makes the cell active before it reports its click, so the grid acts on this
    // cell.
    emit sig_activWnd(m_hWnd);
    emit sig_OnBtnClick(m_hWnd, BTN_RECORD);
}

void CMonitorWidget::slot_onStopClick()
{
    emit sig_activWnd(m_hWnd);
    emit sig_OnBtnClick(m_hWnd, BTN_STOP);
}

void CMonitorWidget::slot_onAudioClick()
{
    emit sig_activWnd(m_hWnd);
    emit sig_OnBtnClick(m_hWnd, BTN_AUDIO);
}

void CMonitorWidget::slot_onCaptureClick()
{
    emit sig_activWnd(m_hWnd);
    emit sig_OnBtnClick(m_hWnd, BTN_CAPTURE);
}

CPlaybackWidget::CPlaybackWidget(QWidget *parent, int windowNumber)
    : CVideoWidget(parent, windowNumber)
{
    m_titleBar->hide();
    // Playback cells have no side bar.
    m_surface->setSideBarEnabled(false);
}

void CPlaybackWidget::slot_setBtnCheck(Btn_type_EX, bool) {}

void CPlaybackWidget::slot_resetWnd()
{
    CVideoWidget::slot_resetWnd();
}

void CPlaybackWidget::slot_wndMesInfo(WndMessage_type type, int nParam1, QString strParam2)
{
    // Position and speed messages are dropped; every other type goes to the base.
    if (type == MSG_POSITION || type == MSG_SPEED)
        return;
    CVideoWidget::slot_wndMesInfo(type, nParam1, strParam2);
}
