/*
 * Builds the PTZ side panel in three rows: a preset combo with go-to, add and delete buttons; a
 * cruise combo with start, stop and configure buttons; and auto-pan start and stop. Their clicks
 * become ptzContral(code, value) signals. The combos show models from a CPtzLists, by default the
 * client's shared liveLists; useOwnLists swaps in a private set owned by the panel. The preset
 * buttons emit their command pair unchanged, and resolvePtzInput fills in a preset number from the
 * preset combo. The cruise and pan slots emit complete pairs themselves. A process-wide current
 * panel is held in a QPointer.
 */
#include "cptzextendpanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include "cclient.h"
#include "ccruisecfgdlg.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmytoolbutton.h"
#include "cplaywndinfo.h"
#include "modalseam.h"
#include "skinlook.h"

namespace {
// QPointer becomes null when the panel is destroyed, so current() never returns a dangling
// pointer.
QPointer<CPTZExtendPanel> g_current;

// Cruise id of a row of the cruise model.
constexpr int kCruiseIdRole = Qt::UserRole + 2;

// Every button set up here gets a fixed 17x17 size; the icon path is the skin path plus the given
// relative name.
void setUpButton(QAbstractButton *b, const char *icon, const QSize &iconSize)
{
    b->setFixedSize(17, 17);
    b->setIconSize(iconSize);
    b->setIcon(QIcon(CInitLanguage::instance()->skinPath() + QLatin1String(icon)));
}
} // namespace

CPTZExtendPanel::CPTZExtendPanel(QWidget *parent)
    : QFrame(parent)
{
    setupUi();
    CInitLanguage *lang = CInitLanguage::instance();
    m_lbPreset->setText(lang->translate(QStringLiteral("PtzControl.Preset")));
    m_lbTour->setText(lang->translate(QStringLiteral("PtzControl.Cruise")));
    m_lbLine->setText(lang->translate(QStringLiteral("PtzControl.AutoPan")));

    // The lists belong to the client, and any other view of the same models shows the same rows.
    m_lists = CClient::instance()->liveLists();
    m_cmbPreset->setModel(&m_lists->presets);
    keepRowColours(m_cmbPreset); // the camera's presets stand out
    m_cmbTour->setModel(&m_lists->cruises);

    const QSize small(12, 12);
    // Only the three preset buttons get a command; their clicked(int,int) is forwarded unchanged
    // as ptzContral below.
    m_btnPresetGoto->setCommand(14);
    setUpButton(m_btnPresetGoto, "/icon/preset_jump.png", small);
    m_btnPresetAdd->setCommand(15);
    setUpButton(m_btnPresetAdd, "/icon/plus.png", small);
    m_btnPresetDel->setCommand(16);
    setUpButton(m_btnPresetDel, "/icon/reduce.png", small);
    setUpButton(m_btnTourStart, "/icon/ptz_start.png", small);
    setUpButton(m_btnTourStop, "/icon/ptz_stop.png", small);
    setUpButton(m_btnConfig, "/icon/config.png", QSize(13, 13));
    m_btnConfig->setStyleSheet(QStringLiteral("border-radius:3px;"));
    setUpButton(m_btnLine, "/icon/ptz_start.png", small);
    setUpButton(m_btnLineStop, "/icon/ptz_stop.png", small);

    connect(m_btnTourStart, SIGNAL(clicked()), this, SLOT(onTourStart()));
    connect(m_btnTourStop, SIGNAL(clicked()), this, SLOT(onTourEnd()));
    connect(m_btnLine, SIGNAL(clicked()), this, SLOT(onPanCruise()));
    connect(m_btnLineStop, SIGNAL(clicked()), this, SLOT(onPanCruiseEnd()));
    connect(m_btnPresetGoto, SIGNAL(clicked(int,int)), this, SIGNAL(ptzContral(int,int)));
    connect(m_btnPresetAdd, SIGNAL(clicked(int,int)), this, SIGNAL(ptzContral(int,int)));
    connect(m_btnPresetDel, SIGNAL(clicked(int,int)), this, SIGNAL(ptzContral(int,int)));
    connect(m_btnConfig, SIGNAL(clicked()), this, SLOT(onCruiseConfig()));
}

CPTZExtendPanel::~CPTZExtendPanel() = default;

// Calling it again does nothing. The private lists start empty, and from then on the cruise editor
// and readCruises in onCruiseConfig act on this copy.
void CPTZExtendPanel::useOwnLists()
{
    if (m_ownLists)
        return;
    m_ownLists.reset(new CPtzLists);
    m_lists = m_ownLists.get();
    m_cmbPreset->setModel(&m_lists->presets);
    m_cmbTour->setModel(&m_lists->cruises);
}

