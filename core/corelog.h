#pragma once
// The client core's diagnostic lines ("client.core"; QT_LOGGING_RULES="client.core.debug=false").
#include <QLoggingCategory>
Q_DECLARE_LOGGING_CATEGORY(lcCore)
