#pragma once
// A stand-in for the Authentication and Security page: it offers no choices,
// shows the security settings the profile has, and writes exactly those
// back (the authentication adjusted to the network type, as the real page
// saves it). The editor runs complete with it until the page proper is
// built in; it can then be dropped.
#include <QLabel>
#include <QWidget>

#include "editor/ui/security_page.h"
#include "resources/string_table.h"

namespace tessaly::ui {

class StoredSecurityPage final : public QWidget, public editor::SecurityPage {
 public:
  explicit StoredSecurityPage(resources::Language language, QWidget* parent = nullptr);

  QWidget* Widget() override { return this; }
  void StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition) override;
  void LoadProfile(const profiles::StationProfile& profile, bool ccx, bool cckm) override;
  void SetNetworkType(std::uint32_t networkType) override;
  void StoreInto(profiles::StationProfile& profile) override;

 private:
  void ShowSummary();

  resources::Language language_;
  profiles::StationProfile values_;
  QLabel* summary_ = nullptr;
};

}  // namespace tessaly::ui
