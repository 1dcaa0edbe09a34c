/*
 * Reads an interface's state from sysfs text files and changes it through rfkill, ioctls and
 * rtnetlink. The small readers turn a missing or unreadable file into nullopt or 0, so absent
 * sysfs entries do not throw there. Unblocking the radio is a two-step job: SetSoftBlocked writes
 * the switch, then BringUp retries until the kernel accepts the interface as up.
 */
#include "wifi/linux_interface.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fstream>
#include <system_error>

#include "platform/unique_fd.h"
#include "wifi/interface_addresses.h"

namespace tessaly::wifi {
namespace {

// A missing or empty file gives nullopt; a blank first line gives an empty string.
std::optional<std::string> ReadLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

// Returns 0 for a missing file or text without a leading number, so callers cannot tell that from
// a real 0.
std::uint64_t ReadNumber(const std::filesystem::path& file) {
  const auto line = ReadLine(file);
  if (!line || line->empty()) return 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(line->c_str(), &end, 10);
  return end != nullptr && end != line->c_str() ? value : 0;
}

}  // namespace

std::uint16_t VersionCodeOf(const std::string& text) {
  unsigned major = 0, minor = 0;
  std::size_t at = 0;
  auto number = [&](unsigned& out) {
    const std::size_t start = at;
    // Three digits at most keep the number from overflowing. "2024.1" reads 202, then meets '4'
    // instead of '.', so the minor stays 0 and the code is 0xCA00.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3)
      out = out * 10 + (text[at++] - '0');
    return at > start;
  };
  if (!number(major)) return 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    number(minor);
  }
  // Each part keeps its low byte: "5.15.3" gives 0x050F, and a minor of 300 becomes 0x2C.
  return static_cast<std::uint16_t>(((major & 0xFF) << 8) | (minor & 0xFF));
}

// netFolder_ is declared before sysRoot_, so it is built from the parameter before that is moved
// away. Reordering the members would break this.
LinuxInterface::LinuxInterface(std::string name, std::filesystem::path sysRoot)
    : name_(name), netFolder_(sysRoot / "class" / "net" / name), sysRoot_(std::move(sysRoot)) {}

std::optional<Mac> LinuxInterface::Address() {
  const auto line = ReadLine(netFolder_ / "address");
  return line ? ParseMac(*line) : std::nullopt;
}

InterfaceCounters LinuxInterface::Counters() {
  const auto stats = netFolder_ / "statistics";
  InterfaceCounters c;
  c.rxPackets = ReadNumber(stats / "rx_packets");
  c.txPackets = ReadNumber(stats / "tx_packets");
  c.rxBytes = ReadNumber(stats / "rx_bytes");
  c.txBytes = ReadNumber(stats / "tx_bytes");
  c.rxErrors = ReadNumber(stats / "rx_errors");
  c.txErrors = ReadNumber(stats / "tx_errors");
  c.rxDropped = ReadNumber(stats / "rx_dropped");
  c.multicast = ReadNumber(stats / "multicast");
  c.rxCrcErrors = ReadNumber(stats / "rx_crc_errors");
  return c;
}

std::optional<std::filesystem::path> LinuxInterface::RfkillFolder() const {
  std::error_code ec;
  // With the error code, a missing phy80211 folder yields an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(netFolder_ / "phy80211", ec)) {
    if (entry.path().filename().string().rfind("rfkill", 0) == 0) return entry.path();
  }
  return std::nullopt;
}

std::optional<RadioSwitches> LinuxInterface::Radio() {
  const auto folder = RfkillFolder();
  if (!folder) return std::nullopt;
  return RadioSwitches{ReadNumber(*folder / "soft") != 0, ReadNumber(*folder / "hard") != 0};
}

bool LinuxInterface::SetSoftBlocked(bool blocked) {
  const auto folder = RfkillFolder();
  if (!folder) return false;
  std::ofstream out(*folder / "soft");
  out << (blocked ? "1" : "0");
  // Pushes the buffered text to the kernel now, so a refused write shows in the check below.
  out.flush();
  if (!out) return false;
  return blocked || BringUp();
}

bool LinuxInterface::BringUp() {
  // Twenty tries 25 ms apart: the caller may be held for about half a second.
  constexpr int kTries = 20;
  constexpr std::chrono::milliseconds kPause{25};
  const platform::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  // The name must leave room for the terminating zero, which the zeroed request supplies.
  if (!fd.valid() || name_.size() >= IFNAMSIZ) return false;
  // The radio comes back a moment after the switch; until then the kernel
  // refuses to bring the interface up.
  for (int i = 0; i < kTries; ++i) {
    ifreq request{};
    std::memcpy(request.ifr_name, name_.c_str(), name_.size());
    // Flags are read afresh on each try, so the others are written back as they stand.
    if (::ioctl(fd.get(), SIOCGIFFLAGS, &request) != 0) return false;
    if (request.ifr_flags & IFF_UP) return true;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(fd.get(), SIOCSIFFLAGS, &request) == 0) return true;
    std::this_thread::sleep_for(kPause);
  }
  return false;
}

std::uint16_t LinuxInterface::DriverVersion() {
  // A module that declares its version says it; most wireless drivers ship
  // with the kernel and carry the kernel's.
  std::error_code ec;
  const auto module = std::filesystem::read_symlink(netFolder_ / "device" / "driver" / "module", ec);
  if (!ec) {
    const auto version = ReadLine(sysRoot_ / "module" / module.filename() / "version");
    // A version text that yields 0 falls through to the kernel release.
    if (version && VersionCodeOf(*version) != 0) return VersionCodeOf(*version);
  }
  utsname names{};
  if (::uname(&names) != 0) return 0;
  return VersionCodeOf(names.release);
}

bool LinuxInterface::ClearAddresses() {
  const unsigned index = ::if_nametoindex(name_.c_str());
  // Set beforehand for index 0, where the removal is not attempted and nothing else would fill in
  // the message.
  std::string error = "no interface " + name_;
  if (index != 0 && ClearInterfaceAddresses(index, error)) return true;
  std::fprintf(stderr, "tessaly-wifid: clearing %s's old addresses: %s\n", name_.c_str(), error.c_str());
  return false;
}

}  // namespace tessaly::wifi
