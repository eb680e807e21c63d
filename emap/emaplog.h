#pragma once
// Debug lines of the electronic map.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEMap)
