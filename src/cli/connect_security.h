#pragma once
// tessalyctl connect in place of the security dialog: the options move the
// dialog's own form (editor::SecurityForm) from where the dialog starts for
// the network, as a user would, and the form's checks and result are the
// answer. The command line keeps only what says which options fit which
// network.
#include <cstdint>
#include <optional>
#include <string>

#include "cli/key_options.h"
#include "editor/security_dialog.h"
#include "editor/security_form.h"
#include "sitesurvey/survey_connect.h"

namespace tessaly::cli {

struct ConnectOptions : KeyOptions {
  std::string target;
  std::optional<std::string> ssid;
  bool shared = false;

  bool HasPsk() const { return psk && !psk->empty(); }
  bool HasLeap() const { return leapUser && !leapUser->empty(); }
  bool HasWepKeys() const;
  bool HasSecurity() const { return HasPsk() || HasWepKeys() || shared || HasLeap() || eap; }
};

// The network as messages name it: 'SSID', or the BSSID when it has none.
std::string NetworkName(const sitesurvey::SurveyNetwork& network);

// The security dialog's answer for `network` from the options, or the text of
// why they do not fit it. `ccx2Control`: the adapter's packed CCX word.
std::optional<std::string> AnswerSecurityDialog(const sitesurvey::SurveyNetwork& network, const ConnectOptions& options,
                                                const editor::SecurityEnvironment& environment,
                                                std::optional<std::uint32_t> ccx2Control,
                                                editor::SecurityDialogResult& answer);

}  // namespace tessaly::cli
