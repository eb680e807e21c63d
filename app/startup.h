#pragma once
#include <functional>

class CMainWindow;

// The program from start to teardown; main() only calls this. Returns 0.
int runClient(int argc, char *argv[]);

// Tests: called when the main window has been shown, before the event loop runs.
extern std::function<void(CMainWindow *)> g_mainWindowShown;
