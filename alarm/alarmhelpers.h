#pragma once
// Small helpers shared by the alarm screens.
#include <QLatin1String>
#include <QString>

#include "cinitlanguage.h"

// Gives a widget its object name (the skin's selectors and the tests find it by that name).
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
