#include "ctoolpanel.h"

#include "cinitlanguage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CToolPanelItem::CToolPanelItem(const QString &title, QWidget *parent)
    : QToolButton(parent)
    , m_title(new QLabel(title, this))
    , m_comment(new QLabel(this))
{
    // Both texts wrap within the item's width: the title above the icon, the tip line below it,
    // where a tip of several lines has room.
    m_title->setObjectName(QStringLiteral("titleLB"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setWordWrap(true);
    m_comment->setObjectName(QStringLiteral("commentLB"));
    m_comment->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_comment->setWordWrap(true);
    auto *l = new QVBoxLayout(this);
    l->setSpacing(20);
    l->addWidget(m_title);
    l->addStretch();
    l->addWidget(m_comment);
    setProperty("titledAction", true);
    setProperty("subtitle", title);
}

void CToolPanelItem::setComment(const QString &comment)
{
    m_comment->setText(comment);
}

QString CToolPanelItem::comment() const
{
    return m_comment->text();
}

QString CToolPanelItem::title() const
{
    return m_title->text();
}

void CToolPanelItem::setData(int role, const QVariant &value)
{
    m_roles.insert(role, value);
}

QVariant CToolPanelItem::data(int role) const
{
    return m_roles.value(role);
}

CToolPanel::CToolPanel(QWidget *parent)
    : QFrame(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString CToolPanel::tipKey(int id)
{
    switch (id) {
    case 5: return QStringLiteral(LANGKEY("Tip.AlarmSetTip"));
    case 6: return QStringLiteral(LANGKEY("Tip.TourTip"));
    case 7: return QStringLiteral(LANGKEY("Tip.EMapTip"));
    case 8: return QStringLiteral(LANGKEY("Tip.DecSetTip"));
    case 9: return QStringLiteral(LANGKEY("Tip.LocalConfigTip"));
    default: return QString();
    }
}

CToolPanelItem *CToolPanel::addItem(const QIcon &icon, const QString &title, int id)
{
    auto *item = new CToolPanelItem(title, this);
    item->setFixedSize(145, 250);
    item->setIcon(icon);
    item->setIconSize(QSize(100, 100));
    const QString key = tipKey(id);
    if (!key.isEmpty())
        item->setComment(CInitLanguage::instance()->translate(key));
    item->setData(CToolPanelItem::IdRole, id);
    m_layout->addWidget(item);
    connect(item, &QAbstractButton::clicked, this, &CToolPanel::onItemClicked);
    return item;
}

void CToolPanel::onItemClicked()
{
    if (auto *item = qobject_cast<CToolPanelItem *>(sender()))
        emit itemClicked(item->data(CToolPanelItem::IdRole).toInt());
}

void CToolPanel::onItemHovered()
{
    if (auto *item = qobject_cast<CToolPanelItem *>(sender()))
        emit itemHovered(item->data(CToolPanelItem::IdRole).toInt());
}
