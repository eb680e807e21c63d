/*
 * Builds the PTZ panel's widgets. The direction pad stacks eight sector buttons and a centre
 * button, all the pad's full size at (0, 0), and cuts each to its shape with a mask made from two
 * 16-point rings. Six lens buttons and a speed slider sit beside and below it. Every button's
 * clicked(code, state) leaves the panel as ptzContral, and a slider move sends code 23 with the
 * speed. Live panels register in a static list so that a speed change on one is shown on the
 * others, and event() keeps an optional extension widget docked below the panel at the same width.
 */
#include "cptzctrlpanel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QSlider>
#include <QVBoxLayout>

#include "cglobalregistry.h"
#include "cmytoolbutton.h"
#include "cinitlanguage.h"
#include "ctitlebar.h"
#include "videotypes.h"

namespace {
// Two rings of 16 points around (46, 46), clockwise from straight up in steps of 22.5 degrees.
const QPoint kOuter[16] = {{46, 0},  {64, 4},  {79, 13}, {88, 28}, {92, 46}, {88, 64},
                           {79, 79}, {64, 88}, {46, 92}, {28, 88}, {13, 79}, {4, 64},
                           {0, 46},  {4, 28},  {13, 13}, {28, 4}};
// Radius 20: the edge of the centre button and the inner edge of every sector.
const QPoint kInner[16] = {{46, 26}, {54, 28}, {60, 32}, {64, 38}, {66, 46}, {64, 54},
                           {60, 60}, {54, 64}, {46, 66}, {38, 64}, {32, 60}, {28, 54},
                           {26, 46}, {28, 38}, {32, 32}, {38, 28}};

// Direction codes by sector, clockwise from up (sector i is centred on ring point 2i).
const int kSectorCodes[8] = {0, 6, 3, 7, 1, 5, 2, 4};

// Rounds only the right corners, for the add buttons in grid column 0; kRoundLeft serves the
// reduce buttons in column 2.
const char kRoundRight[] =
    "CCommandButton{border-radius:0px;border-top-right-radius:3px;border-bottom-right-radius:3px;}";
const char kRoundLeft[] =
    "CCommandButton{border-radius:0px;border-top-left-radius:3px;border-bottom-left-radius:3px;}";

// Every panel made: the speed is one for the whole program, and each slider shows it.
QList<CPtzCtrlPanel *> &panels()
{
    // Made on first call, so it exists before the first panel registers itself in its constructor;
    // the destructor takes each panel out again.
    static QList<CPtzCtrlPanel *> all;
    return all;
}

int ring(int k)
{
    // Wraps any index, negatives included, into 0..15: ring(-1) = ((-1 % 16) + 16) % 16 = 15 and
    // ring(17) = 1, so sector 0 can ask for point k - 1.
    return ((k % 16) + 16) % 16;
}

// The arrow of every sector, drawn over the sectors in the skin's text colour (dimmed while the
// pad is disabled); mouse events pass through to the sectors.
class PadArrows : public QWidget
{
public:
    explicit PadArrows(QWidget *pad)
        : QWidget(pad)
    {
        // Presses fall through this overlay to the masked sector buttons beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setStyleSheet(QStringLiteral("background: transparent;"));
        // Covers the whole pad, so its coordinates are the same as the ring points'.
        setGeometry(pad->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The pad's setEnabled(false) also disables this child, so the arrows switch to the
        // disabled colour with the sectors.
        p.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QPointF centre(46, 46);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(centre);
            // Arrow i sits over sector i, because both count clockwise from up in 45-degree steps.
            p.rotate(45.0 * i); // clockwise from up
            // Half way between the rings, pointing outwards.
            p.drawPolygon(QPolygonF({QPointF(0, -39), QPointF(6, -29), QPointF(-6, -29)}));
            p.restore();
        }
    }
};
} // namespace

// Takes any index through ring(), so callers may pass -1 or 16.
QPoint CPTZButtons::outerPoint(int k) { return kOuter[ring(k)]; }
QPoint CPTZButtons::innerPoint(int k) { return kInner[ring(k)]; }

