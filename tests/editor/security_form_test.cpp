// The Authentication and Security form without a window: the lists it
// offers, which controls it shows and enables, its checks in both variants,
// and the values it hands on.
#include "editor/security_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tessaly::editor {
namespace {

namespace ids = secu_ids;
using profiles::AuthChoice;
using profiles::ProfileCheck;
using profiles::StationProfile;

// The system code is the second member of SecurityEnvironment. With 3 the authentication list
// stops at WPA-PSK; 7 and 8 give the same full list.
constexpr std::int32_t kWin98 = 3;
constexpr std::int32_t kWin2000 = 7;
constexpr std::int32_t kWinXp = 8;

// The members are the supplicant flag, then the system code. Page uses this as its default and
// Dialog has it built in, so most cases run with the full list of seven authentications.
constexpr SecurityEnvironment kWithSupplicant{true, kWinXp};

// A page form showing `profile`, as the editor fills it on activation.
SecurityForm Page(const StationProfile& profile, SecurityEnvironment environment = kWithSupplicant, CcxFlags ccx = {}) {
  SecurityForm form(SecurityVariant::Page, environment);
  // Load comes before Fill, because Fill shows what was loaded and applies rules of its own, such
  // as clearing 802.1X in ad hoc. A form that is loaded but not filled behaves differently; the
  // round trip test covers that state.
  form.LoadProfile(profile, ccx);
  form.Fill();
  return form;
}

// The user picks entries of the two lists.
void ChooseAuth(SecurityForm& form, int position) {
  // Starts from a copy of the current controls, so Take hands every other field back unchanged.
  SecurityControls c = form.Controls();
  c.authPosition = position;
  form.Take(c);
  // The notification carries no argument, so the new position must already be in the form through
  // Take, as it would be when a window reports a changed selection.
  form.AuthenticationChanged();
}
// Call this after ChooseAuth when a test needs both: what an encryption position means depends on
// the authentication. Position 0 is stored as 1 under Open but as 4 under WPA.
void ChooseEncryption(SecurityForm& form, int position) {
  SecurityControls c = form.Controls();
  c.encryptionPosition = position;
  form.Take(c);
  form.EncryptionChanged();
}
// Changes fields without sending a change notification. A test whose edit affects what is visible
// has to call the matching handler itself, such as KeyFormChanged after switching a key between
// hex and ASCII.
void Edit(SecurityForm& form, const std::function<void(SecurityControls&)>& change) {
  SecurityControls c = form.Controls();
  change(c);
  form.Take(c);
}

// Network type 1 is infrastructure and 0 is ad hoc. The type decides which authentication list
// applies, so the same list position can mean different things in two profiles.
StationProfile Profile(std::uint32_t networkType = 1) {
  StationProfile p;
  p.name = "Office";
  p.ssid = "corp";
  p.networkType = networkType;
  return p;
}

// The order of the choices matters as much as their presence, since the rest of the form works
// with positions in this list. The comparison is therefore on the whole list and not on
// membership.
TEST(SecurityForm, AuthenticationListByNetworkTypeSupplicantAndSystem) {
  using A = AuthChoice;
  struct Case {
    bool infrastructure;
    bool supplicant;
    std::int32_t os;
    AuthList expected;
  };
  const std::vector<Case> cases = {
      {true, false, kWinXp, {A::Open, A::Shared, A::Leap}},
      {true, true, kWinXp, {A::Open, A::Shared, A::Leap, A::Wpa, A::WpaPsk, A::Wpa2, A::Wpa2Psk}},
      {true, true, kWin2000, {A::Open, A::Shared, A::Leap, A::Wpa, A::WpaPsk, A::Wpa2, A::Wpa2Psk}},
      {true, true, kWin98, {A::Open, A::Shared, A::Leap, A::Wpa, A::WpaPsk}},
      {false, true, kWinXp, {A::Open, A::Shared, A::WpaNone}},
      {false, false, kWinXp, {A::Open, A::Shared}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.infrastructure << c.supplicant << c.os);
    // The free function is checked first and the form second, so a failure tells whether the list
    // itself is wrong or the form passes it the wrong network type or environment.
    EXPECT_EQ(AuthenticationChoices(c.infrastructure, {c.supplicant, c.os}), c.expected);
    // The form offers the same list.
    StationProfile p = Profile(c.infrastructure ? 1 : 0);
    EXPECT_EQ(Page(p, {c.supplicant, c.os}).Authentications(), c.expected);
  }
}

// A stored kind is looked up in the list that is on offer, so its position varies. AuthenType 7
// shows at 6 in the full list, at 4 on Windows 98, where it falls back to WPA-PSK, and at 0
// without the supplicant.
TEST(SecurityForm, StoredAuthenticationShowsAtItsPosition) {
  struct Case {
    std::uint32_t authenType;
    // LEAP has no AuthenType of its own: it is AuthenType 0 with this flag set. The flag must win
    // over Open, which would otherwise show position 0 instead of 2.
    std::uint32_t leap;
    std::uint32_t networkType;
    SecurityEnvironment environment;
    // Position 2 appears for two kinds: LEAP in infrastructure and WPA-None, AuthenType 5, in ad
    // hoc.
    int position;
  };
  const std::vector<Case> cases = {
      {0, 0, 1, kWithSupplicant, 0},
      {1, 0, 1, kWithSupplicant, 1},
      {0, 1, 1, kWithSupplicant, 2},
      {3, 0, 1, kWithSupplicant, 3},
      {4, 0, 1, kWithSupplicant, 4},
      {6, 0, 1, kWithSupplicant, 5},
      {7, 0, 1, kWithSupplicant, 6},
      {5, 0, 0, kWithSupplicant, 2},
      // Windows 98: WPA2 shows as WPA, WPA2-PSK as WPA-PSK.
      {6, 0, 1, {true, kWin98}, 3},
      {7, 0, 1, {true, kWin98}, 4},
      // Without the supplicant a WPA kind lies beyond the list and shows Open.
      {3, 0, 1, {false, kWinXp}, 0},
      {7, 0, 1, {false, kWinXp}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "AuthenType " << c.authenType << " leap " << c.leap);
    StationProfile p = Profile(c.networkType);
    p.authenType = c.authenType;
    p.leapEnabled = c.leap;
    EXPECT_EQ(Page(p, c.environment).Controls().authPosition, c.position);
  }
}

TEST(SecurityForm, EncryptionPositionAndStoredStatus) {
  // Loading: None and TKIP show the first entry, everything else the second.
  for (const auto& [stored, position] : std::vector<std::pair<std::uint32_t, int>>{{1, 0}, {4, 0}, {0, 1}, {6, 1}}) {
    StationProfile p = Profile();
    // Pairs each status with an authentication it belongs to: 0 and 1 with Open, 4 and 6 with WPA.
    // The stored numbers do not sort like the positions, as 1 comes first and 0 second.
    p.authenType = stored == 1 || stored == 0 ? 0 : 3;
    p.encryption = stored;
    EXPECT_EQ(Page(p).Controls().encryptionPosition, position) << stored;
  }
  // Saving: by authentication position and encryption position.
  struct Case {
    // Positions and stored kinds drift apart after LEAP at position 2: positions 3 and 4 store 3
    // and 4, but 5 and 6 store 6 and 7, because 5 is taken by WPA-None.
    int auth;
    int encryption;
    std::uint32_t authenType;
    std::uint32_t stored;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 0, 1},
                                         {0, 1, 0, 0},
                                         {1, 0, 1, 1},
                                         {1, 1, 1, 0},
                                         {3, 0, 3, 4},
                                         {3, 1, 3, 6},
                                         {4, 1, 4, 6},
                                         {5, 0, 6, 4},
                                         {6, 1, 7, 6}}) {
    SecurityForm form = Page(Profile());
    ChooseAuth(form, c.auth);
    ChooseEncryption(form, c.encryption);
    StationProfile out = Profile();
    // StoreInto writes into a profile that already exists, so each case passes a fresh one and
    // cannot inherit values from the case before.
    form.StoreInto(out);
    EXPECT_EQ(out.authenType, c.authenType) << c.auth << "/" << c.encryption;
    EXPECT_EQ(out.encryption, c.stored) << c.auth << "/" << c.encryption;
  }
}

