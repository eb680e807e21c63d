#pragma once
// Small helpers shared by the live view's sources.
#include <QString>

#include "cglobalregistry.h"
#include "cinitlanguage.h"

class CPlayWndInfo;

// The registry's record of a play window; none for a null handle.
inline CPlayWndInfo *playWndRecord(void *hWnd)
{
    return hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
}
