/*
 * Registers the library's compiled-in images with Qt's resource system, once.
 */
#include "auxwidgetimages.h"

#include <QtGlobal>

void initAuxWidgetImages()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(auxwidgets_images);
        return true;
    }();
    Q_UNUSED(done);
}
