/*
 * Defines the auxiliary widgets logging category, named "client.auxwidgets".
 */
#include "auxwidgetslog.h"

Q_LOGGING_CATEGORY(lcAuxWidgets, "client.auxwidgets")
