// The tray's notification rule on its own: what each sequence of polls tells.
#include "shell/link_notices.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/registry.h"
#include "support/test_root.h"

namespace tessaly::shell {
namespace {

using dot1x::AuthenticationVerdict;

// One step of a scripted sequence. The rows below fill it by position, so the order observation,
// setting, expected notice must stay as it is.
struct Poll {
  LinkObservation seen;
  bool enabled = true;
  LinkNotice notice;  // what this poll tells
};

// The four initialisers are positional: linked, verdict, ownActivation, newActivation. The base
// observations all describe our own activation already under way; the wrappers below flip one
// flag.
LinkObservation Up() {
  return {true, AuthenticationVerdict::kNone, true, false};
}
LinkObservation Down() {
  return {false, AuthenticationVerdict::kNone, true, false};
}
// Refused here also means not linked. The table writes out by hand the one observation that
// carries a refusal while the link is still up.
LinkObservation Refused(AuthenticationVerdict verdict = AuthenticationVerdict::kPasswordRejected) {
  return {false, verdict, true, false};
}
// Takes the observation by value and returns the changed copy, so it can wrap any of the helpers
// above.
LinkObservation NewActivation(LinkObservation seen) {
  seen.newActivation = true;
  return seen;
}
LinkObservation Foreign(LinkObservation seen) {
  seen.ownActivation = false;
  return seen;
}

TEST(LinkNoticeRule, EachChangeIsToldOnce) {
  struct Case {
    const char* name;
    std::vector<Poll> polls;
  };
  // Order within a row matters, as each poll is judged against what earlier ones left behind. A
  // first poll that is up tells nothing, yet a first poll that is refused does tell. After a
  // refusal is told, a plain Down does not re-arm it: Refused, Down, Refused tells once, while a
  // new activation or a connection in between lets the next refusal be told. When a link drops
  // together with a refusal, the refusal is told instead of the disconnection. In the setting-off
  // row the last poll can tell kConnected only because the silent polls before it were still
  // recorded.
  const Case cases[] = {
      {"nothing changed", {{Down(), true, LinkNotice::kNone}, {Down(), true, LinkNotice::kNone}}},
      {"the first poll only learns", {{Up(), true, LinkNotice::kNone}, {Up(), true, LinkNotice::kNone}}},
      {"connected", {{Down(), true, LinkNotice::kNone}, {Up(), true, LinkNotice::kConnected}}},
      {"disconnected",
       {{Up(), true, LinkNotice::kNone}, {Down(), true, LinkNotice::kDisconnected}, {Down(), true, LinkNotice::kNone}}},
      {"rejected credentials, once",
       {{Down(), true, LinkNotice::kNone},
        {Refused(), true, LinkNotice::kCredentialsRejected},
        {Down(), true, LinkNotice::kNone},
        {Refused(), true, LinkNotice::kNone}}},
      {"a refused identity or certificate too",
       {{Refused(AuthenticationVerdict::kIdentityRejected), true, LinkNotice::kCredentialsRejected},
        {Up(), true, LinkNotice::kConnected},
        {Refused(AuthenticationVerdict::kCertificateRejected), true, LinkNotice::kCredentialsRejected}}},
      {"the card's own failure is no refusal",
       {{Down(), true, LinkNotice::kNone},
        {Refused(AuthenticationVerdict::kMethodNotCarried), true, LinkNotice::kNone}}},
      {"a refusal while linked ends the link without a second word",
       {{Up(), true, LinkNotice::kNone},
        {{true, AuthenticationVerdict::kPasswordRejected, true, false}, true, LinkNotice::kCredentialsRejected},
        {Down(), true, LinkNotice::kNone}}},
      {"a new activation hears its own refusal",
       {{Refused(), true, LinkNotice::kCredentialsRejected},
        {NewActivation(Down()), true, LinkNotice::kNone},
        {Refused(), true, LinkNotice::kCredentialsRejected}}},
      {"connected after a refusal",
       {{Refused(), true, LinkNotice::kCredentialsRejected}, {Up(), true, LinkNotice::kConnected}}},
      {"setting off: nothing, but the link is followed",
       {{Down(), false, LinkNotice::kNone},
        {Up(), false, LinkNotice::kNone},
        {Refused(), false, LinkNotice::kNone},
        {Up(), true, LinkNotice::kConnected}}},
      {"another program's activation: nothing",
       {{Down(), true, LinkNotice::kNone},
        {Foreign(Up()), true, LinkNotice::kNone},
        {Foreign(Down()), true, LinkNotice::kNone},
        {Foreign(Refused()), true, LinkNotice::kNone}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rule for each case, since it remembers earlier polls and would carry one case's link
    // state into the next.
    LinkNoticeRule rule;
    for (std::size_t i = 0; i < c.polls.size(); ++i) {
      // Observe changes the rule's state, so it must run exactly once per poll and in order. A
      // mismatch doesn't stop the loop, so later polls are still checked.
      EXPECT_EQ(rule.Observe(c.polls[i].seen, c.polls[i].enabled), c.polls[i].notice) << "poll " << i;
    }
  }
}

TEST(LinkNoticeTexts, NameTheNetworkInEitherLanguage) {
  using resources::Language;
  struct Case {
    LinkNotice notice;
    Language language;
    const char* title;
    const char* body;
  };
  const Case cases[] = {
      {LinkNotice::kConnected, Language::English, "Connected", "You are now connected to 50%s."},
      {LinkNotice::kDisconnected, Language::English, "Disconnected", "The connection to 50%s was lost."},
      {LinkNotice::kCredentialsRejected, Language::English, "Authentication failed",
       "Could not connect to 50%s.\nThe network rejected the password. Check what you entered and connect again."},
      {LinkNotice::kConnected, Language::TraditionalChinese, "已連線", "您已連線到 50%s。"},
      {LinkNotice::kCredentialsRejected, Language::TraditionalChinese, "驗證失敗",
       "無法連線到 50%s。\n網路拒絕了密碼。請檢查輸入的內容，然後再連線一次。"},
      {LinkNotice::kNone, Language::English, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The network name holds a percent sequence on purpose: it must come out unchanged, which
    // would fail if the name were ever used as a format string. The kNone row gets the same name
    // and verdict and still expects both texts empty.
    const NoticeTexts texts = LinkNoticeTexts(c.notice, AuthenticationVerdict::kPasswordRejected, "50%s", c.language);
    EXPECT_EQ(texts.title, c.title);
    EXPECT_EQ(texts.body, c.body);
  }
}

TEST(NotificationSwitch, OnUnlessTheUserTurnedItOff) {
  // Declared before the registry so that it is destroyed after it, as the registry's file lies
  // under this root.
  testing::TestRoot root;
  auto registry = platform::OpenRegistry(root / "registry.db");
  ASSERT_NE(registry, nullptr);
  EXPECT_TRUE(NotificationsEnabled(*registry)) << "on by default";
  ASSERT_TRUE(SetNotificationsEnabled(*registry, false));
  EXPECT_FALSE(NotificationsEnabled(*registry));
  // Reads the stored value directly, pinning how off is kept: a DWORD of 0 under the current user,
  // not merely a missing value.
  EXPECT_EQ(registry->GetDword(platform::RegRoot::CurrentUser, kUserSettingsKey, kShowNotificationsValue), 0u);
  ASSERT_TRUE(SetNotificationsEnabled(*registry, true));
  EXPECT_TRUE(NotificationsEnabled(*registry));
  // A value of another type is no answer: the default holds.
  ASSERT_TRUE(registry->SetText(platform::RegRoot::CurrentUser, kUserSettingsKey, kShowNotificationsValue, "no"));
  // The text "no" is not read as off; only the value's type counts here.
  EXPECT_TRUE(NotificationsEnabled(*registry));
}

}  // namespace
}  // namespace tessaly::shell
