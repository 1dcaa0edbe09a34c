#ifndef TESSALY_DOT1X_SUPPLICANT_C_API_H
#define TESSALY_DOT1X_SUPPLICANT_C_API_H
/*
 * The outside 802.1X / WPA / WPA2 supplicant library as a shared object
 * offers it: one C function per operation, found by name at run time.
 *
 * - Every operation returns a context (0 = none) or takes one; whoever
 *   receives a context releases it with AcContextRelease. Status results are
 *   contexts too.
 * - Strings are 8-bit and NUL-terminated; NULL where an argument may be none.
 * - A thumbprint is a record of a 32-bit little-endian byte count followed by
 *   that many bytes; NULL is none.
 * - The caller uses the library from one thread at a time.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AC_SUPPLICANT_API __attribute__((visibility("default")))

typedef uint64_t AcContextId;

/* The global context (type 4) for a card model. */
AC_SUPPLICANT_API AcContextId AcGlobalOpenContextA(const char* modelName);
/* 1 adapter, 2 adapter iterator, 3 credentials request, 4 global; 0 unknown. */
AC_SUPPLICANT_API int32_t AcContextType(AcContextId context);
/* Non-zero on success. */
AC_SUPPLICANT_API int32_t AcContextRelease(AcContextId context);

/* An iterator (type 2) over the adapters; Next gives an adapter (type 1) or 0. */
AC_SUPPLICANT_API AcContextId AcIterateAdapters(AcContextId global);
AC_SUPPLICANT_API AcContextId AcIterateAdaptersNext(AcContextId iterator);
/* A status; number 30 means the 6 bytes at `mac` hold the address. */
AC_SUPPLICANT_API AcContextId AcAdapterGetMacAddress(AcContextId adapter, uint8_t* mac);
AC_SUPPLICANT_API int32_t AcStatusNumber(AcContextId statusOrRequest);
/* An own handle on an adapter that outlives its iterator. */
AC_SUPPLICANT_API AcContextId AcContextCopyHandle(AcContextId adapter);

AC_SUPPLICANT_API AcContextId AcAdapterSet8021xValues(AcContextId adapter, int32_t a, int32_t b, int32_t c, int32_t d);
AC_SUPPLICANT_API AcContextId AcContextConfigWpa(AcContextId adapter, int32_t enable);
/* Either a passphrase (key NULL, keyBytes 0) or a 32-byte key (passphrase NULL). */
AC_SUPPLICANT_API AcContextId AcContextConfigWpaEx(AcContextId adapter, int32_t enable, const char* passphrase,
                                                   const char* ssid, const uint8_t* key, uint32_t keyBytes);
AC_SUPPLICANT_API AcContextId AcContextConfigResumption(AcContextId adapter, int32_t mode);

/* Credentials on an adapter or a credentials request; 0 means failure. */
AC_SUPPLICANT_API AcContextId AcContextConfigLeapCredentialsA(AcContextId context, const char* user,
                                                              const char* password);
AC_SUPPLICANT_API AcContextId AcContextConfigMd5CredentialsA(AcContextId context, const char* user,
                                                             const char* password);
AC_SUPPLICANT_API AcContextId AcContextConfigPeapCredentialsA(AcContextId context, const char* identity,
                                                              const uint8_t* serverThumbprint,
                                                              const uint8_t* clientThumbprint, int32_t innerMethod,
                                                              const char* tunnelUser, const char* tunnelPassword,
                                                              const char* serverName, int32_t flagA, int32_t flagB);
AC_SUPPLICANT_API AcContextId AcContextConfigTTLSCredentialsA(AcContextId context, const char* identity,
                                                              const uint8_t* serverThumbprint,
                                                              const uint8_t* clientThumbprint, int32_t innerMethod,
                                                              const char* tunnelUser, const char* tunnelPassword,
                                                              const char* serverName, int32_t flagA, int32_t flagB);
AC_SUPPLICANT_API AcContextId AcContextConfigTLSCredentialsA(AcContextId context, const char* identity,
                                                             const uint8_t* serverThumbprint,
                                                             const uint8_t* clientThumbprint, const char* serverName,
                                                             int32_t flagA, int32_t flagB);

AC_SUPPLICANT_API AcContextId AcAdapterAuthenticate(AcContextId adapter, int32_t flags);
AC_SUPPLICANT_API AcContextId AcAdapterAuthenticateStop(AcContextId adapter);
/* A credentials request (type 3) or a status. */
AC_SUPPLICANT_API AcContextId AcAdapterQuery(AcContextId adapter, int32_t flags);
/* What a credentials request asks for: 0-7. */
AC_SUPPLICANT_API int32_t AcCredentialsNumber(AcContextId request);

#ifdef __cplusplus
}
#endif

#endif /* TESSALY_DOT1X_SUPPLICANT_C_API_H */
