/*
 * Defines the logging category lcHttpLib under the name client.httplib.
 */
#include "httplog.h"

Q_LOGGING_CATEGORY(lcHttpLib, "client.httplib")
