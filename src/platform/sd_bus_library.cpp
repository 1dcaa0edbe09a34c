#include "platform/sd_bus_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/loaded_symbol.h"

namespace tessaly::platform {
namespace {

constexpr char kLibraryName[] = "libsystemd.so.0";
constexpr char kSystemBusSocket[] = "/run/dbus/system_bus_socket";

// Loaded once and kept for the life of the process: buses made with it may
// live until the end.
std::optional<SdBusCalls> Load() {
  void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  SdBusCalls calls;
  const bool all =
      BindSymbol(handle, "sd_bus_add_match", calls.add_match) &&
      BindSymbol(handle, "sd_bus_call_method", calls.call_method) &&
      BindSymbol(handle, "sd_bus_error_free", calls.error_free) &&
      BindSymbol(handle, "sd_bus_flush_close_unref", calls.flush_close_unref) &&
      BindSymbol(handle, "sd_bus_get_events", calls.get_events) && BindSymbol(handle, "sd_bus_get_fd", calls.get_fd) &&
      BindSymbol(handle, "sd_bus_get_property_trivial", calls.get_property_trivial) &&
      BindSymbol(handle, "sd_bus_get_timeout", calls.get_timeout) &&
      BindSymbol(handle, "sd_bus_message_enter_container", calls.message_enter_container) &&
      BindSymbol(handle, "sd_bus_message_exit_container", calls.message_exit_container) &&
      BindSymbol(handle, "sd_bus_message_is_signal", calls.message_is_signal) &&
      BindSymbol(handle, "sd_bus_message_read", calls.message_read) &&
      BindSymbol(handle, "sd_bus_message_skip", calls.message_skip) &&
      BindSymbol(handle, "sd_bus_message_unref", calls.message_unref) &&
      BindSymbol(handle, "sd_bus_new", calls.make_new) && BindSymbol(handle, "sd_bus_open_system", calls.open_system) &&
      BindSymbol(handle, "sd_bus_process", calls.process) &&
      BindSymbol(handle, "sd_bus_set_address", calls.set_address) &&
      BindSymbol(handle, "sd_bus_set_bus_client", calls.set_bus_client) &&
      BindSymbol(handle, "sd_bus_set_method_call_timeout", calls.set_method_call_timeout) &&
      BindSymbol(handle, "sd_bus_set_property", calls.set_property) &&
      BindSymbol(handle, "sd_bus_slot_unref", calls.slot_unref) && BindSymbol(handle, "sd_bus_start", calls.start);
  if (!all) {
    ::dlclose(handle);
    return std::nullopt;
  }
  return calls;
}

}  // namespace

const SdBusCalls* SdBus() {
  static const std::optional<SdBusCalls> calls = Load();
  return calls ? &*calls : nullptr;
}

bool SystemBusMayBeThere() {
  if (const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS"); address && *address) return true;
  return ::access(kSystemBusSocket, F_OK) == 0;
}

}  // namespace tessaly::platform