CPTZButtons::CPTZButtons(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("PtzButtons"));
    setFixedSize(m_size);

    // Every button covers the whole pad; only its mask decides which presses it receives, so the
    // stacked buttons do not take one another's clicks.
    auto makeButton = [this](const QPolygon &shape, int code) {
        auto *b = new CCommandButton(this);
        b->setObjectName(QStringLiteral("PtzButtons"));
        b->setFixedSize(m_size);
        b->move(0, 0);
        b->setMask(QRegion(shape, Qt::OddEvenFill));
        b->setFocusPolicy(Qt::NoFocus);
        b->setCommand(code);
        // Held, the camera turns: a release a box takes stops it all the same.
        b->setEndsWhenLost(true);
        connect(b, SIGNAL(clicked(int,int)), this, SIGNAL(clicked(int,int)));
        return b;
    };
    for (int i = 0; i < 8; ++i) {
        // Sector i spans ring points 2i - 1 to 2i + 1. For i = 0 it runs out along outer points
        // 15, 0 and 1 and back along inner points 1, 0 and 15: a band 45 degrees wide, centred
        // straight up.
        const int k = 2 * i;
        QPolygon shape;
        shape << outerPoint(k - 1) << outerPoint(k) << outerPoint(k + 1) << innerPoint(k + 1)
              << innerPoint(k) << innerPoint(k - 1);
        m_sectors[i] = makeButton(shape, kSectorCodes[i]);
        // For the style sheet: neighbouring sectors in two shades.
        m_sectors[i]->setProperty("sector", i % 2 ? "odd" : "even");
    }
    QPolygon centre;
    // All 16 inner points make the centre disc of radius 20.
    for (int k = 0; k < 16; ++k)
        centre << innerPoint(k);
    m_centre = makeButton(centre, 0);
    m_centre->setProperty("sector", "centre");
    // Disabled, so the centre takes presses but sends no command.
    m_centre->setEnabled(false);
    (new PadArrows(this))->raise();
}

CCommandButton *CPTZButtons::sector(int index) const
{
    // Null for any index outside 0..7.
    return index >= 0 && index < 8 ? m_sectors[index] : nullptr;
}