// The three rows separate the two conditions: TKIP with CCX stores 4, while TKIP without CCX and
// WEP with CCX both store 0. Choosing TKIP is not enough by itself.
TEST(SecurityForm, LeapCipherIsStoredAsTkipOnlyWithCcx) {
  struct Case {
    CcxFlags ccx;
    int cipher;
    std::uint32_t stored;
  };
  for (const Case& c : std::vector<Case>{{{true, false}, kLeapCipherTkip, 4},
                                         {{false, false}, kLeapCipherTkip, 0},
                                         {{true, true}, kLeapCipherWep, 0}}) {
    StationProfile p = Profile();
    // Loaded with 802.1X on, so the expected 0 after saving shows that choosing LEAP clears it,
    // not that it was never set.
    p.use8021x = 1;
    SecurityForm form = Page(p, kWithSupplicant, c.ccx);
    ChooseAuth(form, 2);
    // The cipher is set after LEAP is chosen, so the choice of authentication cannot overwrite it.
    Edit(form, [&](SecurityControls& s) { s.leapCipher = c.cipher; });
    StationProfile out = Profile();
    form.StoreInto(out);
    EXPECT_EQ(out.encryption, c.stored);
    EXPECT_EQ(out.leapEnabled, 1u);
    EXPECT_EQ(out.use8021x, 0u);
    EXPECT_EQ(out.authenType, 0u);
  }
  // Loading a LEAP profile stored with TKIP chooses TKIP and drops 802.1X.
  StationProfile p = Profile();
  // Here LEAP comes from the stored profile and not from a user's choice, so clearing 802.1X has
  // to happen while loading or filling, without AuthenticationChanged being called.
  p.leapEnabled = 1;
  p.encryption = 4;
  p.use8021x = 1;
  const SecurityForm form = Page(p, kWithSupplicant, {true, false});
  EXPECT_EQ(form.Controls().leapCipher, kLeapCipherTkip);
  EXPECT_FALSE(form.Use8021x());
}

