#pragma once
// A small client of wpa_supplicant's control interface: one Unix datagram
// socket bound under a folder of ours and connected to the supplicant's
// socket, one text command out and one text reply back per request. The
// client never ATTACHes, so every datagram it receives is a reply.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace tessaly::wifi {

// What the bridge needs of the supplicant: one command, one reply.
class WpaControl {
 public:
  virtual ~WpaControl() = default;
  // The reply text, or nullopt when the supplicant cannot be reached or did
  // not answer in time.
  virtual std::optional<std::string> Request(std::string_view command) = 0;
  // Why the last request came back without a reply ("" when it had one, or
  // when the reason is not known).
  virtual std::string LastFailure() const { return {}; }
  // The supplicant's socket requests go to now ("" when not a socket).
  virtual std::string Address() const { return {}; }
};

inline constexpr std::chrono::milliseconds kWpaReplyTimeout{2000};
inline constexpr std::size_t kWpaMaxReply = 16384;

class WpaControlSocket final : public WpaControl {
 public:
  // `supplicantSocket`: the supplicant's socket (its ctrl_interface folder
  // joined with the interface name); `localFolder`: where our end is bound.
  WpaControlSocket(std::string supplicantSocket, std::string localFolder);
  ~WpaControlSocket() override;
  WpaControlSocket(const WpaControlSocket&) = delete;
  WpaControlSocket& operator=(const WpaControlSocket&) = delete;

  std::optional<std::string> Request(std::string_view command) override;
  std::string LastFailure() const override { return lastFailure_; }
  std::string Address() const override { return supplicantSocket_; }

 private:
  bool Connect();
  void Disconnect();
  std::optional<std::string> Fail(std::string why);

  std::string supplicantSocket_;
  std::string localFolder_;
  std::string localPath_;
  platform::UniqueFd fd_;
  std::string lastFailure_;
};

// A datagram socket bound at a fresh name under `localFolder` and connected
// to the supplicant's socket; on failure an invalid one, `error` saying why.
// `localPath` gets our end's name, for the caller to unlink.
platform::UniqueFd ConnectToSupplicant(const std::string& supplicantSocket, const std::string& localFolder,
                                       std::string& localPath, std::string& error);

// Why connecting to the supplicant's socket at `path` failed with `error`
// (an errno), in words that say what to check: nothing there, a folder
// rather than the socket in it, a file that is no socket, nobody listening.
std::string DescribeConnectFailure(const std::string& path, int error);

// "key=value" lines (STATUS, SIGNAL_POLL, BSS) as a map; lines without '='
// are skipped.
std::map<std::string, std::string> ParseKeyValues(std::string_view reply);

// wpa_supplicant prints SSIDs with printf_encode: \\ \" \e \n \r \t and
// \xNN for other bytes outside printable ASCII. Back to the raw bytes.
std::string DecodePrintfEscapes(std::string_view text);

// Bytes as lower-case hex, the unquoted form SET_NETWORK takes for ssid,
// psk and WEP keys.
std::string HexText(std::string_view bytes);

}  // namespace tessaly::wifi
