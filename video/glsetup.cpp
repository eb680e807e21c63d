#include <GL/glew.h>
#include <GL/glxew.h>

#include <mutex>

#include "glsetup.h"

bool glSetupCurrentContext()
{
    // GLEW's function table is shared by every render thread.
    static std::mutex mutex;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (glewInit() != GLEW_OK)
            return false;
    }
    glShadeModel(GL_SMOOTH);
    glClearColor(0.6f, 0.2f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    return true;
}

void glFlushCurrent()
{
    glFlush();
}

bool glSwapCurrent()
{
    // The window is not one of Qt's own, so the buffers are swapped on the drawable directly.
    Display *display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable)
        return false;
    glXSwapBuffers(display, drawable);
    return true;
}
