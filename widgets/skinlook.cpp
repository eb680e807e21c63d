#include "skinlook.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include "skincolors.h"

QIcon closeMarkIcon(const QStyle *style)
{
    QPixmap pm = style->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(QSize(14, 14));
    QPainter p(&pm);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pm.rect(), textColor());
    p.end();
    return QIcon(pm);
}

void keepRowColours(QComboBox *combo)
{
    // The combo replaces only its own list delegates when the style changes, so this one stays.
    combo->setItemDelegate(new QStyledItemDelegate(combo));
}
