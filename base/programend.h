#pragma once
// The end of the program once it is decided (the operator's quit, or a restart the program
// decided): every window closes, and none asks the operator anything on the way.
#include <functional>

namespace ProgramEnd {

// What every end of the program does before its windows close, whichever way it ends (the
// quit, a restart after the settings or after the server's word): the work handed to workers
// is carried out or told. Set by the main window; an empty function clears it.
void setFirstStep(std::function<void()> step);

// Runs the first step (once, however often it is asked), then closes every top-level window.
// A window that only hides at a close (a box kept for reuse) does not stop the others from
// closing.
void closeAllWindows();
// True while closeAllWindows runs.
bool closing();

// The program's own quit, which the main window sets while it stands (unsaved work settled
// with the operator, decoder work finished, every window closed); false when the operator
// chose to stay. Empty: nothing to settle.
void setQuit(std::function<bool()> quit);
// Every end the program decides (a restart for a password, a setting or the server's word)
// goes through here: the quit set, else every window closes. False: the operator stays, and
// the program goes on as it was; or a quit already runs, which ends with the restart.
bool quit();

} // namespace ProgramEnd
