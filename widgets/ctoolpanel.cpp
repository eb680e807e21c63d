#include "ctoolpanel.h"

#include "cinitlanguage.h"
#include "doubleclickguard.h"
#include "textroom.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// An item's width for the letters of a 96 DPI screen.
const int kItemWidth = 145;
} // namespace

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
    // Centred, for a text narrowed to balance its lines (balanceLines).
    l->addWidget(m_title, 0, Qt::AlignHCenter);
    l->addStretch();
    l->addWidget(m_comment, 0, Qt::AlignHCenter);
    setProperty("titledAction", true);
    setProperty("subtitle", title);
}

void CToolPanelItem::setComment(const QString &comment)
{
    m_comment->setText(comment);
    balanceLines();
}

void CToolPanelItem::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    balanceLines();
}

void CToolPanelItem::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        balanceLines();
}

QSize CToolPanelItem::wrappedSize(const QLabel *label, int width) const
{
    return QFontMetrics(label->font())
        .boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, label->text())
        .size();
}

// A wrapped text takes as many lines as the item's width needs, each about as long as the
// others: the narrowest width that keeps that number of lines, so that no word or character is
// left alone on the last line. Each text is measured once for the width it has; a change of
// height alone (the panel evening out its items) measures nothing.
void CToolPanelItem::balanceLines()
{
    QLayout *l = layout();
    if (!l)
        return;
    const QMargins m = l->contentsMargins();
    const int room = width() - m.left() - m.right();
    if (room <= 0)
        return;
    m_title->ensurePolished();
    m_comment->ensurePolished();
    const QString measuredFor = QStringLiteral("%1\n%2\n%3\n%4\n%5")
                                    .arg(room)
                                    .arg(m_title->font().key(), m_comment->font().key(), m_title->text(), m_comment->text());
    if (measuredFor == m_measuredFor)
        return;
    m_measuredFor = measuredFor;
    int textHeight[2] = {0, 0};
    int n = 0;
    for (QLabel *label : {m_title, m_comment}) {
        const int height = wrappedSize(label, room).height();
        textHeight[n++] = label->text().isEmpty() ? 0 : height;
        int low = 1, high = room;
        while (low < high) {
            const int mid = (low + high) / 2;
            const QSize s = wrappedSize(label, mid);
            if (s.height() <= height && s.width() <= mid)
                high = mid;
            else
                low = mid + 1;
        }
        if (label->text().isEmpty()) {
            label->setMinimumWidth(0);
            label->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            label->setFixedWidth(high);
        }
    }
    // The icon stands in the middle, the title above it and the tip below: the items grow where
    // their lines need more than their height (a larger font, 120 or 144 DPI) instead of writing
    // them over the icon.
    const int gap = 4; // between a text and the icon
    const int above = m.top() + textHeight[0] + gap;
    const int below = textHeight[1] + gap + m.bottom();
    m_need = 2 * qMax(above, below) + iconSize().height();
    if (auto *panel = qobject_cast<CToolPanel *>(parentWidget()))
        panel->fitItems();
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

QList<CToolPanelItem *> CToolPanel::items() const
{
    return findChildren<CToolPanelItem *>(QString(), Qt::FindDirectChildrenOnly);
}

void CToolPanel::fitWidths()
{
    const QList<CToolPanelItem *> all = items();
    if (all.isEmpty())
        return;
    const QMargins m = m_layout->contentsMargins();
    const int room = (width() - m.left() - m.right()) / all.size();
    const int itemWidth = qBound(kItemWidth, room, fontScaled(this, kItemWidth));
    for (CToolPanelItem *item : all)
        if (item->width() != itemWidth || item->minimumWidth() != itemWidth)
            item->setFixedWidth(itemWidth);
}

QSize CToolPanel::minimumSizeHint() const
{
    // The items at the form's width: the panel never asks for the room of larger letters.
    const QMargins m = m_layout->contentsMargins();
    return QSize(m.left() + m.right() + kItemWidth * items().size(), QFrame::minimumSizeHint().height());
}

void CToolPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitWidths();
}

void CToolPanel::fitItems()
{
    int height = 250;
    const QList<CToolPanelItem *> all = items();
    for (CToolPanelItem *item : all)
        height = qMax(height, item->neededHeight());
    for (CToolPanelItem *item : all)
        if (item->height() != height)
            item->setFixedHeight(height);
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
    item->setFixedSize(kItemWidth, 250);
    item->setIcon(icon);
    item->setIconSize(QSize(100, 100));
    const QString key = tipKey(id);
    if (!key.isEmpty())
        item->setComment(CInitLanguage::instance()->translate(key));
    item->setData(CToolPanelItem::IdRole, id);
    m_layout->addWidget(item);
    connect(item, &QAbstractButton::clicked, this, &CToolPanel::onItemClicked);
    // The item's click shows its page where the item was: a double-click's second press acts on
    // nothing of that page.
    DoubleClickGuard::install(item);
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
