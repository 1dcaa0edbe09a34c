#pragma once
// Stand-ins for what the Site Survey page talks to: its controls and list,
// the queue (recording), the prompts, the security dialog, the Profile page,
// and a device transport over an in-process simulated card.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/control_view.h"
#include "platform/device_transport.h"
#include "platform/hex_text.h"
#include "sitesurvey/site_surv_page.h"
#include "support/recording_controls.h"
#include "support/sim_card_transport.h"

namespace tessaly::testing {

using FakeControls = RecordingControls;

class FakeList final : public sitesurvey::SurveyListView {
 public:
  void SetRows(const std::vector<scanlist::BssRow>& newRows) override {
    rows = newRows;
    ++refills;
    if (focused && *focused >= rows.size()) focused.reset();
  }
  void SetConnectedRow(std::optional<std::size_t> row) override { connectedRow = row; }
  std::optional<std::size_t> FocusedRow() const override { return focused; }

  std::vector<scanlist::BssRow> rows;
  int refills = 0;
  std::optional<std::size_t> connectedRow;
  std::optional<std::size_t> focused;
};

// What the page enqueued, in order: "scan", "ssid:NAME", "bssid:AA-..", "activate".
class RecordingCommands final : public sitesurvey::SurveyCommands {
 public:
  void RequestScan() override { log.push_back("scan"); }
  void JoinSsid(const driver::SsidRecord& ssid) override { log.push_back("ssid:" + driver::SsidText(ssid)); }
  void JoinBssid(const sitesurvey::Bssid& bssid) override { log.push_back("bssid:" + platform::MacText(bssid)); }
  void Activate(std::unique_ptr<profiles::ConnectRequest> request) override {
    log.push_back("activate");
    activated = std::move(request);
  }

  std::vector<std::string> log;
  std::unique_ptr<profiles::ConnectRequest> activated;
};

class FakePrompts final : public sitesurvey::SurveyPrompts {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  std::optional<std::string> AskHiddenSsid() override {
    ++hiddenAsked;
    return hiddenAnswer;
  }

  std::vector<std::string> messages;
  std::vector<std::string> warnings;
  std::optional<std::string> hiddenAnswer;
  int hiddenAsked = 0;
};

class FakeSecurityDialog final : public editor::SecurityDialogRunner {
 public:
  std::optional<editor::SecurityDialogResult> Run(const editor::SecurityDialogStart& start) override {
    starts.push_back(start);
    return answer;
  }

  std::vector<editor::SecurityDialogStart> starts;
  std::optional<editor::SecurityDialogResult> answer;
};

class FakeProfilePage final : public sitesurvey::ProfilePageLink, public editor::ProfileAdder {
 public:
  editor::ProfileAdder* Adder() override { return exists ? this : nullptr; }
  std::string CurrentProfileName() override { return currentProfile; }
  void ShowProfilePage() override { ++shown; }
  bool AddProfile(const editor::AddProfileStart& start) override {
    added.push_back(start);
    return addAnswer;
  }

  bool exists = true;
  std::string currentProfile;
  bool addAnswer = true;
  int shown = 0;
  std::vector<editor::AddProfileStart> added;
};

// Requests go straight to an in-process simulated card, which keeps the
// trace of sets as the real program's does.

}  // namespace tessaly::testing
