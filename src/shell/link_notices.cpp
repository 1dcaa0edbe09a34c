/*
 * Works out from each poll of the link whether the user should hear of a change, words that notice
 * in the chosen language, and keeps the per-user switch in the registry. LinkNoticeRule carries
 * its state from one poll to the next, so polls must reach it in order. The wording functions hold
 * no state.
 */
#include "shell/link_notices.h"

#include "dot1x/rejection_texts.h"

namespace tessaly::shell {

namespace str = resources::str;

LinkNotice LinkNoticeRule::Observe(const LinkObservation& seen, bool enabled) {
  // A new activation rearms the warning: refused, refused gives one notice, but refused, new
  // activation, refused gives two.
  if (seen.newActivation && seen_ == Seen::kRefused) seen_ = Seen::kDown;
  LinkNotice notice = LinkNotice::kNone;
  if (dot1x::IsCredentialRejection(seen.verdict)) {
    if (seen_ != Seen::kRefused) notice = LinkNotice::kCredentialsRejected;
    seen_ = Seen::kRefused;
  } else if (seen.linkUp) {
    // kUnknown is left out, so a link already up at the first poll is learned silently.
    if (seen_ == Seen::kDown || seen_ == Seen::kRefused) notice = LinkNotice::kConnected;
    seen_ = Seen::kUp;
  } else {
    if (seen_ == Seen::kUp) notice = LinkNotice::kDisconnected;
    // kRefused survives polls without a link; falling to kDown here would let the next refusal be
    // told again.
    if (seen_ != Seen::kRefused) seen_ = Seen::kDown;
  }
  // Filtering comes after the state update, so switching notices on later does not release an old
  // change.
  return enabled && seen.ownActivation ? notice : LinkNotice::kNone;
}

NoticeTexts LinkNoticeTexts(LinkNotice notice, dot1x::AuthenticationVerdict verdict, std::string_view ssid,
                            resources::Language language) {
  const auto text = [language](resources::StringId id) { return resources::LoadString(id, language); };
  switch (notice) {
    case LinkNotice::kConnected:
      return {text(str::kConnected), resources::FillSlot(text(str::kNoticeConnectedTo), ssid)};
    case LinkNotice::kDisconnected:
      return {text(str::kDisconnected), resources::FillSlot(text(str::kNoticeDisconnectedFrom), ssid)};
    case LinkNotice::kCredentialsRejected:
      return {text(str::kAuthenticationFailed), dot1x::RejectionMessage(verdict, ssid, language)};
    case LinkNotice::kNone:
      break;
  }
  return {};
}

bool NotificationsEnabled(platform::Registry& registry) {
  const std::optional<platform::RegValue> value =
      registry.GetValue(platform::RegRoot::CurrentUser, kUserSettingsKey, kShowNotificationsValue);
  if (!value) return true;
  const std::optional<std::uint32_t> number = value->AsDword();
  return !number || *number != 0;
}

bool SetNotificationsEnabled(platform::Registry& registry, bool enabled) {
  return registry.CreateKey(platform::RegRoot::CurrentUser, kUserSettingsKey) &&
         registry.SetDword(platform::RegRoot::CurrentUser, kUserSettingsKey, kShowNotificationsValue, enabled ? 1 : 0);
}

}  // namespace tessaly::shell
