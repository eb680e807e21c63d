#pragma once
// Small pieces that make widgets show what they mean under any skin.
#include <QIcon>

class QComboBox;
class QLineEdit;
class QStyle;

// The style's title-bar close icon in the skin's text colour: a close mark that shows on dark
// and light skins alike.
QIcon closeMarkIcon(const QStyle *style);

// The combo's list draws each row's own text colour (ForegroundRole); a styled combo list draws
// its rows as menu items in the style sheet's colour otherwise.
void keepRowColours(QComboBox *combo);

// The line edit's hint (its placeholder text) in the skin's dimmed colour: a style sheet gives
// it the full text colour, so an empty field would look filled in.
void keepHintDimmed(QLineEdit *edit);