CPtzCtrlPanel::CPtzCtrlPanel(QWidget *parent)
    : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PTZContralWidget"));
    m_extend = nullptr;

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_mainLayout->setAlignment(Qt::AlignTop);

    m_title = new CDialogTitle(this);
    m_title->setSkinPath(GetSkinPath());
    m_title->hideMaxButton();
    m_title->setFixedHeight(20);
    m_title->setTitle(GetLangText(QStringLiteral(LANGKEY("Title.PTZ"))));
    m_mainLayout->addWidget(m_title);

    m_upperRow = new QHBoxLayout;
    m_upperRow->setContentsMargins(0, 3, 0, 3);
    m_upperRow->setSpacing(2);
    m_pad = new CPTZButtons(this);
    m_upperRow->addWidget(m_pad);
    m_lensGrid = new QGridLayout;
    m_lensGrid->setContentsMargins(0, 0, 0, 0);
    m_lensGrid->setHorizontalSpacing(2);
    m_lensGrid->setVerticalSpacing(5);
    // Zoom uses codes 8 and 11, focus 9 and 12, iris 10 and 13. The add buttons go in column 0 and
    // the reduce buttons in column 2, and column 1 stays empty between them.
    m_zoomAdd = makeLensButton(8, LANGKEY("PtzControl.ZoomAdd"), "/icon/image_enlarg.png", true);
    m_zoomReduce = makeLensButton(11, LANGKEY("PtzControl.ZoomReduce"), "/icon/image_narrow.png", false);
    m_irisAdd = makeLensButton(10, LANGKEY("PtzControl.IrisAdd"), "/icon/iris_enlarg.png", true);
    m_irisReduce = makeLensButton(13, LANGKEY("PtzControl.IrisReduce"), "/icon/iris_narrow.png", false);
    m_focusAdd = makeLensButton(9, LANGKEY("PtzControl.FocusAdd"), "/icon/focus_enlarg.png", true);
    m_focusReduce = makeLensButton(12, LANGKEY("PtzControl.FocusReduce"), "/icon/focus_narrow.png", false);
    m_lensGrid->addWidget(m_zoomAdd, 0, 0);
    m_lensGrid->addWidget(m_zoomReduce, 0, 2);
    m_lensGrid->addWidget(m_irisAdd, 1, 0);
    m_lensGrid->addWidget(m_irisReduce, 1, 2);
    m_lensGrid->addWidget(m_focusAdd, 2, 0);
    m_lensGrid->addWidget(m_focusReduce, 2, 2);
    m_upperRow->addLayout(m_lensGrid);
    m_mainLayout->addLayout(m_upperRow);

    m_lowerRow = new QHBoxLayout;
    m_lowerRow->setContentsMargins(6, 0, 6, 4);
    m_lowerRow->setSpacing(6);
    m_stepCaption = new QLabel(GetLangText(QStringLiteral(LANGKEY("PtzControl.Step"))), this);
    m_speed = new QSlider(Qt::Horizontal, this);
    // Speeds run from 1 to 8, and one page step moves one speed.
    m_speed->setRange(1, 8);
    m_speed->setPageStep(1);
    m_speed->setValue(5);
    m_speedValue = new QLabel(QStringLiteral("5"), this);
    // Takes the stored speed; a value outside 1..8 is ignored and the slider keeps 5.
    showSpeed(CGlobalRegistry::instance()->m_ptzSpeed);
    m_lowerRow->addWidget(m_stepCaption);
    m_lowerRow->addWidget(m_speed);
    m_lowerRow->addWidget(m_speedValue);
    m_mainLayout->addLayout(m_lowerRow);

    // Keeps the label in step on user moves; showSpeed blocks this signal and sets the label
    // itself.
    connect(m_speed, SIGNAL(valueChanged(int)), m_speedValue, SLOT(setNum(int)));
    connect(m_pad, SIGNAL(clicked(int,int)), this, SIGNAL(ptzContral(int,int)));
    for (CCommandButton *b : {m_zoomAdd, m_zoomReduce, m_irisAdd, m_irisReduce, m_focusAdd, m_focusReduce})
        connect(b, SIGNAL(clicked(int,int)), this, SIGNAL(ptzContral(int,int)));
    // Only user moves reach here, because showSpeed's blocker stops programmatic updates before
    // they can send code 23.
    connect(m_speed, SIGNAL(valueChanged(int)), this, SLOT(onSpeedValueChange(int)));

    // A frameless window of its own even when it is given a parent.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(200, 100);
    // From here on, speed changes on other panels are shown on this one.
    panels().append(this);
}

CPtzCtrlPanel::~CPtzCtrlPanel()
{
    // Without this, the speed loop would call a deleted panel.
    panels().removeAll(this);
}

void CPtzCtrlPanel::showSpeed(int speed)
{
    // For example, a stored speed of 0 changes neither the slider nor the label.
    if (speed < m_speed->minimum() || speed > m_speed->maximum())
        return;
    // Without the blocker, setValue would send code 23 again and start onSpeedValueChange on every
    // other panel, and each of those would do the same.
    const QSignalBlocker quiet(m_speed);
    m_speed->setValue(speed);
    m_speedValue->setNum(speed);
}

CCommandButton *CPtzCtrlPanel::makeLensButton(int code, const char *tipKey, const char *icon, bool roundRight)
{
    auto *b = new CCommandButton(this);
    b->setCommand(code);
    b->setEndsWhenLost(true);
    b->setMinimumSize(26, 24);
    b->setMaximumSize(26, 24);
    b->setIconSize(QSize(16, 16));
    b->setFocusPolicy(Qt::NoFocus);
    // tipKey is a language key, and the tooltip shows its translated text.
    b->setToolTip(GetLangText(QString::fromLatin1(tipKey)));
    // The icon path is relative to the skin folder.
    b->setIcon(QIcon(GetSkinPath() + QLatin1String(icon)));
    b->setStyleSheet(QLatin1String(roundRight ? kRoundRight : kRoundLeft));
    return b;
}

