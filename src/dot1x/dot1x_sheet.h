#pragma once
// The 802.1X settings sheet without its windows: what each of its two pages
// shows, enables and hides as the user changes the method, how the pages'
// controls become a Dot1xSettings record, and the sheet's own check. The
// windows hand the controls' values in, call the handlers and show what the
// forms hold afterwards.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dot1x/certificates.h"
#include "dot1x/dot1x_settings.h"
#include "profiles/connect_request.h"
#include "resources/string_table.h"

namespace tessaly::dot1x {

// Control ids of the authentication page.
namespace auth_ids {
inline constexpr int kMethodLabel = 1214;
inline constexpr int kMethod = 1144;
inline constexpr int kIdentityLabel = 1157;
inline constexpr int kIdentity = 1130;
inline constexpr int kPasswordLabel = 1158;
inline constexpr int kPassword = 1131;
inline constexpr int kUseClientCert = 1133;
inline constexpr int kIssuedTo = 1146;
inline constexpr int kIssuedBy = 1147;
inline constexpr int kExpiredOn = 1148;
inline constexpr int kFriendlyName = 1149;
inline constexpr int kMore = 1134;
inline constexpr int kTunnelGroup = 1150;
inline constexpr int kTunnelMethodLabel = 1151;
inline constexpr int kTunnelMethod = 1137;
inline constexpr int kTunnelIdentityLabel = 1152;
inline constexpr int kTunnelIdentity = 1135;
inline constexpr int kTunnelPasswordLabel = 1153;
inline constexpr int kTunnelPassword = 1136;
inline constexpr int kPasswordModeGroup = 1226;
inline constexpr int kSoftToken = 1224;
inline constexpr int kStaticPassword = 1228;
inline constexpr int kResumptionLabel = 1154;
inline constexpr int kResumption = 1227;
}  // namespace auth_ids

// Control ids of the CA server page.
namespace ca_ids {
inline constexpr int kValidate = 1141;
inline constexpr int kIssuerLabel = 1154;
inline constexpr int kIssuer = 1140;
inline constexpr int kIntermediate = 1135;
inline constexpr int kServerNameLabel = 1155;
inline constexpr int kServerName = 1139;
inline constexpr int kExactName = 1136;
inline constexpr int kDomainName = 1138;
}  // namespace ca_ids

// The identity, password and tunnel fields take at most 63 bytes of text.
inline constexpr std::size_t kDot1xTextMax = 63;

// Whether a control is shown and usable.
struct ControlState {
  bool visible = true;
  bool enabled = true;
  bool operator==(const ControlState&) const = default;
};
using ControlStates = std::map<int, ControlState>;

// The sheet's WPA mode: WPA/WPA2 offer no MD5-Challenge.
enum class SheetMode : std::uint8_t { OpenOrShared = 0, Wpa = 1 };

// The inner methods the list offers for an outer method, in list order
// (empty for TLS and MD5-Challenge).
std::vector<profiles::TunnelMethod> TunnelChoices(std::uint32_t authenProtocol);

// What the authentication page's controls hold.
struct AuthPageControls {
  int method = 0;           // position in 1144
  int tunnelPosition = -1;  // position in 1137; -1 none selected
  std::string id;
  std::string password;
  std::string tunnelId;
  std::string tunnelPassword;
  std::uint32_t passwordMode = 1;
  std::uint32_t sessionResumption = 0;
  bool useClientCert = false;
};

class Dot1xAuthForm {
 public:
  using FindCert = std::function<std::optional<CertDescription>(std::span<const std::uint8_t>)>;

  // Opening: the method list, the inner list and position, the client
  // certificate looked up by its thumbprint, then *method changed*.
  Dot1xAuthForm(const Dot1xSettings& settings, SheetMode mode, const FindCert& findCert);

  // Reads the controls into the record (the first step of every handler).
  void Read(const AuthPageControls& controls);
  void MethodChanged();
  void TunnelMethodChanged();
  void UseClientCertClicked();
  void PasswordModeClicked();
  // "More..": the chosen description replaces the kept one.
  void CertificateChosen(const CertDescription& chosen);

  // What the controls show.
  AuthPageControls Shown() const;
  int MethodCount() const { return mode_ == SheetMode::OpenOrShared ? 4 : 3; }
  const std::vector<profiles::TunnelMethod>& TunnelList() const { return tunnels_; }
  const ControlStates& States() const { return states_; }
  const std::optional<CertDescription>& Cert() const { return cert_; }
  bool ServerValidationAllowed() const { return serverValidationAllowed_; }
  // The record as this page leaves it: the client thumbprint from the kept
  // description while a client certificate is used.
  const Dot1xSettings& Settings() const { return settings_; }

 private:
  void ApplyEapTls();
  void ApplyPasswordMode();
  void Enable(int controlId, bool enabled);
  void Show(int controlId, bool visible);

  SheetMode mode_;
  Dot1xSettings settings_;
  std::vector<profiles::TunnelMethod> tunnels_;
  int tunnelPosition_ = 0;
  std::optional<CertDescription> cert_;
  bool serverValidationAllowed_ = true;
  ControlStates states_;
};

// What the CA server page's controls hold.
struct CaPageControls {
  bool validate = false;
  bool intermediate = false;
  std::string serverName;
  std::uint32_t nameRule = 0;
  int issuer = -1;  // position in the issuer list; -1 none selected
};

class Dot1xCaServerForm {
 public:
  // Opening: the issuer list ("- Any Trusted CA -" first) and the entry of
  // the record's issuer thumbprint selected.
  Dot1xCaServerForm(const Dot1xSettings& settings, std::vector<IssuerEntry> issuers);

  void Read(const CaPageControls& controls);
  // The page comes to the front: without server validation (MD5-Challenge)
  // the box is cleared and disabled.
  void Activate(bool serverValidationAllowed);
  void ValidateClicked();

  CaPageControls Shown() const;
  const std::vector<IssuerEntry>& Issuers() const { return issuers_; }
  const ControlStates& States() const { return states_; }
  const Dot1xSettings& Settings() const { return settings_; }

 private:
  Dot1xSettings settings_;
  std::vector<IssuerEntry> issuers_;
  int issuer_ = 0;
  ControlStates states_;
};

// The sheet's record from the pages that were shown (a page never shown
// contributes the record as it came in).
Dot1xSettings GatherSheet(const Dot1xSettings& start, const Dot1xAuthForm* authPage, const Dot1xCaServerForm* caPage);

enum class SheetPage : std::uint8_t { Authentication, CaServer };

struct SheetCheck {
  resources::StringId messageId = 0;  // 0: passed
  SheetPage page = SheetPage::Authentication;
  bool ok() const { return messageId == 0; }
};

// The sheet's own check, with its own messages and the page to show.
SheetCheck CheckSheet(const Dot1xSettings& settings);

}  // namespace tessaly::dot1x