// The choice stays a position while the network type changes under it, and the stored kind is
// worked out from both. WPA-PSK at position 4 becomes WPA-None, 5, in ad hoc; WPA at position 3
// has no counterpart there and becomes Open, 0.
TEST(SecurityForm, StoredAuthenticationFollowsTheNetworkType) {
  struct Case {
    int position;  // chosen in infrastructure
    std::uint32_t networkTypeAfter;
    std::uint32_t stored;
  };
  // The System Configuration page switches the network type after the choice.
  for (const Case& c : std::vector<Case>{{4, 0, 5}, {3, 0, 0}, {4, 1, 4}, {3, 1, 3}}) {
    SecurityForm form = Page(Profile());
    ChooseAuth(form, c.position);
    // Neither Fill nor AuthenticationChanged follows, so saving must give the right kind even if
    // the security page is not shown again after the switch.
    form.SetNetworkType(c.networkTypeAfter);
    StationProfile out = Profile(c.networkTypeAfter);
    form.StoreInto(out);
    EXPECT_EQ(out.authenType, c.stored) << c.position;
    // AuthenType and StoreInto have to agree, or callers that ask the form would see another kind
    // than the one saved.
    EXPECT_EQ(form.AuthenType(), c.stored);
  }
  // Ad hoc WPA-None from its own position.
  SecurityForm adhoc = Page(Profile(0));
  ChooseAuth(adhoc, 2);
  StationProfile out = Profile(0);
  adhoc.StoreInto(out);
  EXPECT_EQ(out.authenType, 5u);
}

// One row of the rule table. The row's authentication and encryption are chosen first, then its
// further steps run, and the control lists are compared with the final state.
struct RuleCase {
  const char* name;
  std::uint32_t networkType;
  int auth;
  int encryption;
  std::function<void(SecurityForm&)> then;  // further user steps
  CcxFlags ccx;
  // Checked for visibility alone, so a control listed here may be enabled or not.
  std::vector<int> hidden;
  std::vector<int> shownEnabled;
  // Checked for the enabled state alone; such a control may be visible or hidden. For controls in
  // neither this nor the other two lists the row makes no claim.
  std::vector<int> disabled;
  // Shows whether 802.1X is on: the rows with it off expect 270, and those with it on, including
  // WPA, expect 271.
  resources::StringId toggleText;
};

TEST(SecurityForm, ShowHideAndEnableRules) {
  // The controls for entering WEP keys, which the rules enable and disable together. Most rows add
  // this whole set to one of their lists through join.
  const int wepControls[] = {ids::kWepGroup, 1062, 1063, 1064, 1065, 1116, 1117, 1118, 1119, 1120, 1122};
  const std::vector<int> wep(std::begin(wepControls), std::end(wepControls));
  const auto none = [](SecurityForm&) {};
  const auto use8021x = [](SecurityForm& f) { f.Toggle8021x(); };
  // Turns 802.1X on with protocol 3. It starts from the form's own record, so nothing but the
  // protocol differs from the use8021x step, and the two rows show its effect: the WEP keys are
  // disabled there and stay usable here.
  const auto md5 = [](SecurityForm& f) {
    dot1x::Dot1xSettings s = f.Dot1x();
    s.authenProtocol = 3;
    f.Toggle8021x();
    f.Dot1xSheetClosed(s);
  };
  // The first list is taken by value, so the append changes a copy and the shared wep list stays
  // intact for the later rows.
  const auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The key controls follow more than the encryption position. Shared enables them even at
  // position 0, while Open needs position 1. 802.1X with the default protocol then disables them,
  // because the keys do not come from the user.
  const std::vector<RuleCase> cases = {
      {"open, none", 1, 0, 0, none, {}, {1157, 1130, 1219, 1067, 1121}, {1172, 1111}, join({1109, 1128}, wep), 270},
      {"open, wep", 1, 0, 1, none, {}, {}, join({1172}, wep), {1109, 1128}, 270},
      {"open, wep, 802.1X with PEAP", 1, 0, 1, use8021x, {}, {}, {1172, 1128}, join({1109}, wep), 271},
      {"802.1X then encryption chosen again",
       1,
       0,
       1,
       [](SecurityForm& f) {
         // Choosing the same encryption again must not undo the toggle: the row expects the same
         // controls and text as the one before it.
         f.Toggle8021x();
         ChooseEncryption(f, 1);
       },
       {},
       {},
       {1172, 1128},
       join({1109}, wep),
       271},
      {"open, wep, 802.1X with MD5", 1, 0, 1, md5, {}, {}, join({1172, 1128}, wep), {1109}, 271},
      {"shared", 1, 1, 0, none, {}, {}, join({1172}, wep), {1109}, 270},
      {"wpa sets 802.1X", 1, 3, 0, none, {}, {1172}, {1128, 1111}, join({1109}, wep), 271},
      {"wpa-psk", 1, 4, 1, none, {}, {1172}, {1109}, join({1128}, wep), 270},
      {"wpa2-psk", 1, 6, 0, none, {}, {1172}, {1109}, wep, 270},
      {"wpa-none in ad hoc", 0, 2, 0, none, {}, {1172, 1157}, {1109}, join({1128}, wep), 270},
      {"leap without ccx",
       1,
       2,
       0,
       none,
       {},
       join({1204, 1111, 1172, 1128, 1205, 1109, 1115, 1219, 1067}, {1062, 1116, 1120, 1121}),
       {1157, 1130, 1158, 1131},
       {},
       270},
      {"leap with ccx", 1, 2, 0, none, {true, false}, {1111, 1109}, {1157, 1130, 1158, 1131, 1219, 1067}, {}, 270},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    SecurityForm form = Page(Profile(c.networkType), kWithSupplicant, c.ccx);
    ChooseAuth(form, c.auth);
    ChooseEncryption(form, c.encryption);
    c.then(form);
    for (int id : c.hidden) EXPECT_FALSE(form.Visible(id)) << id;
    // Both conditions are joined, so a control that is enabled but hidden fails, and the printed
    // id names it.
    for (int id : c.shownEnabled) EXPECT_TRUE(form.Visible(id) && form.Enabled(id)) << id;
    for (int id : c.disabled) EXPECT_FALSE(form.Enabled(id)) << id;
    EXPECT_EQ(form.ToggleText(), c.toggleText);
  }
}

