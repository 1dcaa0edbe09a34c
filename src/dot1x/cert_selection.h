#pragma once
// What the certificate selection window does, without the window: the rows
// of the personal store, the row of the current choice focused, and the
// choice that OK hands back.
#include <cstddef>
#include <optional>
#include <vector>

#include "dot1x/certificates.h"

namespace tessaly::dot1x {

class CertSelection {
 public:
  // `certs` in store order; the first one matching `current` gets the focus.
  CertSelection(std::vector<CertDescription> certs, const std::optional<CertDescription>& current);

  // One row per certificate: issued to, issued by, expiry, friendly name.
  std::vector<CertLabelValues> Rows() const;
  std::optional<std::size_t> focused() const { return focused_; }
  // A row outside the list clears the focus.
  void Focus(std::optional<std::size_t> row);
  // The focused row's certificate; none while no row has the focus (OK then
  // leaves the window open).
  std::optional<CertDescription> Accept() const;

 private:
  std::vector<CertDescription> certs_;
  std::optional<std::size_t> focused_;
};

// Each of the four columns takes a quarter of the list: width / 10 * 2.5,
// fractions dropped.
int CertColumnWidth(int listWidth);

}  // namespace tessaly::dot1x
