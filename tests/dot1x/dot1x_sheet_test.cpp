// The 802.1X settings sheet without its windows: the two pages' rules, how
// their controls become the record, and the sheet's own check.
#include "dot1x/dot1x_sheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tessaly::dot1x {
namespace {

namespace ids = auth_ids;
using profiles::TunnelMethod;

// A certificate lookup that finds nothing, so the forms built with it do not depend on what a
// store holds.
std::optional<CertDescription> NoCert(std::span<const std::uint8_t>) {
  return std::nullopt;
}

// The thumbprint is the mark repeated, so certificates with different marks differ whatever their
// names.
CertDescription Cert(std::uint8_t mark, std::string subject) {
  return {std::move(subject), "Test CA", "2030-12-31", std::nullopt, std::vector<std::uint8_t>(kSha1Bytes, mark)};
}

// Fills in what a PEAP record needs to pass CheckSheet, so a test changes only the field it is
// about. MD5-Challenge wants a further password that is not set here, which is why choosing method
// 3 alone raises message 284.
Dot1xSettings Complete() {
  Dot1xSettings s;
  s.id = "outer";
  s.tunnelId = "alice";
  s.tunnelPassword = "pw";
  return s;
}

// The user changes the page's controls, then the handler runs.
void Change(Dot1xAuthForm& form, const std::function<void(AuthPageControls&)>& change,
            void (Dot1xAuthForm::*handler)()) {
  // Starting from Shown() leaves the other controls at the form's own values. Read must come
  // before the handler, which takes no arguments and can only work from what the form already
  // holds.
  AuthPageControls c = form.Shown();
  change(c);
  form.Read(c);
  (form.*handler)();
}

TEST(Dot1xSheet, MethodListByModeAndInnerListByMethod) {
  Dot1xSettings md5 = Complete();
  md5.authenProtocol = 3;
  const Dot1xAuthForm wpa(md5, SheetMode::Wpa, NoCert);
  // Method codes 0 to 3 are PEAP, TLS, TTLS and MD5-Challenge. WPA mode offers the first three, so
  // the stored code 3 has no entry and the form falls back to 0; the other mode has four entries
  // and keeps it.
  EXPECT_EQ(wpa.MethodCount(), 3);
  EXPECT_EQ(wpa.Settings().authenProtocol, 0u);  // opens on PEAP
  const Dot1xAuthForm open(md5, SheetMode::OpenOrShared, NoCert);
  EXPECT_EQ(open.MethodCount(), 4);
  EXPECT_EQ(open.Settings().authenProtocol, 3u);

  EXPECT_EQ(TunnelChoices(0),
            (std::vector{TunnelMethod::MsChapV2, TunnelMethod::EapTls, TunnelMethod::GenericTokenCard}));
  EXPECT_EQ(TunnelChoices(2), (std::vector{TunnelMethod::Chap, TunnelMethod::MsChap, TunnelMethod::MsChapV2,
                                           TunnelMethod::Pap, TunnelMethod::Md5}));
  // TLS has no inner method, so its list is empty.
  EXPECT_TRUE(TunnelChoices(1).empty());
  // A code the method does not offer shows the first entry.
  struct Case {
    std::uint32_t method;
    std::uint32_t tunnel;
    int position;
    std::uint32_t code;
  };
  // Positions and codes are different numbers. Under PEAP, code 6 is the third entry, position 2,
  // while code 0 is not offered and becomes position 0 with code 3. Under TTLS, code 1 is at
  // position 4 and code 3 at position 2, while code 5 is not offered and becomes position 0 with
  // code 0.
  for (const Case& c : std::vector<Case>{{0, 6, 2, 6}, {0, 0, 0, 3}, {2, 1, 4, 1}, {2, 5, 0, 0}, {2, 3, 2, 3}}) {
    Dot1xSettings s = Complete();
    s.authenProtocol = c.method;
    s.tunnelProtocol = c.tunnel;
    const Dot1xAuthForm form(s, SheetMode::OpenOrShared, NoCert);
    EXPECT_EQ(form.Shown().tunnelPosition, c.position) << c.method << "/" << c.tunnel;
    EXPECT_EQ(form.Settings().tunnelProtocol, c.code);
  }
}

TEST(Dot1xSheet, AuthenticationPageRulesByMethod) {
  struct Case {
    const char* name;
    std::uint32_t method;
    std::uint32_t tunnel;
    std::uint32_t passwordMode;
    bool useClientCert;
    bool serverValidation;
    // Only the ids listed in a row are checked, so a row names the controls that its rule affects
    // and leaves out the others.
    std::vector<int> enabled;
    std::vector<int> disabled;
    std::vector<int> hidden;
    std::vector<int> shown;
  };
  // The two token rows differ in the password mode alone: mode 0 disables control 1136 and mode 1
  // enables it. The EAP-TLS row also uses mode 1 but has 1136 disabled, so the mode counts only
  // where the inner method takes a password.
  const std::vector<Case> cases = {
      {"tls",
       1,
       3,
       1,
       true,
       true,
       {ids::kMore, ids::kIssuedTo},
       {1158, 1131, 1133, 1150, 1137, 1135, 1136},
       {1226, 1224, 1228},
       {1154, 1227}},
      {"md5", 3, 3, 1, false, false, {1158, 1131}, {1133, 1150, 1137, 1135, 1136, ids::kMore}, {1154, 1227, 1226}, {}},
      {"peap ms-chap v2",
       0,
       3,
       1,
       false,
       true,
       {1133, 1150, 1137, 1135, 1136},
       {1158, 1131, ids::kMore},
       {1226},
       {1227}},
      {"peap eap-tls", 0, 5, 1, true, true, {1135, ids::kMore}, {1133, 1153, 1136}, {1226}, {}},
      {"peap token, soft", 0, 6, 0, false, true, {1135}, {1153, 1136}, {}, {1226, 1224, 1228}},
      {"peap token, static", 0, 6, 1, false, true, {1136}, {}, {}, {1226}},
      {"ttls", 2, 0, 1, false, true, {1133, 1136, 1137}, {1131}, {1226}, {1227}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dot1xSettings s = Complete();
    s.authenProtocol = c.method;
    s.tunnelProtocol = c.tunnel;
    s.passwordMode = c.passwordMode;
    s.sessionResumption = 2;
    const Dot1xAuthForm form(s, SheetMode::OpenOrShared, NoCert);
    const auto& states = form.States();
    // A control without an entry in States() is judged by a default ControlState, so the lookup
    // neither throws nor adds an entry.
    const auto state = [&](int id) { return states.count(id) ? states.at(id) : ControlState{}; };
    for (int id : c.enabled) EXPECT_TRUE(state(id).enabled) << id;
    for (int id : c.disabled) EXPECT_FALSE(state(id).enabled) << id;
    for (int id : c.hidden) EXPECT_FALSE(state(id).visible) << id;
    for (int id : c.shown) EXPECT_TRUE(state(id).visible) << id;
    // The record comes in without a client certificate wanted, so the rows that expect one show
    // the form switching it on by itself, for TLS and for PEAP with inner EAP-TLS.
    EXPECT_EQ(form.Settings().useClientCert != 0, c.useClientCert);
    EXPECT_EQ(form.ServerValidationAllowed(), c.serverValidation);
    // Each record comes in with 2; MD5-Challenge resets the value to 0 and the other methods keep
    // it.
    EXPECT_EQ(form.Settings().sessionResumption, c.method == 3 ? 0u : 2u);
  }
}

TEST(Dot1xSheet, HandlersFollowTheUsersChoices) {
  Dot1xAuthForm form(Complete(), SheetMode::OpenOrShared, NoCert);
  // PEAP -> TTLS: the inner list changes and the password field stays off.
  Change(
      form, [](AuthPageControls& c) { c.method = 2; }, &Dot1xAuthForm::MethodChanged);
  EXPECT_EQ(form.TunnelList().size(), 5u);
  // The code is carried over, not the position. MS-CHAP v2 is entry 0 for PEAP and entry 2 for
  // TTLS; keeping position 0 would have switched the inner method to CHAP.
  EXPECT_EQ(form.Settings().tunnelProtocol, 3u);  // MS-CHAP v2 is in both lists
  Change(
      form,
      [](AuthPageControls& c) {
        c.method = 0;
        c.tunnelPosition = 2;
      },
      &Dot1xAuthForm::MethodChanged);
  Change(
      form, [](AuthPageControls& c) { c.passwordMode = 0; }, &Dot1xAuthForm::PasswordModeClicked);
  // Both directions are tried on the same form, so the handler has to switch the field on again
  // and not merely off.
  EXPECT_FALSE(form.States().at(ids::kTunnelPassword).enabled);
  Change(
      form, [](AuthPageControls& c) { c.passwordMode = 1; }, &Dot1xAuthForm::PasswordModeClicked);
  EXPECT_TRUE(form.States().at(ids::kTunnelPassword).enabled);
  // Inner EAP-TLS forces a client certificate.
  Change(
      form, [](AuthPageControls& c) { c.tunnelPosition = 1; }, &Dot1xAuthForm::TunnelMethodChanged);
  // Only the inner list was changed, to entry 1, so the ticked box, the hidden group and the
  // enabled button all come from the handler.
  EXPECT_TRUE(form.Shown().useClientCert);
  EXPECT_FALSE(form.States().at(ids::kPasswordModeGroup).visible);
  EXPECT_TRUE(form.States().at(ids::kMore).enabled);
  // The check box alone switches the labels.
  Change(
      form, [](AuthPageControls& c) { c.tunnelPosition = 0; }, &Dot1xAuthForm::TunnelMethodChanged);
  // The step back to MS-CHAP v2 has to come first: inner EAP-TLS forces the client certificate, so
  // the box could not be cleared there.
  Change(
      form, [](AuthPageControls& c) { c.useClientCert = false; }, &Dot1xAuthForm::UseClientCertClicked);
  EXPECT_FALSE(form.States().at(ids::kIssuedBy).enabled);
}

TEST(Dot1xSheet, ClientCertificateKeptByThumbprintEvenWhenRemoved) {
  const CertDescription stored = Cert(7, "Laptop");
  Dot1xSettings s = Complete();
  s.authenProtocol = 1;
  s.useClientCert = 1;
  SetThumbprint(stored.thumbprint, s.clientCertLen, s.clientCertData);

  std::vector<std::uint8_t> askedFor;
  const Dot1xAuthForm found(s, SheetMode::OpenOrShared, [&](std::span<const std::uint8_t> print) {
    // The span is only lent for the call, so its bytes are copied for the check after the
    // constructor returns.
    askedFor.assign(print.begin(), print.end());
    return std::optional(stored);
  });
  EXPECT_EQ(askedFor, stored.thumbprint);
  EXPECT_EQ(found.Cert(), stored);

  // Removed from the store: no description, and the thumbprint stays.
  Dot1xAuthForm removed(s, SheetMode::OpenOrShared, NoCert);
  EXPECT_FALSE(removed.Cert().has_value());
  EXPECT_EQ(LabelValues(removed.Cert()).issuedTo, "");
  // Reading back unchanged controls stands for a user who opens the page and confirms it. Without
  // a description to take the thumbprint from, the form must keep the stored bytes, or a
  // certificate missing for a while would be lost from the record.
  removed.Read(removed.Shown());
  Dot1xSettings gathered = GatherSheet(s, &removed, nullptr);
  EXPECT_EQ(gathered.clientCertLen, kSha1Bytes);
  EXPECT_EQ(gathered.clientCertData, s.clientCertData);
  // Another choice replaces it.
  removed.CertificateChosen(Cert(9, "Other"));
  removed.Read(removed.Shown());
  gathered = GatherSheet(s, &removed, nullptr);
  // The field is longer than a SHA-1 thumbprint, so only its first kSha1Bytes are compared; the
  // byte right after them must stay zero.
  EXPECT_EQ(std::vector(gathered.clientCertData.begin(), gathered.clientCertData.begin() + kSha1Bytes),
            std::vector<std::uint8_t>(kSha1Bytes, 9));
  EXPECT_EQ(gathered.clientCertData[kSha1Bytes], 0);
}

TEST(Dot1xSheet, CaServerPageSelectsTheIssuerAndGathersTrimmed) {
  const std::vector<IssuerEntry> issuers = IssuerList({Cert(1, "Root A"), Cert(2, "Root B")});
  Dot1xSettings s = Complete();
  s.useServerCert = 1;
  // IssuerList puts its fixed entry at 0 and sorts the roots after it, so Root A is 1 and Root B
  // is 2, the position the form has to select.
  SetThumbprint(issuers[2].cert->thumbprint, s.serverCertLen, s.serverCertData);
  Dot1xCaServerForm form(s, issuers);
  EXPECT_EQ(form.Shown().issuer, 2);
  EXPECT_EQ(form.Issuers().front().text, kAnyTrustedCaText);

  // An issuer gone from the store selects nothing and keeps its thumbprint.
  Dot1xSettings gone = s;
  SetThumbprint(std::vector<std::uint8_t>(kSha1Bytes, 0x55), gone.serverCertLen, gone.serverCertData);
  Dot1xCaServerForm missing(gone, issuers);
  // No selection is -1 and must stay distinct from 0, which means any trusted CA. Showing 0 here
  // would turn a missing root into trust in all of them once the page is read back.
  EXPECT_EQ(missing.Shown().issuer, -1);
  CaPageControls controls = missing.Shown();
  controls.serverName = "  radius.corp.com ";
  // The issuer in these controls is still -1, so gathering has nothing new to store and leaves the
  // thumbprint as it was, while the name loses its outer blanks.
  missing.Read(controls);
  Dot1xSettings gathered = GatherSheet(gone, nullptr, &missing);
  EXPECT_EQ(gathered.serverCertData, gone.serverCertData);
  EXPECT_EQ(gathered.serverName, "radius.corp.com");

  // "- Any Trusted CA -" stores length 0.
  controls.issuer = 0;
  form.Read(controls);
  gathered = GatherSheet(s, nullptr, &form);
  EXPECT_EQ(gathered.serverCertLen, 0u);
  // The bytes are cleared along with the length, so nothing of Root B's thumbprint remains in the
  // record.
  EXPECT_EQ(gathered.serverCertData, CertData{});

  // Validation off clears the four values; MD5-Challenge clears and disables the box.
  controls.validate = false;
  form.Read(controls);
  // The controls still carry the server name typed earlier, so the empty result shows that it is
  // dropped because validation is off.
  gathered = GatherSheet(s, nullptr, &form);
  EXPECT_EQ(gathered.useServerCert, 0u);
  EXPECT_EQ(gathered.serverName, "");
  EXPECT_EQ(gathered.nameRule, 0u);
  Dot1xCaServerForm md5(s, issuers);
  // The record came in with validation on. Activating the page with false, which is what
  // ServerValidationAllowed() gives for MD5-Challenge, has to clear the box as well as disable it.
  md5.Activate(false);
  EXPECT_FALSE(md5.Shown().validate);
  EXPECT_FALSE(md5.States().at(ca_ids::kValidate).enabled);
  EXPECT_FALSE(md5.States().at(ca_ids::kServerName).enabled);
  // A page never shown contributes the record as it came in.
  EXPECT_EQ(GatherSheet(s, nullptr, nullptr), s);
}

TEST(Dot1xSheet, OwnCheckWithItsMessagesAndPages) {
  using Page = SheetPage;
  // Message 0 means that nothing is wrong, and the page is then Authentication.
  struct Case {
    const char* name;
    std::function<void(Dot1xSettings&)> change;
    resources::StringId message;
    Page page;
  };
  const auto server = [](std::string name, std::uint32_t rule) {
    // Captures by value, because the returned function runs after server() has ended and its
    // parameters are gone.
    return [name, rule](Dot1xSettings& s) {
      s.useServerCert = 1;
      s.serverName = name;
      s.nameRule = rule;
    };
  };
  // An empty inner identity gives 283 with inner EAP-TLS, which takes no password, but 282 for
  // TTLS, where an identity and a password are both needed. Name rule 0 accepts "corp" as it is.
  // Rule 1 wants a domain with a dot inside it: "corp" has none, ".corp.com" begins with one and
  // the only dot of "corp." is its last character, while "a.b." passes through its first dot.
  const std::vector<Case> cases = {
      {"complete", [](Dot1xSettings&) {}, 0, Page::Authentication},
      {"empty identity", [](Dot1xSettings& s) { s.id.clear(); }, 281, Page::Authentication},
      {"peap tunnel password", [](Dot1xSettings& s) { s.tunnelPassword.clear(); }, 282, Page::Authentication},
      {"ttls tunnel identity", [](Dot1xSettings& s) { s.authenProtocol = 2, s.tunnelId.clear(); }, 282,
       Page::Authentication},
      {"peap eap-tls tunnel identity", [](Dot1xSettings& s) { s.tunnelProtocol = 5, s.tunnelId.clear(); }, 283,
       Page::Authentication},
      {"peap token static password", [](Dot1xSettings& s) { s.tunnelProtocol = 6, s.tunnelPassword.clear(); }, 282,
       Page::Authentication},
      {"md5 password", [](Dot1xSettings& s) { s.authenProtocol = 3; }, 284, Page::Authentication},
      {"client certificate length 0", [](Dot1xSettings& s) { s.useClientCert = 1; }, 285, Page::Authentication},
      {"server name empty", server("", 0), 286, Page::CaServer},
      {"exact name", server("corp", 0), 0, Page::Authentication},
      {"domain corp", server("corp", 1), 287, Page::CaServer},
      {"domain .corp.com", server(".corp.com", 1), 287, Page::CaServer},
      {"domain corp.", server("corp.", 1), 287, Page::CaServer},
      {"domain corp.com", server("corp.com", 1), 0, Page::Authentication},
      {"domain a.b.", server("a.b.", 1), 0, Page::Authentication},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh complete record, so its message can only come from the one
    // change made to it.
    Dot1xSettings s = Complete();
    c.change(s);
    const SheetCheck check = CheckSheet(s);
    EXPECT_EQ(check.messageId, c.message) << c.name;
    EXPECT_EQ(check.page, c.page) << c.name;
  }
}

}  // namespace
}  // namespace tessaly::dot1x