// Each key slot has a hex edit and an ASCII edit, of which one shows at a time. The alternating
// types 0, 1, 0, 1 would expose a form that applied one slot's choice to all four.
TEST(SecurityForm, EachSlotShowsTheEditOfItsForm) {
  StationProfile p = Profile();
  p.wepKeyType = {0, 1, 0, 1};
  SecurityForm form = Page(p);
  // Chooses WEP, since a fresh profile's default encryption should not decide whether this test
  // means anything.
  ChooseEncryption(form, 1);
  for (std::size_t i = 0; i < 4; ++i) {
    const bool ascii = p.wepKeyType[i] == 1;
    EXPECT_EQ(form.Visible(ids::kHexKey[i]), !ascii) << i;
    EXPECT_EQ(form.Visible(ids::kAsciiKey[i]), ascii) << i;
  }
  Edit(form, [](SecurityControls& c) { c.keys[0].form = security::kWepFormAscii; });
  // Edit has stored the new form without telling anyone; this call stands for the window's
  // notification and swaps the two edits of slot 0.
  form.KeyFormChanged();
  EXPECT_FALSE(form.Visible(ids::kHexKey[0]));
  EXPECT_TRUE(form.Visible(ids::kAsciiKey[0]));
}

TEST(SecurityForm, ButtonsFor8021x) {
  // Without the supplicant the 1172 button stays hidden.
  SecurityForm plain = Page(Profile(), {false, kWinXp});
  EXPECT_FALSE(plain.Visible(ids::kToggle8021x));
  // The sheet's mode: WPA kinds 1, Open or Shared 0; anything else disables 1128.
  struct Case {
    std::uint32_t networkType;
    int auth;
    // An empty value means that no settings sheet applies, as for WPA-PSK and for Open in ad hoc.
    std::optional<dot1x::SheetMode> mode;
  };
  for (const Case& c : std::vector<Case>{{1, 0, dot1x::SheetMode::OpenOrShared},
                                         {1, 1, dot1x::SheetMode::OpenOrShared},
                                         {1, 3, dot1x::SheetMode::Wpa},
                                         {1, 5, dot1x::SheetMode::Wpa},
                                         {1, 4, std::nullopt},
                                         {0, 0, std::nullopt}}) {
    SecurityForm form = Page(Profile(c.networkType));
    ChooseAuth(form, c.auth);
    EXPECT_EQ(form.Dot1xSheetMode(), c.mode) << c.auth;
    // Open and Shared have a sheet mode although the button is disabled here: 802.1X has not been
    // toggled on in these forms. WPA sets it by itself, so its button is usable at once. An empty
    // mode compares unequal to Wpa and so expects a disabled button.
    EXPECT_EQ(form.Enabled(ids::kDot1xSetting), c.mode == dot1x::SheetMode::Wpa) << c.auth;
  }
  // Cancel leaves the record; OK takes the sheet's.
  SecurityForm form = Page(Profile());
  dot1x::Dot1xSettings edited;
  edited.id = "alice";
  form.Dot1xSheetClosed(std::nullopt);
  EXPECT_EQ(form.Dot1x().id, "");
  form.Dot1xSheetClosed(edited);
  EXPECT_EQ(form.Dot1x().id, "alice");
  // Ad hoc clears 802.1X when the page is filled.
  StationProfile adhoc = Profile(0);
  adhoc.use8021x = 1;
  // Page calls Fill, which is where the stored 802.1X flag is dropped for ad hoc.
  EXPECT_FALSE(Page(adhoc).Use8021x());
}

