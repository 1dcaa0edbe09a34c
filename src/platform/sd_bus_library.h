#pragma once
// libsystemd's sd-bus, loaded on first use rather than linked: most runs of
// the programs (a tessalyctl command) never talk to NetworkManager, and the
// library with its five dependencies is a large part of starting one.
#include <systemd/sd-bus.h>

namespace tessaly::platform {

// The sd-bus calls this system makes.
struct SdBusCalls {
  decltype(&::sd_bus_add_match) add_match = nullptr;
  decltype(&::sd_bus_call_method) call_method = nullptr;
  decltype(&::sd_bus_error_free) error_free = nullptr;
  decltype(&::sd_bus_flush_close_unref) flush_close_unref = nullptr;
  decltype(&::sd_bus_get_events) get_events = nullptr;
  decltype(&::sd_bus_get_fd) get_fd = nullptr;
  decltype(&::sd_bus_get_property_trivial) get_property_trivial = nullptr;
  decltype(&::sd_bus_get_timeout) get_timeout = nullptr;
  decltype(&::sd_bus_message_enter_container) message_enter_container = nullptr;
  decltype(&::sd_bus_message_exit_container) message_exit_container = nullptr;
  decltype(&::sd_bus_message_is_signal) message_is_signal = nullptr;
  decltype(&::sd_bus_message_read) message_read = nullptr;
  decltype(&::sd_bus_message_skip) message_skip = nullptr;
  decltype(&::sd_bus_message_unref) message_unref = nullptr;
  decltype(&::sd_bus_new) make_new = nullptr;
  decltype(&::sd_bus_open_system) open_system = nullptr;
  decltype(&::sd_bus_process) process = nullptr;
  decltype(&::sd_bus_set_address) set_address = nullptr;
  decltype(&::sd_bus_set_bus_client) set_bus_client = nullptr;
  decltype(&::sd_bus_set_method_call_timeout) set_method_call_timeout = nullptr;
  decltype(&::sd_bus_set_property) set_property = nullptr;
  decltype(&::sd_bus_slot_unref) slot_unref = nullptr;
  decltype(&::sd_bus_start) start = nullptr;
};

// The calls, loaded on the first ask; nullptr when libsystemd cannot be
// loaded or lacks one of them (then there is no bus to talk to).
const SdBusCalls* SdBus();

// Whether a system bus may be listening: its address is given in the
// environment, or the standard socket is there. No bus, no need to load
// the library only to fail to connect.
bool SystemBusMayBeThere();

}  // namespace tessaly::platform
