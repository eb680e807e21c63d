#pragma once
// The shell's diagnostic lines ("client.app").
#include <QLoggingCategory>
Q_DECLARE_LOGGING_CATEGORY(lcApp)
