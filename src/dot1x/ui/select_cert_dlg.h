#pragma once
// The certificate selection dialog: the personal store's certificates in a
// list, the current choice selected; OK hands back the selected one.
#include <QDialog>
#include <optional>

#include "dot1x/cert_selection.h"
#include "resources/string_table.h"

class QTreeWidget;

namespace tessaly::ui {

namespace select_cert_ids {
inline constexpr int kList = 1143;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
}  // namespace select_cert_ids

class CSelectCertDlg final : public QDialog {
 public:
  // Lists `certs` (the personal store, in its order).
  CSelectCertDlg(std::vector<dot1x::CertDescription> certs, const std::optional<dot1x::CertDescription>& current,
                 resources::Language language, QWidget* parent = nullptr);

  // After OK: the chosen certificate.
  const std::optional<dot1x::CertDescription>& Chosen() const { return chosen_; }

 protected:
  // The columns follow the list's width.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnOk();

  dot1x::CertSelection selection_;
  std::optional<dot1x::CertDescription> chosen_;
  QTreeWidget* list_ = nullptr;
};

}  // namespace tessaly::ui
