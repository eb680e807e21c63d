#pragma once
// The end of the program once it is decided (the operator's quit, or a restart the program
// decided): every window closes, and none asks the operator anything on the way.
namespace ProgramEnd {

// Closes every top-level window. A window that only hides at a close (a box kept for reuse)
// does not stop the others from closing.
void closeAllWindows();
// True while closeAllWindows runs.
bool closing();

} // namespace ProgramEnd
