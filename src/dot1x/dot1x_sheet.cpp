/*
 * Keeps the state behind the two pages of an 802.1X settings sheet and turns it into one checked
 * record. Each form works on its own copy of the settings: Read takes the control values in, a
 * handler then recomputes forced values and control states, and Shown and States give back what to
 * display. The change and click handlers look only at the stored record, so Read has to come
 * first. GatherSheet merges the pages over the starting record, leaving out certificate data that
 * is switched off. CheckSheet turns the problem the profile rules report into a message and the
 * page to show.
 */
#include "dot1x/dot1x_sheet.h"

#include <algorithm>
#include <array>

#include "profiles/profile_rules.h"

namespace tessaly::dot1x {

namespace {

namespace str = resources::str;
using profiles::CodeValue;
using profiles::Dot1xMethod;
using profiles::TunnelMethod;
namespace ids = auth_ids;

bool Is(std::uint32_t code, Dot1xMethod method) {
  return code == CodeValue(method);
}
bool Is(std::uint32_t code, TunnelMethod method) {
  return code == CodeValue(method);
}

// These follow the client certificate box together. The box itself is not among them, since it
// must stay usable while they are disabled.
constexpr std::array kCertLabels = {ids::kIssuedTo, ids::kIssuedBy, ids::kExpiredOn, ids::kFriendlyName, ids::kMore};
constexpr std::array kPasswordModeControls = {ids::kPasswordModeGroup, ids::kSoftToken, ids::kStaticPassword};

// Gives 0 both for a code the list lacks and for an empty list, so a caller must know the list has
// entries before indexing with the result.
int PositionOf(const std::vector<TunnelMethod>& list, std::uint32_t code) {
  const auto found = std::find_if(list.begin(), list.end(), [&](TunnelMethod m) { return CodeValue(m) == code; });
  return found == list.end() ? 0 : static_cast<int>(found - list.begin());
}

}  // namespace

// The order matters: the controls exchange positions, not codes, and the same method can sit at
// different positions. MsChapV2 is 0 under PEAP but 2 under TTLS.
std::vector<TunnelMethod> TunnelChoices(std::uint32_t authenProtocol) {
  if (Is(authenProtocol, Dot1xMethod::Peap)) {
    return {TunnelMethod::MsChapV2, TunnelMethod::EapTls, TunnelMethod::GenericTokenCard};
  }
  if (Is(authenProtocol, Dot1xMethod::Ttls)) {
    return {TunnelMethod::Chap, TunnelMethod::MsChap, TunnelMethod::MsChapV2, TunnelMethod::Pap, TunnelMethod::Md5};
  }
  return {};
}

// ---------------------------------------------------------------------------
// Authentication page

Dot1xAuthForm::Dot1xAuthForm(const Dot1xSettings& settings, SheetMode mode, const FindCert& findCert)
    : mode_(mode), settings_(settings) {
  // In WPA mode MethodCount is 3, so positions run from 0 to 2 and MD5-Challenge, code 3, has no
  // entry to select.
  if (mode_ == SheetMode::Wpa && Is(settings_.authenProtocol, Dot1xMethod::Md5Challenge)) {
    settings_.authenProtocol = CodeValue(Dot1xMethod::Peap);
  }
  // A method code the list does not hold shows the first one.
  if (settings_.authenProtocol >= static_cast<std::uint32_t>(MethodCount())) settings_.authenProtocol = 0;
  tunnels_ = TunnelChoices(settings_.authenProtocol);
  tunnelPosition_ = PositionOf(tunnels_, settings_.tunnelProtocol);
  // An empty findCert is allowed. Then, as after a failed lookup, cert_ stays empty while the
  // record keeps its thumbprint.
  if (settings_.clientCertLen != 0 && findCert) {
    cert_ = findCert(ThumbprintOf(settings_.clientCertLen, settings_.clientCertData));
  }
  // Opening can already change the record: a stored TLS profile with useClientCert 0 comes out
  // with 1.
  MethodChanged();
}

void Dot1xAuthForm::Read(const AuthPageControls& c) {
  // The method's list position is its code. A position outside the list keeps the previous method.
  if (c.method >= 0 && c.method < MethodCount()) settings_.authenProtocol = static_cast<std::uint32_t>(c.method);
  // tunnels_ still belongs to the method shown before the change, which is the list the position
  // refers to. Going from TTLS at position 2 to PEAP stores MsChapV2 here, and MethodChanged then
  // finds it at position 0 of the new list.
  if (!tunnels_.empty()) {
    tunnelPosition_ =
        c.tunnelPosition >= 0 && c.tunnelPosition < static_cast<int>(tunnels_.size()) ? c.tunnelPosition : 0;
    settings_.tunnelProtocol = CodeValue(tunnels_[static_cast<std::size_t>(tunnelPosition_)]);
  }
  settings_.id = c.id;
  settings_.password = c.password;
  settings_.tunnelId = c.tunnelId;
  settings_.tunnelPassword = c.tunnelPassword;
  settings_.passwordMode = c.passwordMode;
  settings_.sessionResumption = c.sessionResumption;
  settings_.useClientCert = c.useClientCert ? 1 : 0;
  // A stored certificate no longer in the store keeps its thumbprint until
  // another one is chosen.
  if (cert_) SetThumbprint(cert_->thumbprint, settings_.clientCertLen, settings_.clientCertData);
}

// Rebuilds all that depends on the outer method. It also overwrites values the method does not
// leave open, so Shown has to be read again afterwards.
void Dot1xAuthForm::MethodChanged() {
  const std::uint32_t method = settings_.authenProtocol;
  const bool md5 = Is(method, Dot1xMethod::Md5Challenge);
  tunnels_ = TunnelChoices(method);
  Show(ids::kResumptionLabel, !md5);
  Show(ids::kResumption, !md5);
  if (md5) settings_.sessionResumption = 0;

  // TLS and MD5-Challenge have no inner method, so the whole tunnel group is disabled. The outer
  // password is usable for MD5-Challenge alone.
  if (Is(method, Dot1xMethod::Tls) || md5) {
    Enable(ids::kPasswordLabel, md5);
    Enable(ids::kPassword, md5);
    for (int id : {ids::kUseClientCert, ids::kTunnelGroup, ids::kTunnelMethodLabel, ids::kTunnelMethod,
                   ids::kTunnelIdentityLabel, ids::kTunnelIdentity, ids::kTunnelPasswordLabel, ids::kTunnelPassword}) {
      Enable(id, false);
    }
    // TLS needs a client certificate; MD5-Challenge has none.
    settings_.useClientCert = md5 ? 0 : 1;
    for (int id : kPasswordModeControls) Show(id, false);
    settings_.passwordMode = CodeValue(profiles::PasswordMode::StaticPassword);
    // MD5-Challenge presents no server certificate, so there is nothing for the CA server page to
    // validate.
    serverValidationAllowed_ = !md5;
  } else {
    tunnelPosition_ = PositionOf(tunnels_, settings_.tunnelProtocol);
    // Only PEAP and TTLS get here, so the list has entries. Writing the code back replaces an
    // inner method the new list lacks by its first one: Pap under TTLS becomes MsChapV2 under
    // PEAP.
    settings_.tunnelProtocol = CodeValue(tunnels_[static_cast<std::size_t>(tunnelPosition_)]);
    Enable(ids::kPasswordLabel, false);
    Enable(ids::kPassword, false);
    for (int id : {ids::kTunnelGroup, ids::kTunnelMethodLabel, ids::kTunnelMethod, ids::kTunnelIdentityLabel,
                   ids::kTunnelIdentity}) {
      Enable(id, true);
    }
    // The order counts: ApplyEapTls enables the tunnel password for a Generic Token Card, and
    // ApplyPasswordMode then disables it again when the soft token is chosen.
    ApplyEapTls();
    ApplyPasswordMode();
    serverValidationAllowed_ = true;
  }
  // Comes last because both branches above may have changed useClientCert.
  for (int id : kCertLabels) Enable(id, settings_.useClientCert != 0);
}

// The outer method and its inner list are unchanged, so applying the rules of the newly read inner
// method is enough.
void Dot1xAuthForm::TunnelMethodChanged() {
  ApplyEapTls();
  ApplyPasswordMode();
  Enable(ids::kMore, settings_.useClientCert != 0);
}

void Dot1xAuthForm::UseClientCertClicked() {
  for (int id : kCertLabels) Enable(id, settings_.useClientCert != 0);
}

// A soft token disables the tunnel password field but does not clear its text here, so it is still
// there on a switch back.
void Dot1xAuthForm::PasswordModeClicked() {
  const bool staticPassword = settings_.passwordMode == CodeValue(profiles::PasswordMode::StaticPassword);
  Enable(ids::kTunnelPasswordLabel, staticPassword);
  Enable(ids::kTunnelPassword, staticPassword);
}

// Both copies are set together, because the next Read writes the thumbprint of cert_ into the
// record again.
void Dot1xAuthForm::CertificateChosen(const CertDescription& chosen) {
  cert_ = chosen;
  SetThumbprint(chosen.thumbprint, settings_.clientCertLen, settings_.clientCertData);
}

// PEAP with EAP-TLS inside: a client certificate, no tunnel password.
void Dot1xAuthForm::ApplyEapTls() {
  const bool eapTls =
      Is(settings_.authenProtocol, Dot1xMethod::Peap) && Is(settings_.tunnelProtocol, TunnelMethod::EapTls);
  // Leaving EAP-TLS makes the box usable again but does not untick it.
  if (eapTls) settings_.useClientCert = 1;
  for (int id : {ids::kUseClientCert, ids::kTunnelPasswordLabel, ids::kTunnelPassword}) Enable(id, !eapTls);
}

// PEAP with a Generic Token Card chooses between a soft token and a static
// password; everything else uses the static password.
void Dot1xAuthForm::ApplyPasswordMode() {
  const bool token =
      Is(settings_.authenProtocol, Dot1xMethod::Peap) && Is(settings_.tunnelProtocol, TunnelMethod::GenericTokenCard);
  for (int id : kPasswordModeControls) Show(id, token);
  if (token) {
    PasswordModeClicked();
  } else {
    // Drops a soft token choice left over from the Generic Token Card, so picking that card again
    // starts with the static password.
    settings_.passwordMode = CodeValue(profiles::PasswordMode::StaticPassword);
  }
}

AuthPageControls Dot1xAuthForm::Shown() const {
  AuthPageControls c;
  c.method = static_cast<int>(settings_.authenProtocol);
  // tunnelPosition_ keeps its last value while the list is empty, so it must not be shown for TLS
  // or MD5-Challenge.
  c.tunnelPosition = tunnels_.empty() ? -1 : tunnelPosition_;
  c.id = settings_.id;
  c.password = settings_.password;
  c.tunnelId = settings_.tunnelId;
  c.tunnelPassword = settings_.tunnelPassword;
  c.passwordMode = settings_.passwordMode;
  c.sessionResumption = settings_.sessionResumption;
  c.useClientCert = settings_.useClientCert != 0;
  return c;
}

// The first access creates the entry as visible and enabled. A control without an entry has had no
// state set by this form.
void Dot1xAuthForm::Enable(int controlId, bool enabled) {
  states_[controlId].enabled = enabled;
}
void Dot1xAuthForm::Show(int controlId, bool visible) {
  states_[controlId].visible = visible;
}

// ---------------------------------------------------------------------------
// CA server page

Dot1xCaServerForm::Dot1xCaServerForm(const Dot1xSettings& settings, std::vector<IssuerEntry> issuers)
    : settings_(settings), issuers_(std::move(issuers)) {
  // An entry without a certificate stands for any trusted CA and must be at position 0, the
  // default selection. A list that already starts with one is not given a second.
  if (issuers_.empty() || issuers_.front().cert) {
    issuers_.insert(issuers_.begin(), IssuerEntry{std::string(kAnyTrustedCaText), std::nullopt});
  }
  issuer_ = 0;
  const auto wanted = ThumbprintOf(settings_.serverCertLen, settings_.serverCertData);
  if (settings_.useServerCert != 0 && !wanted.empty()) {
    // The four-iterator comparison also requires equal lengths, so a stored thumbprint cut short
    // does not match a root that begins with the same bytes.
    const auto found = std::find_if(issuers_.begin(), issuers_.end(), [&](const IssuerEntry& entry) {
      return entry.cert &&
             std::equal(entry.cert->thumbprint.begin(), entry.cert->thumbprint.end(), wanted.begin(), wanted.end());
    });
    // An issuer no longer among the roots selects nothing, so the stored
    // thumbprint stays until the user picks another entry.
    issuer_ = found == issuers_.end() ? -1 : static_cast<int>(found - issuers_.begin());
  }
  ValidateClicked();
}

void Dot1xCaServerForm::Read(const CaPageControls& c) {
  settings_.useServerCert = c.validate ? 1 : 0;
  settings_.intermediateCert = c.intermediate ? 1 : 0;
  settings_.serverName = c.serverName;
  settings_.nameRule = c.nameRule;
  // Position -1 changes neither the selection nor the stored thumbprint.
  if (c.issuer >= 0 && c.issuer < static_cast<int>(issuers_.size())) {
    issuer_ = c.issuer;
    const auto& cert = issuers_[static_cast<std::size_t>(issuer_)].cert;
    // The any-CA entry has no certificate and stores an empty thumbprint: length 0 and a zeroed
    // array.
    SetThumbprint(cert ? std::span<const std::uint8_t>(cert->thumbprint) : std::span<const std::uint8_t>(),
                  settings_.serverCertLen, settings_.serverCertData);
  }
}

// Clearing is one-way: when validation is allowed again the box becomes usable but stays unticked.
void Dot1xCaServerForm::Activate(bool serverValidationAllowed) {
  if (!serverValidationAllowed) settings_.useServerCert = 0;
  states_[ca_ids::kValidate].enabled = serverValidationAllowed;
  ValidateClicked();
}

// Only the states change. The values behind the disabled controls stay in this form, so ticking
// the box again brings them back.
void Dot1xCaServerForm::ValidateClicked() {
  for (int id : {ca_ids::kIssuerLabel, ca_ids::kIssuer, ca_ids::kIntermediate, ca_ids::kServerNameLabel,
                 ca_ids::kServerName, ca_ids::kExactName, ca_ids::kDomainName}) {
    states_[id].enabled = settings_.useServerCert != 0;
  }
}

CaPageControls Dot1xCaServerForm::Shown() const {
  return {settings_.useServerCert != 0, settings_.intermediateCert != 0, settings_.serverName, settings_.nameRule,
          issuer_};
}

// ---------------------------------------------------------------------------
// The sheet

Dot1xSettings GatherSheet(const Dot1xSettings& start, const Dot1xAuthForm* authPage, const Dot1xCaServerForm* caPage) {
  Dot1xSettings out = start;
  if (authPage != nullptr) {
    const Dot1xSettings& a = authPage->Settings();
    out.authenProtocol = a.authenProtocol;
    out.tunnelProtocol = a.tunnelProtocol;
    out.id = a.id;
    out.password = a.password;
    out.tunnelId = a.tunnelId;
    out.tunnelPassword = a.tunnelPassword;
    out.sessionResumption = a.sessionResumption;
    out.passwordMode = a.passwordMode;
    out.useClientCert = a.useClientCert;
    // An unused client certificate leaves the result with length 0, while the page's own record
    // keeps the thumbprint in case the sheet stays open.
    SetThumbprint(
        a.useClientCert != 0 ? ThumbprintOf(a.clientCertLen, a.clientCertData) : std::span<const std::uint8_t>(),
        out.clientCertLen, out.clientCertData);
  }
  if (caPage != nullptr) {
    const Dot1xSettings& c = caPage->Settings();
    out.useServerCert = c.useServerCert;
    // With validation off, the other server values are reset too, so the result carries no issuer,
    // name or rule that is not in use.
    const bool used = c.useServerCert != 0;
    out.intermediateCert = used ? c.intermediateCert : 0;
    out.serverName = used ? profiles::TrimBlanks(c.serverName) : std::string();
    out.nameRule = used ? c.nameRule : 0;
    SetThumbprint(used ? ThumbprintOf(c.serverCertLen, c.serverCertData) : std::span<const std::uint8_t>(),
                  out.serverCertLen, out.serverCertData);
  }
  return out;
}

// The rules take a StationProfile, so the settings go into a temporary one whose other fields keep
// their defaults.
SheetCheck CheckSheet(const Dot1xSettings& settings) {
  profiles::StationProfile profile;
  Dot1xIntoProfile(settings, profile);
  using P = profiles::Dot1xProblem;
  switch (profiles::FindDot1xProblem(profile)) {
    case P::None:
      return {};
    case P::IdentityMissing:
      return {str::kIdentityRequired, SheetPage::Authentication};
    // Problems that differ only in the inner method share a message when the user has to fill in
    // the same fields.
    case P::TunnelCredentialsMissing:
    case P::TokenTunnelPasswordMissing:
      return {str::kTunnelIdentityAndPasswordRequired, SheetPage::Authentication};
    case P::EapTlsTunnelIdentityMissing:
    case P::TokenTunnelIdentityMissing:
      return {str::kTunnelIdentityRequired, SheetPage::Authentication};
    case P::Md5PasswordMissing:
      return {str::kMd5PasswordRequired, SheetPage::Authentication};
    case P::ClientCertMissing:
      return {str::kSelectClientCertificate, SheetPage::Authentication};
    case P::ServerNameMissing:
      return {str::kServerIdentityRequired, SheetPage::CaServer};
    case P::InvalidServerDomain:
      return {str::kInvalidDomainName, SheetPage::CaServer};
  }
  return {};
}

}  // namespace tessaly::dot1x
