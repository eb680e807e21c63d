/*
 * Defines the picture map logging category, named "client.picturemap".
 */
#include "picturemaplog.h"

Q_LOGGING_CATEGORY(lcPictureMap, "client.picturemap")
