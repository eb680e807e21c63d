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
        // A field that takes no input shows its text as the hint shows elsewhere: its hint is
        // dimmer still, so that it never reads as a value.
        const QColor dimmedMore = skinVariableColor(QStringLiteral("$indicator"), dimmed);
        const QPalette &now = edit->palette();
        if (!dimmed.isValid()
            || (now.color(QPalette::Active, QPalette::PlaceholderText) == dimmed
                && now.color(QPalette::Inactive, QPalette::PlaceholderText) == dimmed
                && now.color(QPalette::Disabled, QPalette::PlaceholderText) == dimmedMore))
            return;
        QPalette palette = now;
        palette.setColor(QPalette::Active, QPalette::PlaceholderText, dimmed);
        palette.setColor(QPalette::Inactive, QPalette::PlaceholderText, dimmed);
        palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, dimmedMore);
        edit->setPalette(palette);
    }
};
} // namespace

void keepHintDimmed(QLineEdit *edit)
{
    edit->installEventFilter(new HintColour(edit));
}
