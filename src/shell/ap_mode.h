#pragma once
// The switch to the card's access-point mode. A sibling program (ApTessaly)
// runs the card as an access point; a small mode-swap program (ZvSwap) hands
// the card over. This utility makes sure the access-point program finds a
// default profile in the card's key, and on request starts the mode swap and
// ends itself.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/registry.h"
#include "shell/process_starter.h"

namespace tessaly::shell {

class ZeroConfigSwitch;

// The programs keep their Windows names on Linux too, next to this program.
inline constexpr const char* kApProgramName = "ApTessaly.exe";
inline constexpr const char* kModeSwapProgramName = "ZvSwap.exe";
inline constexpr const char* kApDefaultKeyName = "ApDefault";

// True when both programs can be opened for reading in `programDirectory`
// and a card is present.
bool HasApMode(const std::filesystem::path& programDirectory, bool cardPresent);

// "SoftAP-" and the last byte of the card's MAC address in two upper-case
// hexadecimal digits.
std::string ApDefaultSsid(std::uint8_t lastMacByte);

// The values of a new default access-point profile, in writing order (the
// SSID first). "TXPower" appears twice, as the access-point program has it.
std::vector<platform::RegValue> ApDefaultProfileValues(const std::string& ssid);

// The argument vector of the mode swap (arguments[0] is the program name).
std::vector<std::string> ModeSwapArguments(bool isUsbCard);

class ApModeSwitch {
 public:
  ApModeSwitch(platform::Registry& registry, driver::OidChannel& channel, driver::CardState& card,
               ProcessStarter& starter, std::filesystem::path programDirectory);

  bool HasApMode(bool cardPresent) const;

  // Creates <adapter key>\ApDefault when it does not exist. An existing key
  // is never changed. True when the key was created here.
  bool EnsureApDefaultProfile();

  // Stops the competing service, runs the tray's exit processing and starts
  // the mode swap; whether it started is returned but not acted on. The tray
  // calls this only while it is not busy.
  bool SwitchToApMode(ZeroConfigSwitch& zeroConfig, const std::function<void()>& exitProcessing);

 private:
  platform::Registry& registry_;
  driver::OidChannel& channel_;
  driver::CardState& card_;
  ProcessStarter& starter_;
  std::filesystem::path programDirectory_;
};

}  // namespace tessaly::shell