// ---------------------------------------------------------------------------
// Checks

struct CheckCase {
  const char* name;
  std::uint32_t networkType;
  int auth;
  int encryption;
  std::function<void(SecurityForm&)> then;
  resources::StringId page;    // message of the page variant
  resources::StringId dialog;  // message of the dialog variant
  // Set for the one failure reported as a fixed text instead of a message id. Such a row has 0 for
  // both messages, yet ok() must be false.
  bool domainText = false;
};

TEST(SecurityForm, ChecksInTheirOrderForBothVariants) {
  const auto keys = [](std::string hex0, int defaultKey = 0) {
    // The returned step runs long after the maker's parameters are gone, so it holds copies. The
    // inner lambda may capture by reference because Edit calls it at once.
    return [hex0, defaultKey](SecurityForm& f) {
      Edit(f, [&](SecurityControls& c) {
        c.keys[0].hexText = hex0;
        c.defaultKey = defaultKey;
      });
    };
  };
  const auto psk = [](std::string text) {
    return [text](SecurityForm& f) { Edit(f, [&](SecurityControls& c) { c.psk = text; }); };
  };
  // Builds a complete record and lets the row spoil one part, so just that part can cause the
  // message. Rows with WPA pass false for toggle, because choosing WPA has already set 802.1X;
  // Open needs the toggle.
  const auto dot1x = [](std::function<void(dot1x::Dot1xSettings&)> change, bool toggle = true) {
    return [change, toggle](SecurityForm& f) {
      dot1x::Dot1xSettings s;
      s.id = "outer";
      s.tunnelId = "alice";
      s.tunnelPassword = "pw";
      change(s);
      if (toggle) f.Toggle8021x();
      f.Dot1xSheetClosed(s);
    };
  };
  const auto leap = [](std::string name, std::string password) {
    return [name, password](SecurityForm& f) {
      Edit(f, [&](SecurityControls& c) {
        c.leapUserName = name;
        c.leapPassword = password;
      });
    };
  };
  // Runs a before b. It is used where a valid key is needed as well, so that both variants get
  // past the key check and reach the 802.1X record.
  const auto both = [](auto a, auto b) {
    return [a, b](SecurityForm& f) {
      a(f);
      b(f);
    };
  };
  const auto none = [](SecurityForm&) {};
  // Several rows sit on either side of a limit: 10 hex digits pass and 11 give 320; a pre-shared
  // key of 8 characters passes and one of 7 gives 236. The default key in slot 0 starts empty, so
  // rows that choose WEP or Shared without filling it expect 320, unless 802.1X makes the keys
  // unnecessary.
  const std::vector<CheckCase> cases = {
      {"open without encryption", 1, 0, 0, none, 0, 0},
      {"wep, empty default hex key", 1, 0, 1, none, 320, 320},
      {"wep, 11 digits", 1, 0, 1, keys("0102030405a"), 320, 320},
      {"wep, 10 digits", 1, 0, 1, keys("0102030405"), 0, 0},
      {"shared checks keys without encryption", 1, 1, 0, none, 320, 320},
      {"wpa-psk of 7", 1, 4, 0, psk("1234567"), 236, 236},
      {"wpa2-psk of 5", 1, 6, 0, psk("12345"), 236, 236},
      {"wpa-psk of 8", 1, 4, 0, psk("12345678"), 0, 0},
      {"wpa-none of 7 in ad hoc", 0, 2, 0, psk("1234567"), 236, 236},
      {"wpa, empty identity", 1, 3, 0, dot1x([](auto& s) { s.id.clear(); }, false), 281, 281},
      {"wpa, peap without tunnel password", 1, 3, 0, dot1x([](auto& s) { s.tunnelPassword.clear(); }, false), 282, 282},
      {"open 802.1X with peap skips the keys", 1, 0, 1, dot1x([](auto&) {}), 0, 0},
      {"open 802.1X, md5 without password", 1, 0, 1,
       both(keys("0102030405"), dot1x([](auto& s) { s.authenProtocol = 3; })), 284, 284},
      // The dialog checks keys before 802.1X; the page the other way round.
      {"md5 without password and a bad key", 1, 0, 1, dot1x([](auto& s) { s.authenProtocol = 3; }), 284, 320},
      {"client certificate of length 0", 1, 3, 0,
       dot1x([](auto& s) { s.authenProtocol = 1, s.useClientCert = 1; }, false), 285, 285},
      {"server name missing", 1, 3, 0, dot1x([](auto& s) { s.useServerCert = 1; }, false), 281, 281},
      {"server domain ends in its dot", 1, 3, 0,
       dot1x([](auto& s) { s.useServerCert = 1, s.nameRule = 1, s.serverName = "corp."; }, false), 0, 0, true},
      {"leap without password", 1, 2, 0, leap("bob", ""), 309, 309},
      {"leap with a blank name", 1, 2, 0, leap("   ", "pw"), 309, 309},
      {"leap complete", 1, 2, 0, leap(" bob ", "pw"), 0, 0},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const SecurityVariant variant : {SecurityVariant::Page, SecurityVariant::Dialog}) {
      SecurityForm form(variant, kWithSupplicant);
      if (variant == SecurityVariant::Page) {
        form.LoadProfile(Profile(c.networkType), {});
      } else {
        // The dialog starts from positions instead of a profile. It begins at Open without
        // encryption and is then moved to the row's choices by the same steps as the page.
        form.StartDialog({c.networkType, 0, 0}, {});
      }
      form.Fill();
      ChooseAuth(form, c.auth);
      ChooseEncryption(form, c.encryption);
      c.then(form);
      const auto result = variant == SecurityVariant::Page ? form.CheckPage() : form.CheckDialog();
      const resources::StringId expected = variant == SecurityVariant::Page ? c.page : c.dialog;
      EXPECT_EQ(result.messageId, expected) << static_cast<int>(variant);
      EXPECT_EQ(!result.fixedText.empty(), c.domainText);
      // ok() has to take both kinds of failure into account: a message id and a fixed text.
      EXPECT_EQ(result.ok(), expected == 0 && !c.domainText);
    }
  }
}

