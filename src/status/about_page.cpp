#include "status/about_page.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "driver/oid_catalog.h"
#include "platform/hex_text.h"
#include "status/file_version.h"
#include "status/text_format.h"

namespace tessaly::status {
namespace {

using namespace about_ids;

namespace str = resources::str;

// Label control → string.
constexpr std::array<std::pair<int, resources::StringId>, 9> kLabels{{
    {1173, str::kUtilityVersionLabel},
    {1174, str::kDateLabel},
    {1175, str::kDriverVersionLabel},
    {1176, str::kDateLabel},
    {kEepromLabel, str::kEepromVersionLabel},
    {1179, str::kIpAddressLabel},
    {1178, str::kPhysicalAddressLabel},
    {1181, str::kSubnetMaskLabel},
    {1182, str::kDefaultGatewayLabel},
}};

// The first system code that has a driver file (Windows 98).
constexpr std::int32_t kFirstCodeWithDriverFile = driver::kOsWin98;

}  // namespace

std::optional<std::filesystem::path> DriverVersionFile(const driver::CardState& card) {
  if (card.osVersionCode < kFirstCodeWithDriverFile || card.devicePath.empty()) return std::nullopt;
  return std::filesystem::path(card.devicePath + ".version");
}

CAboutPage::CAboutPage(platform::ControlView& view, driver::OidChannel& channel, const driver::CardState& card,
                       platform::TimerService& timers, NetInterfaceSource& interfaces, resources::Language language,
                       ProgramFile program)
    : view_(view),
      queries_(channel),
      card_(card),
      timers_(timers),
      interfaces_(interfaces),
      language_(language),
      program_(std::move(program)) {}

CAboutPage::~CAboutPage() {
  timers_.Stop(timerId_);
}

void CAboutPage::OnInitPage() {
  ShowProgramRow(kProgramVersion, kProgramDate);
  ShowDriverRow();

  const auto eeprom = queries_.Eeprom();
  view_.SetText(kEepromVersion, eeprom ? Format("%d.%d", eeprom->major, eeprom->minor) : std::string());
  view_.SetVisible(kEepromVersion, eeprom.has_value());
  view_.SetVisible(kEepromLabel, eeprom.has_value());

  mac_ = queries_.CurrentAddress().value_or(driver::MacAddress{});
  view_.SetText(kMacAddress, platform::MacText(mac_));

  for (const auto& [control, string] : kLabels) view_.SetText(control, resources::LoadString(string, language_));
}

void CAboutPage::ShowProgramRow(int versionControl, int dateControl) {
  // Without a readable version both texts stay empty, as for a file without
  // version information.
  const auto version = ParseFileVersion(program_.version);
  view_.SetText(versionControl, version ? FileVersionText(*version) : std::string());
  view_.SetText(dateControl, version ? FileDateText(program_.executable) : std::string());
}

void CAboutPage::ShowDriverRow() {
  const auto file = DriverVersionFile(card_);
  std::error_code error;
  if (!file || !std::filesystem::exists(*file, error)) {
    // No driver file to look at: the simulated driver is built and shipped
    // with this program, so its version is the program's own.
    ShowProgramRow(kDriverVersion, kDriverDate);
    return;
  }
  const auto content = ReadSmallTextFile(*file);
  const auto version = content ? ParseFileVersion(*content) : std::nullopt;
  view_.SetText(kDriverVersion, version ? FileVersionText(*version) : std::string());
  view_.SetText(kDriverDate, version ? FileDateText(*file) : std::string());
}

void CAboutPage::OnActivate() {
  RefreshIpConfiguration();
  timers_.Stop(timerId_);
  timerId_ = timers_.Start(std::chrono::milliseconds(kRefreshPeriodMs), [this](platform::TimerId) { OnTimer(); });
}

void CAboutPage::OnDeactivate() {
  timers_.Stop(timerId_);
  timerId_ = 0;
}

void CAboutPage::OnTimer() {
  RefreshIpConfiguration();
}

void CAboutPage::RefreshIpConfiguration() {
  view_.SetText(kGateway, "");
  view_.SetText(kIpAddress, "");
  view_.SetText(kSubnetMask, "");
  // An unread MAC (all zero) must not match the loopback interface, whose
  // hardware address is six zero bytes.
  if (std::all_of(mac_.begin(), mac_.end(), [](std::uint8_t b) { return b == 0; })) return;

  for (const NetInterface& item : interfaces_.List()) {
    if (!std::equal(item.hardwareAddress.begin(), item.hardwareAddress.end(), mac_.begin(), mac_.end())) continue;
    // A matching interface without IPv4 (a bridge port sharing the bridge's
    // MAC, say) does not wipe what another one showed.
    if (item.addresses.empty()) continue;
    view_.SetText(kIpAddress, item.addresses.front().address);
    view_.SetText(kSubnetMask, item.addresses.front().mask);
    view_.SetText(kGateway, item.gateways.empty() ? std::string() : item.gateways.front());
  }
}

}  // namespace tessaly::status
