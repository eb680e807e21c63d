#pragma once
// Room for a control's text. A form gives many controls a fixed or least width or height; in the
// skin's font at 120 or 144 DPI, or in a longer translation, their text needs more. The size set
// now stays the least the control keeps, and it grows to what its style asks for its text:
// measured when it is shown, and again at each change of its font or style.
#include <Qt>

class QWidget;

void keepTextRoom(QWidget *control, Qt::Orientations directions = Qt::Horizontal | Qt::Vertical);
