#pragma once
// The 802.1X settings sheet: the Certification page (method, identities,
// inner method, client certificate, session resumption) and the CA Server
// page (server validation). It edits a copy of the caller's record and
// hands it back only through OK.
#include <QDialog>
#include <QWidget>
#include <memory>
#include <optional>

#include "dot1x/dot1x_sheet.h"
#include "platform/ui/prompt_service.h"
#include "resources/string_table.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace tessaly::ui {

class C8021xAuthPage final : public QWidget {
 public:
  C8021xAuthPage(const dot1x::Dot1xSettings& settings, dot1x::SheetMode mode, DialogRunner& runner,
                 resources::Language language, QWidget* parent = nullptr);

  // Reads the controls into the page's form.
  void Read();
  const dot1x::Dot1xAuthForm& Form() const { return form_; }

 private:
  template <typename Handler>
  void Run(Handler handler);
  void Show();
  void OnMore();

  dot1x::Dot1xAuthForm form_;
  DialogRunner& runner_;
  resources::Language language_;
  bool showing_ = false;
  QComboBox* method_ = nullptr;
  QLineEdit* identity_ = nullptr;
  QLineEdit* password_ = nullptr;
  QCheckBox* useClientCert_ = nullptr;
  QLabel* certLabels_[4] = {};
  QComboBox* tunnelMethod_ = nullptr;
  QLineEdit* tunnelIdentity_ = nullptr;
  QLineEdit* tunnelPassword_ = nullptr;
  QRadioButton* softToken_ = nullptr;
  QRadioButton* staticPassword_ = nullptr;
  QComboBox* resumption_ = nullptr;
};

class C8021xCaServerPage final : public QWidget {
 public:
  C8021xCaServerPage(const dot1x::Dot1xSettings& settings, std::vector<dot1x::IssuerEntry> issuers,
                     resources::Language language, QWidget* parent = nullptr);

  // The page comes to the front.
  void Activate(bool serverValidationAllowed);
  void Read();
  bool Shown() const { return shown_; }
  const dot1x::Dot1xCaServerForm& Form() const { return form_; }

 private:
  void Show();

  dot1x::Dot1xCaServerForm form_;
  bool shown_ = false;
  bool showing_ = false;
  QCheckBox* validate_ = nullptr;
  QComboBox* issuer_ = nullptr;
  QCheckBox* intermediate_ = nullptr;
  QLineEdit* serverName_ = nullptr;
  QRadioButton* exactName_ = nullptr;
  QRadioButton* domainName_ = nullptr;
};

class C8021xSheet final : public QDialog {
 public:
  // The trusted roots for the issuer list come from the store.
  C8021xSheet(const QString& caption, dot1x::SheetMode mode, const dot1x::Dot1xSettings& settings, DialogRunner& runner,
              PromptService& prompts, resources::Language language, QWidget* parent = nullptr);

  // The record after OK (the one given before).
  const dot1x::Dot1xSettings& Settings() const { return settings_; }
  C8021xAuthPage& AuthPage() { return *authPage_; }
  C8021xCaServerPage& CaServerPage() { return *caPage_; }
  QTabWidget& Tabs() { return *tabs_; }

 private:
  void OnPageChanged(int index);
  void OnOk();

  dot1x::Dot1xSettings settings_;
  PromptService& prompts_;
  resources::Language language_;
  QTabWidget* tabs_ = nullptr;
  C8021xAuthPage* authPage_ = nullptr;
  C8021xCaServerPage* caPage_ = nullptr;
};

}  // namespace tessaly::ui
