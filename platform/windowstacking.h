#pragma once
// Which of the program's windows a window stands in front of (X11: WM_TRANSIENT_FOR).
class QWindow;

namespace platform {

// Makes the window stand in front of the parent, a top-level window of the program, as its
// transient parent: the window manager keeps it over the parent and takes it along when the
// parent is minimised. Qt tells the window system only when the window is shown next; a window
// shown already is told now too. False when a shown window could not be told (the change then
// holds from its next show).
bool setTransientFor(QWindow *window, QWindow *parent);

} // namespace platform