// ---------------------------------------------------------------------------
// Values that leave the form

SecurityForm Dialog(SecurityDialogStart start, CcxFlags ccx = {}) {
  SecurityForm form(SecurityVariant::Dialog, kWithSupplicant);
  // The start values are network type, authentication position and encryption position, in that
  // order. The dialog therefore opens on its choices, and tests that use this helper need no
  // ChooseAuth.
  form.StartDialog(start, ccx);
  form.Fill();
  return form;
}

// Hex text becomes one byte for every two digits, in either letter case, so 26 digits give 13
// bytes. ASCII text is handed over as its own bytes.
TEST(SecurityForm, DialogHandsWepKeysOverAsBytes) {
  SecurityForm form = Dialog({1, 0, 1});
  Edit(form, [](SecurityControls& c) {
    // Counted from 0 in the controls but from 1 in the stored values, so 1 here comes out as
    // wepKeyUse 2.
    c.defaultKey = 1;
    c.keys[0] = {security::kWepFormHex, "0a1B2c3D4e", ""};
    // A slot keeps a hex and an ASCII text side by side, and its form decides which counts. The
    // hex text here must be ignored.
    c.keys[1] = {security::kWepFormAscii, "ffff", "Ab~ 1"};
    c.keys[3] = {security::kWepFormHex, "000102030405060708090a0b0c", ""};
  });
  ASSERT_TRUE(form.CheckDialog().ok());
  const SecurityDialogResult result = form.DialogResult();
  EXPECT_EQ(result.keyBytes[0], (std::vector<std::uint8_t>{0x0a, 0x1b, 0x2c, 0x3d, 0x4e}));
  EXPECT_EQ(result.keyBytes[1], (std::vector<std::uint8_t>{'A', 'b', '~', ' ', '1'}));
  EXPECT_TRUE(result.keyBytes[2].empty());
  EXPECT_EQ(result.keyBytes[3].size(), 13u);
  EXPECT_EQ(result.keyBytes[3][12], 0x0c);
  EXPECT_EQ(result.values.wepKeyUse, 2u);
  EXPECT_EQ(result.authPosition, 0);
  EXPECT_EQ(result.encryptionPosition, 1);

  // Keys from 802.1X (PEAP) are not handed over.
  form.Toggle8021x();
  // The dialog was checked with usable keys, and their text is still in the controls. The empty
  // byte lists below thus come from 802.1X being on.
  EXPECT_TRUE(form.DialogResult().values.use8021x != 0);
  for (const auto& bytes : form.DialogResult().keyBytes) EXPECT_TRUE(bytes.empty());
}

