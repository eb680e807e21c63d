/*
 * Defines the logging category lcRecords, declared in the header, under the name client.records.
 */
#include "recordslog.h"

Q_LOGGING_CATEGORY(lcRecords, "client.records")
