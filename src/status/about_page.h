#pragma once
// The logic of the "About" page: this program's version and date, the
// driver's, the card's EEPROM version and MAC address, and the IP
// configuration of the card's network interface, refreshed every 5 seconds
// while the page is the active one.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "driver/card_queries.h"
#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/control_view.h"
#include "platform/timer_service.h"
#include "resources/string_table.h"
#include "status/net_interfaces.h"

namespace tessaly::status {

namespace about_ids {
inline constexpr int kProgramVersion = 1053;
inline constexpr int kProgramDate = 1056;
inline constexpr int kDriverVersion = 1052;
inline constexpr int kDriverDate = 1055;
inline constexpr int kEepromVersion = 1057;
inline constexpr int kEepromLabel = 1177;
inline constexpr int kIpAddress = 1061;
inline constexpr int kMacAddress = 1059;
inline constexpr int kSubnetMask = 1062;
inline constexpr int kGateway = 1060;
}  // namespace about_ids

// Where this program's own version and date come from.
struct ProgramFile {
  std::string version = TESSALY_VERSION;
  std::filesystem::path executable = "/proc/self/exe";
};

// The driver's version file: a one-line "a.b.c.d" text next to the card's
// device path, "<device path>.version". None when the system code names no
// driver file or the card has no device path.
std::optional<std::filesystem::path> DriverVersionFile(const driver::CardState& card);

class CAboutPage {
 public:
  static constexpr int kRefreshPeriodMs = 5000;

  CAboutPage(platform::ControlView& view, driver::OidChannel& channel, const driver::CardState& card,
             platform::TimerService& timers, NetInterfaceSource& interfaces, resources::Language language,
             ProgramFile program = {});
  ~CAboutPage();
  CAboutPage(const CAboutPage&) = delete;
  CAboutPage& operator=(const CAboutPage&) = delete;

  void OnInitPage();
  void OnActivate();
  void OnDeactivate();
  void OnTimer();

  bool IsPolling() const { return timerId_ != 0; }

 private:
  void ShowProgramRow(int versionControl, int dateControl);
  void ShowDriverRow();
  void RefreshIpConfiguration();

  platform::ControlView& view_;
  driver::CardQueries queries_;
  const driver::CardState& card_;
  platform::TimerService& timers_;
  NetInterfaceSource& interfaces_;
  resources::Language language_;
  ProgramFile program_;
  driver::MacAddress mac_{};
  platform::TimerId timerId_ = 0;
};

}  // namespace tessaly::status
