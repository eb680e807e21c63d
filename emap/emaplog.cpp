/*
 * Defines the lcEMap logging category, named "client.emap".
 */
#include "emaplog.h"

Q_LOGGING_CATEGORY(lcEMap, "client.emap")