void CPtzCtrlPanel::onSpeedValueChange(int nValue)
{
    // Code 23 carries the speed, not a direction.
    emit ptzContral(23, nValue);
    // The other panels (the live side panel, a map pop-up) show the speed every command uses.
    for (CPtzCtrlPanel *other : panels())
        if (other != this)
            other->showSpeed(nValue);
}

void CPtzCtrlPanel::setExtendPanel(QWidget *w)
{
    // A QPointer, so it turns null if the extension is deleted, and event() then skips it.
    m_extend = w;
    // Null stops the following; the old extension is left where it stands.
    if (!w)
        return;
    dockExtension();
    alignWidths();
}

void CPtzCtrlPanel::alignWidths()
{
    // Widths as the layouts will hold them once shown, not the sizes given before: both take
    // the wider.
    const int own = qMax(width(), minimumSizeHint().width());
    // For example, a panel 200 wide with a hint of 180 gives own = 200; an extension 150 wide with
    // a hint of 220 gives target = 220. The extension becomes 220 wide, and so does the panel,
    // through its title bar.
    const int target = qMax(own, qMax(m_extend->width(), m_extend->minimumSizeHint().width()));
    if (m_extend->width() != target)
        m_extend->resize(target, m_extend->height());
    if (own < target) {
        // The layout holds the panel to its contents' width: the title bar, which spans the
        // panel, asks for the extension's width.
        m_title->setMinimumWidth(target);
        resize(target, height());
    }
}

void CPtzCtrlPanel::dockExtension()
{
    // A window of its own below a panel that is a window; beside the panel, in the same
    // parent, when the panel stands in a window.
    QWidget *owner = isWindow() ? this : parentWidget();
    if (m_extend->parentWidget() != owner) {
        // setParent hides the widget, so the show further down has to follow it.
        m_extend->setParent(owner, isWindow() ? Qt::WindowFlags(Qt::Window | Qt::FramelessWindowHint)
                                              : Qt::WindowFlags(Qt::Widget));
        // A child extension gets its own native window handle.
        if (!isWindow())
            m_extend->setAttribute(Qt::WA_NativeWindow);
    } else if (isWindow() && !m_extend->isWindow()) {
        // Same parent, but the extension had become a child: it is turned back into a window.
        m_extend->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    }
    m_extend->move(geometry().bottomLeft());
    // The extension's visibility follows the panel's.
    if (isVisible()) {
        m_extend->show();
        m_extend->raise();
    } else {
        m_extend->hide();
    }
}

void CPtzCtrlPanel::setControlsEnabled(bool on)
{
    // Disabling the pad disables all its sectors and greys its arrows.
    m_pad->setEnabled(on);
    for (CCommandButton *b : {m_zoomAdd, m_zoomReduce, m_irisAdd, m_irisReduce, m_focusAdd, m_focusReduce})
        b->setEnabled(on);
    m_speed->setEnabled(on);
}

bool CPtzCtrlPanel::event(QEvent *e)
{
    // The speed stored meanwhile (a panel made before it was changed elsewhere).
    if (e->type() == QEvent::Show)
        showSpeed(CGlobalRegistry::instance()->m_ptzSpeed);
    // Everything below needs a live extension.
    if (m_extend) {
        const QPoint below = geometry().bottomLeft();
        switch (e->type()) {
        case QEvent::Move:
            m_extend->move(below);
            break;
        case QEvent::Resize:
            // Either widget may have grown; the narrower one follows the wider.
            alignWidths();
            break;
        case QEvent::Show:
            // Widths are aligned before the extension is shown, so it first appears at its final
            // size.
            alignWidths();
            m_extend->show();
            m_extend->move(below);
            m_extend->raise();
            break;
        case QEvent::ParentChange:
            // The panel moved between being a window and being a child, so the extension changes
            // its kind and its place with it.
            dockExtension();
            break;
        case QEvent::Hide:
            m_extend->hide();
            break;
        default:
            break;
        }
    }
    // The base class still handles every event, including those followed above.
    return QFrame::event(e);
}
