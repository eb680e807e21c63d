#pragma once
// The playback screens' diagnostic lines ("client.playback").
#include <QLoggingCategory>
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)
