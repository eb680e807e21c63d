#include "skinlook.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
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

namespace {
// Sets the hint colour again whenever the style sheet gives the edit a new palette.
class HintColour : public QObject
{
public:
    explicit HintColour(QLineEdit *edit) : QObject(edit) { apply(edit); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish)
            apply(static_cast<QLineEdit *>(watched));
        return false;
    }

private:
    static void apply(QLineEdit *edit)
    {
        const QColor dimmed = skinVariableColor(QStringLiteral("$muted"), QColor());
        if (!dimmed.isValid() || edit->palette().color(QPalette::PlaceholderText) == dimmed)
            return;
        QPalette palette = edit->palette();
        palette.setColor(QPalette::PlaceholderText, dimmed);
        edit->setPalette(palette);
    }
};
} // namespace

void keepHintDimmed(QLineEdit *edit)
{
    edit->installEventFilter(new HintColour(edit));
}