TEST(SecurityForm, DialogHandsOverThePreSharedKeyAndLeap) {
  SecurityForm psk = Dialog({1, 6, 1});
  Edit(psk, [](SecurityControls& c) { c.psk = "correct horse"; });
  ASSERT_TRUE(psk.CheckDialog().ok());
  EXPECT_EQ(psk.DialogResult().values.wpaPsk, "correct horse");
  EXPECT_EQ(psk.DialogResult().authPosition, 6);
  EXPECT_EQ(psk.DialogResult().encryptionPosition, 1);

  // The control value may be absent. Absent and 0 give neither flag, 1 gives CCX, and 3 gives CCX
  // together with CCKM.
  for (const auto& [control, ccx, cckm] : std::vector<std::tuple<std::optional<std::uint32_t>, bool, bool>>{
           {std::nullopt, false, false}, {0u, false, false}, {1u, true, false}, {3u, true, true}}) {
    SecurityForm leap = Dialog({1, 2, 0}, CcxFromControl(control));
    Edit(leap, [](SecurityControls& c) {
      c.leapUserName = "bob";
      c.leapPassword = "secret";
      // Set even where the TKIP control is hidden. The dialog result hands the chosen cipher on as
      // it stands, next to the ccx flag, whereas StoreInto turns TKIP without CCX into a stored 0.
      c.leapCipher = kLeapCipherTkip;
    });
    EXPECT_EQ(leap.Visible(ids::kLeapTkip), ccx);
    const SecurityDialogResult result = leap.DialogResult();
    EXPECT_EQ(result.ccx, ccx);
    EXPECT_EQ(result.cckm, cckm);
    EXPECT_EQ(result.leapCipher, kLeapCipherTkip);
    EXPECT_EQ(result.values.leapUserName, "bob");
    EXPECT_EQ(result.values.leapPassword, "secret");
    EXPECT_FALSE(result.values.use8021x != 0);
  }
  // WPA sets 802.1X and hands the record over.
  SecurityForm wpa = Dialog({1, 3, 0});
  dot1x::Dot1xSettings s;
  s.id = "outer";
  s.tunnelId = "alice";
  s.tunnelPassword = "pw";
  // No toggle is needed before this: starting at WPA sets 802.1X, and the sheet's record alone
  // makes the check pass.
  wpa.Dot1xSheetClosed(s);
  EXPECT_TRUE(wpa.CheckDialog().ok());
  EXPECT_EQ(wpa.DialogResult().values.use8021x, 1u);
  EXPECT_EQ(wpa.DialogResult().values.tunnelIdentity, "alice");
}

