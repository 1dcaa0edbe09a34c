/*
 * Fills a table of sd-bus function pointers at run time and hands out one copy shared by the whole
 * process. Load either yields a full table or nothing, and SdBus keeps that outcome.
 * SystemBusMayBeThere loads nothing, so it can be asked first.
 */
#include "platform/sd_bus_library.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/loaded_symbol.h"

namespace tessaly::platform {
namespace {

constexpr char kLibraryName[] = "libsystemd.so.0";
constexpr char kSystemBusSocket[] = "/run/dbus/system_bus_socket";

// Loaded once and kept for the life of the process: buses made with it may
// live until the end.
std::optional<SdBusCalls> Load() {
  SdBusCalls calls;
  // The symbol name is only a string, so nothing ties it to the field beside it. A new call needs
  // a field in SdBusCalls and a line here, or its pointer stays null.
  const std::string problem = LoadLibraryCalls(kLibraryName, [&calls](SymbolBinder& bind) {
    bind("sd_bus_add_match", calls.add_match);
    bind("sd_bus_call_method", calls.call_method);
    bind("sd_bus_error_free", calls.error_free);
    bind("sd_bus_flush_close_unref", calls.flush_close_unref);
    bind("sd_bus_get_events", calls.get_events);
    bind("sd_bus_get_fd", calls.get_fd);
    bind("sd_bus_get_property_trivial", calls.get_property_trivial);
    bind("sd_bus_get_timeout", calls.get_timeout);
    bind("sd_bus_message_enter_container", calls.message_enter_container);
    bind("sd_bus_message_exit_container", calls.message_exit_container);
    bind("sd_bus_message_is_signal", calls.message_is_signal);
    bind("sd_bus_message_read", calls.message_read);
    bind("sd_bus_message_skip", calls.message_skip);
    bind("sd_bus_message_unref", calls.message_unref);
    bind("sd_bus_new", calls.make_new);
    bind("sd_bus_open_system", calls.open_system);
    bind("sd_bus_process", calls.process);
    bind("sd_bus_set_address", calls.set_address);
    bind("sd_bus_set_bus_client", calls.set_bus_client);
    bind("sd_bus_set_method_call_timeout", calls.set_method_call_timeout);
    bind("sd_bus_set_property", calls.set_property);
    bind("sd_bus_slot_unref", calls.slot_unref);
    bind("sd_bus_start", calls.start);
  });
  // An empty text means success; otherwise the pointers already bound are dropped too.
  if (!problem.empty()) return std::nullopt;
  return calls;
}

}  // namespace

const SdBusCalls* SdBus() {
  // Initialised once even when threads race here. A failure is kept as well: later calls return
  // nullptr without another try.
  static const std::optional<SdBusCalls> calls = Load();
  return calls ? &*calls : nullptr;
}

bool SystemBusMayBeThere() {
  // A variable that is set but empty counts as unset and leaves the answer to the socket file.
  if (const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS"); address && *address) return true;
  return ::access(kSystemBusSocket, F_OK) == 0;
}

}  // namespace tessaly::platform
