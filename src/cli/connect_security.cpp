/*
 * Turns the connect options into the security dialog's result by driving an editor::SecurityForm.
 * The form is started for the network, a copy of its controls is changed to match the options, and
 * the copy is handed back before the form's own check and result are read. LEAP is tried first,
 * then the pre-shared key, then 802.1X and WEP, which share the last part. A returned text says
 * why the options do not fit, and std::nullopt means that `answer` has been filled.
 */
#include "cli/connect_security.h"

#include <algorithm>

#include "cli/cli_text.h"
#include "dot1x/dot1x_settings.h"
#include "platform/hex_text.h"
#include "profiles/profile_fields.h"

namespace tessaly::cli {
namespace {

using enum editor::AuthPosition;
using enum editor::EncryptionPosition;

// The 802.1X sheet as the options fill it: method and credentials, the rest
// as a new profile has them.
dot1x::Dot1xSettings Dot1xOf(const ConnectOptions& o) {
  profiles::StationProfile p;
  p.authenProtocol = profiles::CodeValue(Dot1xMethodOf(o.eap));
  // A credential that was not given becomes an empty text, so past this point it looks the same as
  // one given empty.
  p.identity = o.identity.value_or("");
  p.password = o.password.value_or("");
  p.tunnelIdentity = o.tunnelIdentity.value_or("");
  p.tunnelPassword = o.tunnelPassword.value_or("");
  return dot1x::Dot1xFromProfile(p);
}

void FillWepKeys(const ConnectOptions& o, editor::SecurityControls& controls) {
  // The option counts slots from 1 and the control from 0: --tx-key 3 becomes 2, and no option
  // gives 1 - 1 = 0, the first key.
  controls.defaultKey = o.txKey.value_or(1) - 1;
  for (std::size_t slot = 0; slot < controls.keys.size(); ++slot) {
    security::WepKeySlot& key = controls.keys[slot];
    // Reset before the test, so a slot without an option does not keep what the form started with.
    key = {};
    if (!o.wepKeys[slot]) continue;
    // The form comes first because it decides which of the two text fields the next statement
    // writes.
    key.form = o.wepKeys[slot]->form;
    (key.form == security::kWepFormAscii ? key.asciiText : key.hexText) = o.wepKeys[slot]->text;
  }
}

// The user sets the controls and picks the authentication again; the form
// keeps a position only where its list has one.
bool Choose(editor::SecurityForm& form, const editor::SecurityControls& controls) {
  form.Take(controls);
  form.AuthenticationChanged();
  // A position the form did not keep reads back different here, which the caller reports as a
  // choice the dialog does not offer.
  return form.Controls().authPosition == controls.authPosition &&
         form.Controls().encryptionPosition == controls.encryptionPosition;
}

// OK: the form's checks, then its result.
std::optional<std::string> Confirm(const editor::SecurityForm& form, editor::SecurityDialogResult& answer) {
  // Checked before the result is read; when the check fails, `answer` is left untouched.
  const profiles::CheckResult check = form.CheckDialog();
  if (!check.ok()) return profiles::CheckMessageText(check, resources::Language::English);
  answer = form.DialogResult();
  return std::nullopt;
}

}  // namespace

// Only the presence of a slot counts: --wep-key 1:hex: stores an empty text and still makes this
// true, whereas HasPsk treats an empty key as none.
bool ConnectOptions::HasWepKeys() const {
  return std::any_of(wepKeys.begin(), wepKeys.end(), [](const auto& key) { return key.has_value(); });
}

std::string NetworkName(const sitesurvey::SurveyNetwork& network) {
  return network.ssidText.empty() ? platform::MacText(network.bssid) : "'" + PrintableText(network.ssidText) + "'";
}

std::optional<std::string> AnswerSecurityDialog(const sitesurvey::SurveyNetwork& network, const ConnectOptions& o,
                                                const editor::SecurityEnvironment& environment,
                                                std::optional<std::uint32_t> ccx2Control,
                                                editor::SecurityDialogResult& answer) {
  editor::SecurityForm form(editor::SecurityVariant::Dialog, environment);
  form.StartDialog(sitesurvey::SecurityDialogStartFor(network, environment.osVersionCode),
                   editor::CcxFromControl(ccx2Control));
  form.Fill();
  const std::string name = NetworkName(network);
  const std::string notOffered = "the security dialog offers no such choice for " + name;
  // Copied only after StartDialog and Fill, so whatever is not changed below stays as the form
  // proposed it for this network.
  editor::SecurityControls controls = form.Controls();

  // Every path in this branch returns, so with a LEAP user given the other key options are not
  // looked at.
  if (o.HasLeap()) {
    if (!form.Infrastructure() || sitesurvey::NeedsSupplicant(network)) {
      return "LEAP joins WEP infrastructure networks; " + name + " is not one";
    }
    controls.authPosition = kAuthLeapOrWpaNone;
    controls.encryptionPosition = kEncryptionFirst;
    controls.leapUserName = o.leapUser.value_or("");
    controls.leapPassword = o.leapPassword.value_or("");
    if (!Choose(form, controls)) return notOffered;
    return Confirm(form, answer);
  }
  // From here the form, set up for the network, decides whether a pre-shared key is required; a
  // missing key and a superfluous one are both refused.
  if (form.TakesPreSharedKey()) {
    if (!o.HasPsk()) return name + " needs a pre-shared key: give --psk";
    controls.psk = *o.psk;
    if (!Choose(form, controls)) return notOffered;
    return Confirm(form, answer);
  }
  if (o.HasPsk()) return name + " takes no pre-shared key";
  if (o.eap) {
    if (!form.IsWpaEnterprise() && sitesurvey::NeedsSupplicant(network)) return name + " takes no 802.1X settings";
    if (!form.Infrastructure()) return "802.1X needs an infrastructure network";
    if (!form.IsWpaEnterprise()) {
      controls.authPosition = o.shared ? kAuthShared : kAuthOpen;
      // The authentication has to be in the form before Visible and Use8021x are asked, as their
      // answers are read from the form's state.
      if (!Choose(form, controls)) return notOffered;
      // The dialog offers 802.1X over WEP only with the supplicant.
      if (!form.Visible(editor::secu_ids::kToggle8021x)) return "802.1X needs the 802.1X supplicant";
      // A toggle and not a setter, so it is called only while 802.1X is off.
      if (!form.Use8021x()) form.Toggle8021x();
    }
    // The 802.1X credentials reach the form through this call and not through `controls`, for WPA
    // enterprise and for 802.1X over WEP alike.
    form.Dot1xSheetClosed(Dot1xOf(o));
  } else if (form.IsWpaEnterprise()) {
    return name + " authenticates with 802.1X: give --eap and --identity";
  }
  if (!network.privacy && (o.HasWepKeys() || o.shared)) return name + " is an open network; it takes no WEP key";
  if (!form.IsWpaEnterprise()) {
    // With --eap the authentication position was already put into `controls` above.
    if (!o.eap) controls.authPosition = o.shared ? kAuthShared : kAuthOpen;
    controls.encryptionPosition = kEncryptionSecond;
  }
  FillWepKeys(o, controls);
  // For 802.1X over WEP this is the second Choose: the first settled the authentication, this one
  // adds the encryption position and the keys.
  if (!Choose(form, controls)) return notOffered;
  // Asked only after the last Choose, so that the answer matches the final positions.
  if (o.HasWepKeys() && !form.TakesWepKeys()) {
    return name + " takes no WEP key with --eap " + o.eap.value_or("") + ": 802.1X brings the keys";
  }
  if (!o.HasWepKeys() && form.TakesWepKeys()) return name + " needs a WEP key: give --wep-key";
  return Confirm(form, answer);
}

}  // namespace tessaly::cli
