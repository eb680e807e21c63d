#pragma once
// The alarm library's diagnostic lines ("client.alarm").
#include <QLoggingCategory>
Q_DECLARE_LOGGING_CATEGORY(lcAlarm)
