#ifndef CORSETT_PICTURES_H
#define CORSETT_PICTURES_H
#include "corsett.h"

/* ---- snapshot addresses (P_Client_GetPictureURL) -------------------------------------- */
#define P_CLIENT_PICTURE_URL_LEN 1024
#ifdef __cplusplus
extern "C" {
#endif
/* Writes the download address of a snapshot on a device (pFileName as the record query
   gave it) into pUrl, a buffer of P_CLIENT_PICTURE_URL_LEN bytes, NUL-terminated. */
CORSETT_API int32_t P_Client_GetPictureURL(char* pUrl, const char* pDeviceId, int32_t nChannel,
                                           int32_t nReserved, const char* pFileName);
#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* CORSETT_PICTURES_H */
