/*
 * Defines the logging category used for device configuration messages.
 */
#include "deviceconfiglog.h"

Q_LOGGING_CATEGORY(lcDeviceConfig, "client.deviceconfig")
