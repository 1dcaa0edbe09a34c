#include "platform/sd_bus_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace tessaly::platform {
namespace {

constexpr char kLibraryName[] = "libsystemd.so.0";
constexpr char kSystemBusSocket[] = "/run/dbus/system_bus_socket";

template <typename Call>
bool Bind(void* handle, const char* name, Call& slot) {
  slot = reinterpret_cast<Call>(::dlsym(handle, name));
  return slot != nullptr;
}

// Loaded once and kept for the life of the process: buses made with it may
// live until the end.
std::optional<SdBusCalls> Load() {
  void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  SdBusCalls calls;
  const bool all =
      Bind(handle, "sd_bus_add_match", calls.add_match) && Bind(handle, "sd_bus_call_method", calls.call_method) &&
      Bind(handle, "sd_bus_error_free", calls.error_free) &&
      Bind(handle, "sd_bus_flush_close_unref", calls.flush_close_unref) &&
      Bind(handle, "sd_bus_get_events", calls.get_events) && Bind(handle, "sd_bus_get_fd", calls.get_fd) &&
      Bind(handle, "sd_bus_get_property_trivial", calls.get_property_trivial) &&
      Bind(handle, "sd_bus_get_timeout", calls.get_timeout) &&
      Bind(handle, "sd_bus_message_enter_container", calls.message_enter_container) &&
      Bind(handle, "sd_bus_message_exit_container", calls.message_exit_container) &&
      Bind(handle, "sd_bus_message_is_signal", calls.message_is_signal) &&
      Bind(handle, "sd_bus_message_read", calls.message_read) &&
      Bind(handle, "sd_bus_message_skip", calls.message_skip) &&
      Bind(handle, "sd_bus_message_unref", calls.message_unref) && Bind(handle, "sd_bus_new", calls.make_new) &&
      Bind(handle, "sd_bus_open_system", calls.open_system) && Bind(handle, "sd_bus_process", calls.process) &&
      Bind(handle, "sd_bus_set_address", calls.set_address) &&
      Bind(handle, "sd_bus_set_bus_client", calls.set_bus_client) &&
      Bind(handle, "sd_bus_set_method_call_timeout", calls.set_method_call_timeout) &&
      Bind(handle, "sd_bus_set_property", calls.set_property) && Bind(handle, "sd_bus_slot_unref", calls.slot_unref) &&
      Bind(handle, "sd_bus_start", calls.start);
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
