// A supplicant library that offers every operation but the last one the
// loader binds: it must not be used.
#include "dot1x/supplicant_c_api.h"

extern "C" {

// The bodies are fixed answers without state; which names exist is what counts here. C linkage
// keeps those names unmangled, so they can be found by their plain text.
AcContextId AcGlobalOpenContextA(const char*) {
  return 1;
}
int32_t AcContextType(AcContextId) {
  return 4;
}
// Reports success for any id, as nothing here tracks contexts.
int32_t AcContextRelease(AcContextId) {
  return 1;
}
AcContextId AcIterateAdapters(AcContextId) {
  return 0;
}
AcContextId AcIterateAdaptersNext(AcContextId) {
  return 0;
}
AcContextId AcAdapterGetMacAddress(AcContextId, uint8_t*) {
  return 0;
}
int32_t AcStatusNumber(AcContextId) {
  return 0;
}
AcContextId AcContextCopyHandle(AcContextId) {
  return 0;
}
AcContextId AcAdapterSet8021xValues(AcContextId, int32_t, int32_t, int32_t, int32_t) {
  return 0;
}
AcContextId AcContextConfigWpa(AcContextId, int32_t) {
  return 0;
}
AcContextId AcContextConfigWpaEx(AcContextId, int32_t, const char*, const char*, const uint8_t*, uint32_t) {
  return 0;
}
AcContextId AcContextConfigResumption(AcContextId, int32_t) {
  return 0;
}
AcContextId AcContextConfigLeapCredentialsA(AcContextId, const char*, const char*) {
  return 0;
}
AcContextId AcContextConfigMd5CredentialsA(AcContextId, const char*, const char*) {
  return 0;
}
AcContextId AcContextConfigPeapCredentialsA(AcContextId, const char*, const uint8_t*, const uint8_t*, int32_t,
                                            const char*, const char*, const char*, int32_t, int32_t) {
  return 0;
}
AcContextId AcContextConfigTTLSCredentialsA(AcContextId, const char*, const uint8_t*, const uint8_t*, int32_t,
                                            const char*, const char*, const char*, int32_t, int32_t) {
  return 0;
}
// Shorter than the two tunnelled forms by the inner method and the two tunnel texts.
AcContextId AcContextConfigTLSCredentialsA(AcContextId, const char*, const uint8_t*, const uint8_t*, const char*,
                                           int32_t, int32_t) {
  return 0;
}
AcContextId AcAdapterAuthenticate(AcContextId, int32_t) {
  return 0;
}
AcContextId AcAdapterAuthenticateStop(AcContextId) {
  return 0;
}
// Adding the one absent operation after this would complete the set and defeat the purpose. If the
// loader comes to bind further operations, they need stubs here too, or a refusal no longer shows
// that the last name is checked.
AcContextId AcAdapterQuery(AcContextId, int32_t) {
  return 0;
}
// AcCredentialsNumber is missing.

}  // extern "C"