// Which field takes the focus when the dialog opens, and whether its "Show
// characters" box is there and usable.
TEST(SecurityForm, DialogKeyFieldAndShowCharacters) {
  struct Case {
    const char* name;
    SecurityDialogStart start;
    std::function<void(SecurityForm&)> then;
    // The control id of the field, or 0 when there is no field to focus. For WEP it depends on
    // both the default key and that slot's form.
    int keyField;
    bool showVisible;
    // Separate from visibility: when no key is to be entered the box stays in view but disabled,
    // and with LEAP it is gone altogether.
    bool showEnabled;
  };
  const auto none = [](SecurityForm&) {};
  const std::vector<Case> cases = {
      {"wpa2-psk: the pre-shared key", {1, 6, 1}, none, ids::kPsk, true, true},
      {"wpa-none in ad hoc: the pre-shared key", {0, 2, 0}, none, ids::kPsk, true, true},
      {"wep: the default key in hex", {1, 0, 1}, none, ids::kHexKey[0], true, true},
      {"shared, default key 3 in ascii",
       {1, 1, 0},
       [](SecurityForm& f) {
         Edit(f, [](SecurityControls& c) {
           // Counted from 0, so 2 is the third key. The form is changed in the same slot, because
           // the form of any other slot would not affect the focus.
           c.defaultKey = 2;
           c.keys[2].form = security::kWepFormAscii;
         });
         f.KeyFormChanged();
       },
       ids::kAsciiKey[2],
       true,
       true},
      {"open without encryption: no key", {1, 0, 0}, none, 0, true, false},
      {"wpa: 802.1X, no key", {1, 3, 0}, none, 0, true, false},
      {"wep keys from 802.1X: no key", {1, 0, 1}, [](SecurityForm& f) { f.Toggle8021x(); }, 0, true, false},
      {"leap: the user name, no key box", {1, 2, 0}, none, ids::kLeapUser, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecurityForm form = Dialog(c.start);
    c.then(form);
    EXPECT_EQ(form.KeyField(), c.keyField);
    EXPECT_EQ(form.ShowCharactersVisible(), c.showVisible);
    EXPECT_EQ(form.ShowCharactersEnabled(), c.showEnabled);
  }
  StationProfile wpa2Psk = Profile();
  // WPA2-PSK is a kind for which the dialog does show the box, so its absence here is due to the
  // page variant.
  wpa2Psk.authenType = 7;
  EXPECT_FALSE(Page(wpa2Psk).ShowCharactersVisible()) << "the editor's page has no such box";
}

// Covers what loading may change and what it must not: key texts, types and the default key come
// back as they were, while certificate lengths are cut to the data really held.
TEST(SecurityForm, ProfileRoundTripKeepsKeysAndClampsThumbprints) {
  StationProfile p = Profile();
  p.authenType = 1;
  p.encryption = 0;
  // Stored from 1, shown from 0: 3 loads as default key 2 and is saved as 3 again.
  p.wepKeyUse = 3;
  p.wepKeyType = {0, 1, 0, 1};
  p.wepKey = {"0102030405", "abcde", "", "0123456789abc"};
  p.use8021x = 0;
  p.useClientCert = 1;
  // The stated length exceeds the ten bytes present. The form must take the smaller number, or a
  // reader trusting the length would run past the data.
  p.clientCertLen = 20;
  p.clientCertData = std::vector<std::uint8_t>(10, 7);  // only ten bytes were decoded
  p.useServerCert = 1;
  // Here length and data agree but exceed the form's limit, so the length is cut to
  // kCertDataBytes.
  p.serverCertLen = 400;
  p.serverCertData = std::vector<std::uint8_t>(400, 9);
  SecurityForm form = Page(p);
  EXPECT_EQ(form.Controls().defaultKey, 2);
  EXPECT_EQ(form.Controls().keys[1].asciiText, "abcde");
  EXPECT_EQ(form.Dot1x().clientCertLen, 10u);
  EXPECT_EQ(form.Dot1x().serverCertLen, dot1x::kCertDataBytes);

  StationProfile out = Profile();
  form.StoreInto(out);
  EXPECT_EQ(out.wepKey, p.wepKey);
  EXPECT_EQ(out.wepKeyType, p.wepKeyType);
  EXPECT_EQ(out.wepKeyUse, 3u);
  EXPECT_EQ(out.authenType, 1u);
  EXPECT_EQ(out.encryption, 0u);
  EXPECT_EQ(out.clientCertData, p.clientCertData);
  EXPECT_EQ(out.clientCertLen, 10u);
  EXPECT_EQ(out.serverCertLen, dot1x::kCertDataBytes);

  // An ASCII key with bytes the field cannot hold shows as the same key in hex.
  StationProfile odd = Profile();
  odd.wepKeyType = {1, 0, 0, 0};
  // Holds a control byte, a byte above ASCII and a tab between two letters. The five bytes 61 01
  // ff 09 7a become ten hex digits, so the key keeps its value and changes only its form.
  odd.wepKey[0] = std::string("a\x01\xff\tz", 5);
  const SecurityForm oddForm = Page(odd);
  EXPECT_EQ(oddForm.Controls().keys[0].form, security::kWepFormHex);
  EXPECT_EQ(oddForm.Controls().keys[0].hexText, "6101ff097a");

  // A page never shown stores what it was loaded with.
  SecurityForm unseen(SecurityVariant::Page, kWithSupplicant);
  StationProfile wpa = Profile();
  wpa.authenType = 7;
  wpa.encryption = 6;
  wpa.wpaPsk = "12345678";
  unseen.LoadProfile(wpa, {});
  StationProfile stored = Profile();
  unseen.StoreInto(stored);
  EXPECT_EQ(stored.authenType, 7u);
  EXPECT_EQ(stored.encryption, 6u);
  EXPECT_EQ(stored.wpaPsk, "12345678");
}

// Limits count bytes, but a cut must not split a character, or the text would end in invalid
// UTF-8.
TEST(SecurityForm, EntryLimitsCountBytesAndKeysTakeTheirCharacters) {
  const std::string han = "\xe5\xaf\x86";  // three bytes
  EXPECT_EQ(CutToBytes("abcdef", 4), "abcd");
  // The text has five bytes and the limit of 4 falls inside the last character, so that character
  // goes as a whole and two bytes remain. In the next line one byte plus three fit exactly.
  EXPECT_EQ(CutToBytes("ab" + han, 4), "ab");
  EXPECT_EQ(CutToBytes("a" + han, 4), "a" + han);
  EXPECT_EQ(CutToBytes(std::string(300, 'x'), kLeapTextMaxBytes).size(), kLeapTextMaxBytes);

  // The accepted ASCII range runs from space to tilde, with tab and 0x7F just outside it. Hex
  // digits are accepted in both cases, but x is not, so a 0x prefix cannot be typed.
  struct Case {
    char32_t c;
    bool ascii;
    bool hex;
  };
  for (const Case& c : std::vector<Case>{{U'a', true, true},
                                         {U'F', true, true},
                                         {U'9', true, true},
                                         {U'x', true, false},
                                         {U'X', true, false},
                                         {U'E', true, true},
                                         {U'g', true, false},
                                         {U' ', true, false},
                                         {U'~', true, false},
                                         {U'\t', false, false},
                                         {0x7F, false, false},
                                         {U'\u00e9', false, false},
                                         {U'\u5bc6', false, false}}) {
    // The number is printed because several of these characters would be unreadable in a failure
    // message.
    EXPECT_EQ(IsAsciiKeyCharacter(c.c), c.ascii) << static_cast<std::uint32_t>(c.c);
    EXPECT_EQ(IsHexKeyCharacter(c.c), c.hex) << static_cast<std::uint32_t>(c.c);
  }
}

}  // namespace
}  // namespace tessaly::editor
