#pragma once
// GL work of the render thread that needs GLEW's header, kept apart from Qt's GL headers.

// glewInit on the current context, then the thread's fixed GL state; false when GLEW fails.
bool glSetupCurrentContext();
void glFlushCurrent();
// Swaps the buffers of the current GLX drawable; false when there is none.
bool glSwapCurrent();
