#pragma once
// The tray's desktop notifications: when the link comes up, goes down, or
// the network refuses the credentials, for the activations this program
// made. The rule is plain logic over what each poll saw; the texts and the
// per-user switch live beside it.
#include <cstdint>
#include <string>
#include <string_view>

#include "dot1x/supplicant_session.h"
#include "platform/registry.h"
#include "resources/string_table.h"

namespace tessaly::shell {

enum class LinkNotice { kNone, kConnected, kDisconnected, kCredentialsRejected };

// What one poll saw.
struct LinkObservation {
  bool linkUp = false;
  // The verdict of this poll's answer (none without a supplicant in use).
  dot1x::AuthenticationVerdict verdict = dot1x::AuthenticationVerdict::kNone;
  // The card holds what this program sent, not another program's activation.
  bool ownActivation = true;
  // This program sent a new activation since the last poll (not a re-send).
  bool newActivation = false;
};

// Tells each change once: the first poll only learns where the link stands;
// a link going up or down is told when it changes; a refusal is told once
// until the link comes up or a new activation goes out, so the re-sends of a
// refused configuration stay quiet, and the link staying down after it is no
// separate news.
class LinkNoticeRule {
 public:
  // `enabled`: the user's switch. Off, or for another program's activation,
  // nothing is told, but the rule keeps following the link.
  LinkNotice Observe(const LinkObservation& seen, bool enabled);

 private:
  enum class Seen { kUnknown, kUp, kDown, kRefused };
  Seen seen_ = Seen::kUnknown;
};

struct NoticeTexts {
  std::string title;
  std::string body;
};

// The words of a notice: `ssid` is the network the link was on, or the one
// the refused activation was for.
NoticeTexts LinkNoticeTexts(LinkNotice notice, dot1x::AuthenticationVerdict verdict, std::string_view ssid,
                            resources::Language language);

// The per-user switch: HKCU\Software\DRAVENTA WLAN\Quillet "ShowNotifications"
// (DWORD). Missing or unreadable reads as on.
inline constexpr const char* kUserSettingsKey = "Software\\DRAVENTA WLAN\\Quillet";
inline constexpr const char* kShowNotificationsValue = "ShowNotifications";
bool NotificationsEnabled(platform::Registry& registry);
// False when it could not be stored.
bool SetNotificationsEnabled(platform::Registry& registry, bool enabled);

}  // namespace tessaly::shell
