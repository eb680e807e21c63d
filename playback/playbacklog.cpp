/*
 * Defines the logging category that the header declares for the playback screens.
 */
#include "playbacklog.h"

Q_LOGGING_CATEGORY(lcPlayback, "client.playback")