void CPTZExtendPanel::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CPTZExtendPanel"));
    resize(225, 98);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    gridLayout->setHorizontalSpacing(6); // captions clear of their controls (2 ran them together)

    // Every button the lambda makes is parented to the panel; small ones are limited to 24x20.
    auto commandButton = [this](const char *name, bool small) {
        auto *b = new CCommandButton(this);
        b->setObjectName(QLatin1String(name));
        if (small) {
            b->setMinimumSize(24, 20);
            b->setMaximumSize(24, 20);
        }
        return b;
    };

    m_lbPreset = new QLabel(this);
    m_lbPreset->setObjectName(QStringLiteral("m_lbPreset"));
    gridLayout->addWidget(m_lbPreset, 0, 0);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setSpacing(2);
    m_cmbPreset = new QComboBox(this);
    m_cmbPreset->setObjectName(QStringLiteral("m_cmbPreset"));
    m_btnPresetGoto = commandButton("m_btnPresetGoto", false);
    m_btnPresetAdd = commandButton("m_btnPresetAdd", false);
    m_btnPresetDel = commandButton("m_btnPresetDel", false);
    horizontalLayout->addWidget(m_cmbPreset);
    horizontalLayout->addWidget(m_btnPresetGoto);
    horizontalLayout->addWidget(m_btnPresetAdd);
    horizontalLayout->addWidget(m_btnPresetDel);
    // The preset row spans grid columns 1 to 3, beside its caption in column 0.
    gridLayout->addLayout(horizontalLayout, 0, 1, 1, 3);

    m_lbTour = new QLabel(this);
    m_lbTour->setObjectName(QStringLiteral("m_lbTour"));
    gridLayout->addWidget(m_lbTour, 1, 0);
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setSpacing(2);
    m_cmbTour = new QComboBox(this);
    m_cmbTour->setObjectName(QStringLiteral("m_cmbTour"));
    m_btnTourStart = commandButton("m_btnTourStart", true);
    m_btnTourStop = commandButton("m_btnTourStop", true);
    m_btnConfig = new QToolButton(this);
    m_btnConfig->setObjectName(QStringLiteral("m_btnConfig"));
    horizontalLayout_2->addWidget(m_cmbTour);
    horizontalLayout_2->addWidget(m_btnTourStart);
    horizontalLayout_2->addWidget(m_btnTourStop);
    horizontalLayout_2->addWidget(m_btnConfig);
    gridLayout->addLayout(horizontalLayout_2, 1, 1, 1, 3);

    m_lbLine = new QLabel(this);
    m_lbLine->setObjectName(QStringLiteral("m_lbLine"));
    gridLayout->addWidget(m_lbLine, 2, 0);
    m_btnLine = commandButton("m_btnLine", true);
    m_btnLineStop = commandButton("m_btnLineStop", true);
    // The pan buttons sit directly in grid columns 1 and 2, with no row layout of their own.
    gridLayout->addWidget(m_btnLine, 2, 1);
    gridLayout->addWidget(m_btnLineStop, 2, 2);

    setWindowTitle(QStringLiteral("CPTZExtendPanel"));
}

CPTZExtendPanel *CPTZExtendPanel::current()
{
    return g_current;
}

void CPTZExtendPanel::setCurrent(CPTZExtendPanel *panel)
{
    g_current = panel;
}

void CPTZExtendPanel::setControlsEnabled(bool enabled)
{
    // All ten controls change together; the three captions stay enabled.
    for (QWidget *w : std::initializer_list<QWidget *>{m_cmbPreset, m_btnPresetGoto, m_btnPresetAdd,
                                                        m_btnPresetDel, m_cmbTour, m_btnTourStart,
                                                        m_btnTourStop, m_btnConfig, m_btnLine, m_btnLineStop})
        w->setEnabled(enabled);
}

bool CPTZExtendPanel::controlsEnabled() const
{
    // The preset combo alone stands for all controls, since setControlsEnabled always sets every
    // one of them together.
    return m_cmbPreset->isEnabled();
}

// Returns whether the command should still be sent. For codes 14 to 16 only a value of 0 is
// accepted, and it becomes the chosen row plus one (third row gives 3). A nonzero value, a null
// combo or no chosen row gives false. Code 23 stores the value as the registry's PTZ speed and
// returns false. Any other code returns true with the value unchanged.
bool CPTZExtendPanel::resolvePtzInput(int code, int &value, const QComboBox *presets)
{
    if (code == 14 || code == 15 || code == 16) {
        if (value != 0)
            return false;
        // Presets are numbered from 1: with no row chosen there is none to act on.
        const int row = presets ? presets->currentIndex() : -1;
        if (row < 0)
            return false;
        value = row + 1;
    } else if (code == 23) {
        CGlobalRegistry::instance()->m_ptzSpeed = value;
        return false;
    }
    return true;
}

void CPTZExtendPanel::sendCruise(int code)
{
    const int row = m_cmbTour->currentIndex();
    // With no cruise chosen nothing is emitted.
    if (row < 0)
        return;
    // The value sent is the row's cruise id, not its row number.
    emit ptzContral(code, m_cmbTour->itemData(row, kCruiseIdRole).toInt());
}

void CPTZExtendPanel::onTourStart()
{
    sendCruise(17);
}

void CPTZExtendPanel::onTourEnd()
{
    sendCruise(18);
}

void CPTZExtendPanel::onPanCruise()
{
    // Code 22 carries 1 to start auto-pan and 0 to stop it.
    emit ptzContral(22, 1);
}

void CPTZExtendPanel::onPanCruiseEnd()
{
    emit ptzContral(22, 0);
}

void CPTZExtendPanel::onCruiseConfig()
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    // The panel's own play window is used if one is set, else the registry's active live window;
    // either may be null when passed to the dialog.
    void *hWnd = m_playWnd ? m_playWnd : reg->m_activeLiveWnd;
    {
        // The inner scope destroys the dialog before the lists are refilled.
        CCruiseCfgDlg dlg(hWnd, this, m_lists);
        ModalSeam::exec(&dlg);
    }
    // The lists stand for the side bar's window, which another may have become while the
    // editor was open: its camera's cruises (none for a window without one) fill them again.
    void *const listed = m_playWnd ? m_playWnd : reg->m_activeLiveWnd;
    if (!listed)
        return;
    const CPlayWndInfo *info = reg->getPlayWndInfo(listed);
    // A null info, or a play kind other than 1, passes an empty channel id.
    CClient::instance()->readCruises(m_lists, info && info->m_nPlayKind == 1 ? info->m_strChannelId : QString());
}

void CPTZExtendPanel::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
}
