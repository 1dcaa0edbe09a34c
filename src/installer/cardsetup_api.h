#pragma once
/* The installer library's C interface. Each entry point takes one handle:
 * the address of the installation's CardsetupHost, through which the library
 * reads properties, sends messages, asks about and removes products, asks the
 * user and writes its debug trace. Every entry point returns 0. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
/* A C interface: its names follow C's conventions and the published entry
 * point names, not the C++ tree's. */
/* NOLINTBEGIN(readability-identifier-naming) */

#define CARDSETUP_HOST_VERSION 1u
#define CARDSETUP_ERROR_MORE_DATA 234

enum CardsetupFieldKind { CARDSETUP_FIELD_EMPTY = 0, CARDSETUP_FIELD_NUMBER = 1, CARDSETUP_FIELD_TEXT = 2 };
enum CardsetupMessageBox { CARDSETUP_MB_OK = 0, CARDSETUP_MB_YESNO = 4 };
/* Answers of message_box; 0 when no one can be asked. */
enum CardsetupAnswer { CARDSETUP_ID_NOBODY = 0, CARDSETUP_ID_OK = 1, CARDSETUP_ID_YES = 6, CARDSETUP_ID_NO = 7 };

typedef struct CardsetupField {
  int32_t kind;
  int32_t number;
  const char* text;
} CardsetupField;

typedef struct CardsetupHost {
  uint32_t version; /* CARDSETUP_HOST_VERSION */
  void* context;
  /* 0 and the value (an unset property is empty); CARDSETUP_ERROR_MORE_DATA
   * with the needed size in *size when the buffer is too small. */
  int32_t (*get_property)(void* context, const char* name, char* buffer, uint32_t* size);
  int32_t (*set_property)(void* context, const char* name, const char* value);
  int32_t (*process_message)(void* context, int32_t type, const CardsetupField* fields, uint32_t count);
  int32_t (*query_product_state)(void* context, const char* productCode);
  /* 0 on success. */
  uint32_t (*configure_product)(void* context, const char* productCode, int32_t installLevel, int32_t installState);
  int32_t (*message_box)(void* context, const char* text, const char* caption, uint32_t type);
  void (*debug_output)(void* context, const char* line);
} CardsetupHost;

typedef unsigned long CardsetupHandle;
typedef unsigned int (*CardsetupEntryPoint)(CardsetupHandle handle);

unsigned int WLAN_Install(CardsetupHandle handle);
unsigned int WLAN_ReInstall(CardsetupHandle handle);
unsigned int WLAN_InitUninstall(CardsetupHandle handle);
unsigned int WLAN_Uninstall(CardsetupHandle handle);
unsigned int WLAN_UnInstallPrevious(CardsetupHandle handle);
unsigned int WLAN_Additional(CardsetupHandle handle);

/* NOLINTEND(readability-identifier-naming) */

#ifdef __cplusplus
}
#endif
