/*
 * Builds the bar of split buttons under a grid. It makes one checkable button for each window
 * count in a fixed list, trimmed by a local setting, then adds full screen and broadcast in the
 * same row. A split click emits changeScreenCount with the button's count, which is also its id in
 * the group. The grid answers through setSplitShown, which ticks the split it really shows. Full
 * screen and broadcast clicks pass straight on as signals, and key presses go out as key codes.
 */
#include "cmonitortoolbar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>

#include "cclient.h"
#include "cinitlanguage.h"
#include "cmytoolbutton.h"
#include "doubleclickguard.h"

namespace {
// The split buttons' group ids are these counts, so looking up a button by count, as for 9, 25 or
// setSplitShown, finds it directly.
const int kSplitCounts[7] = {1, 4, 9, 16, 25, 36, 64};
}

CMonitorToolBar::CMonitorToolBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("MonitorToolBar"));
    CInitLanguage *lang = CInitLanguage::instance();
    const QStringList tips{lang->translate(QStringLiteral("Desktop.Split1")),
                           lang->translate(QStringLiteral("Desktop.Split4")),
                           lang->translate(QStringLiteral("Desktop.Split9")),
                           lang->translate(QStringLiteral("Desktop.Split16")),
                           lang->translate(QStringLiteral("Desktop.Split25")),
                           lang->translate(QStringLiteral("Desktop.Split36")),
                           lang->translate(QStringLiteral("Desktop.Split64"))};
    m_splitGroup = new QButtonGroup(this);
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(15, 15, 15, 15);
    m_layout->setSpacing(6);
    m_layout->setAlignment(Qt::AlignHCenter);
    // With SetMinAndMaxSize the frame takes the size its row of buttons needs.
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    const QString skin = lang->skinPath();
    // The setting is clamped to 0..7, the length of kSplitCounts. For example, 3 gives buttons 1,
    // 4 and 9 in columns 0..2, full screen in column 3 and broadcast in column 4.
    const int n = qBound(0, CClient::instance()->localSettings().WndCountType, 7);
    for (int i = 0; i < n; ++i) {
        const int count = kSplitCounts[i];
        auto *b = new CMyToolButton(QStringLiteral("%1").arg(count), this);
        b->setFixedSize(32, 32);
        b->setIconSize(QSize(32, 32));
        b->setObjectName(QStringLiteral("MonitorBtn"));
        b->setCheckable(true);
        b->setIcon(QIcon(skin + QStringLiteral("/icon/%1s.png").arg(count)));
        b->setToolTip(tips.at(i));
        m_splitGroup->addButton(b, count);
        m_layout->addWidget(b, 0, i);
    }
    m_fullScreenBtn = new CMyToolButton(lang->translate(QStringLiteral("Video.FullScreen")), this);
    m_fullScreenBtn->setObjectName(QStringLiteral("MonitorBtn"));
    m_fullScreenBtn->setIcon(QIcon(skin + QStringLiteral("/icon/alls.png")));
    m_fullScreenBtn->setToolTip(lang->translate(QStringLiteral("Desktop.SplitFull")));
    m_fullScreenBtn->setFixedSize(32, 32);
    m_fullScreenBtn->setIconSize(QSize(32, 32));
    m_fullScreenBtn->setCheckable(true);
    m_layout->addWidget(m_fullScreenBtn, 0, n);
    m_broadcastBtn = new CMyToolButton(lang->translate(QStringLiteral("Video.Broadcast")), this);
    m_broadcastBtn->setToolTip(lang->translate(QStringLiteral("Video.Broadcast")));
    m_broadcastBtn->setObjectName(QStringLiteral("MonitorBtn"));
    m_broadcastBtn->setIcon(QIcon(skin + QStringLiteral("/icon/broadCast.png")));
    m_broadcastBtn->setFixedSize(32, 32);
    m_broadcastBtn->setIconSize(QSize(32, 32));
    m_layout->addWidget(m_broadcastBtn, 0, n + 1);
    connect(m_splitGroup, QOverload<int>::of(&QButtonGroup::buttonClicked), this, [this](int count) {
        emit changeScreenCount(count);
        // After the emit, the tick returns to what the grid last reported, so a refused click
        // gives way. Before any report (-1), the clicked button stays ticked.
        if (m_splitShown >= 0)
            setSplitShown(m_splitShown);
    });
    connect(m_fullScreenBtn, SIGNAL(clicked(bool)), this, SIGNAL(fullScreen(bool)));
    // The full-screen grid comes over the button: a double-click's second press would show the
    // window it lands on alone.
    DoubleClickGuard::install(m_fullScreenBtn);
    connect(m_broadcastBtn, SIGNAL(clicked(bool)), this, SIGNAL(broadcast(bool)));
}

CMonitorToolBar::~CMonitorToolBar() = default;

void CMonitorToolBar::setFullScreenChecked(bool on)
{
    m_fullScreenBtn->setChecked(on);
}

void CMonitorToolBar::setFullScreenVisible(bool on)
{
    m_fullScreenBtn->setVisible(on);
}

void CMonitorToolBar::disableSplit9And25(bool disable)
{
    // A count whose button the setting left out has no button in the group and is skipped.
    for (int id : {9, 25})
        if (QAbstractButton *b = m_splitGroup->button(id))
            b->setEnabled(!disable);
}

void CMonitorToolBar::setSplitShown(int count)
{
    m_splitShown = count;
    if (QAbstractButton *b = m_splitGroup->button(count)) {
        b->setChecked(true);
        return;
    }
    // A count with no button clears the tick. Exclusivity is lifted for the moment because an
    // exclusive group will not uncheck its checked button.
    if (QAbstractButton *checked = m_splitGroup->checkedButton()) {
        m_splitGroup->setExclusive(false);
        checked->setChecked(false);
        m_splitGroup->setExclusive(true);
    }
}

void CMonitorToolBar::keyPressEvent(QKeyEvent *e)
{
    // Every key press goes out as this signal and is not passed to the base class.
    emit sig_KeyPressEvent(e->key());
}
