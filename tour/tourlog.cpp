/*
 * Defines the tour code's logging category, which Qt logging rules address as client.tour.
 */
#include "tourlog.h"

// A rule such as client.tour.debug=false silences its debug messages.
Q_LOGGING_CATEGORY(lcTour, "client.tour")
