#pragma once
#include <QLoggingCategory>

// Diagnostic lines of the record query windows ("client.records").
Q_DECLARE_LOGGING_CATEGORY(lcRecords)
