/*
 * Builds a titled group box with a row of text-under-icon buttons, a stretching filler after them
 * and a fixed-height tip line below. Each button goes into one QButtonGroup under its id, and the
 * group's clicks are passed on as btnClicked. The panel also filters each button's events, so
 * hovering a button writes its tip into the tip line.
 */
#include "cbuttonpanel.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Next automatic id, shared by every panel; ids given by callers leave it untouched.
int s_nextId = 1;
}

CButtonPanel::CButtonPanel(QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
    , m_buttonRow(new QHBoxLayout)
    , m_groupBox(new QGroupBox)
    , m_tip(new QLabel)
    , m_filler(new QFrame)
{
    setObjectName(QStringLiteral("ButtonPannel"));
    m_buttonRow->setSpacing(20);
    m_groupBox->setObjectName(QStringLiteral("ButtonPanelGroup"));
    m_tip->setObjectName(QStringLiteral("ButtonPannelTip"));
    m_tip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tip->setFixedHeight(30);
    m_filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_buttonRow->addWidget(m_filler);

    auto *groupLayout = new QVBoxLayout(m_groupBox);
    groupLayout->addLayout(m_buttonRow);
    groupLayout->addWidget(m_tip);

    auto *l = new QHBoxLayout(this);
    l->addSpacing(20);
    l->addWidget(m_groupBox);
    l->addSpacing(20);

    connect(m_group, &QButtonGroup::idClicked, this,
            &CButtonPanel::btnClicked);
}

int CButtonPanel::addButton(const QString &text, const QString &tip, const QIcon &icon, int id,
                            const QSize &size)
{
    auto *b = new QToolButton(m_groupBox);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(icon);
    // The icon is 40 pixels smaller than the button each way, so a 100x100 button gets a 60x60
    // icon above its text.
    b->setIconSize(size - QSize(40, 40));
    b->setFixedSize(size);
    b->setObjectName(QStringLiteral("PannelButton"));
    b->setWhatsThis(tip);
    b->setContentsMargins(0, 20, 0, 0);
    m_buttonRow->setContentsMargins(0, 15, 0, 0);
    // The filler is taken out and added back after the new button, so it stays last and keeps the
    // buttons packed to the left.
    m_buttonRow->removeWidget(m_filler);
    m_buttonRow->addWidget(b);
    m_buttonRow->addWidget(m_filler);
    b->installEventFilter(this);
    if (id == -1)
        id = s_nextId++;
    m_group->addButton(b, id);
    return id;
}

void CButtonPanel::setButtonHidden(int id, bool hidden)
{
    if (QAbstractButton *b = m_group->button(id))
        b->setHidden(hidden);
}

void CButtonPanel::setTitle(const QString &title)
{
    m_groupBox->setTitle(title);
}

QAbstractButton *CButtonPanel::button(int id) const
{
    return m_group->button(id);
}

QString CButtonPanel::tipText() const
{
    return m_tip->text();
}

bool CButtonPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Entering a button sets the tip line and leaving it clears the line; in both cases the event
    // still goes on to the button.
    if (event->type() == QEvent::Enter) {
        if (auto *b = qobject_cast<QAbstractButton *>(watched))
            m_tip->setText(b->whatsThis());
    } else if (event->type() == QEvent::Leave) {
        if (qobject_cast<QAbstractButton *>(watched))
            m_tip->clear();
    }
    return QWidget::eventFilter(watched, event);
}
