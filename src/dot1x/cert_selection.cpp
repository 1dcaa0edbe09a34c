/*
 * Holds a fixed list of certificates and the index of the focused one. The constructor and Focus()
 * set that index only to a row of the list or to none, so Accept() can use it unchecked.
 */
#include "dot1x/cert_selection.h"

#include <utility>

namespace tessaly::dot1x {

CertSelection::CertSelection(std::vector<CertDescription> certs, const std::optional<CertDescription>& current)
    : certs_(std::move(certs)) {
  if (!current) return;
  for (std::size_t i = 0; i < certs_.size(); ++i) {
    if (MatchesCurrent(*current, certs_[i])) {
      focused_ = i;
      return;
    }
  }
}

std::vector<CertLabelValues> CertSelection::Rows() const {
  std::vector<CertLabelValues> rows;
  rows.reserve(certs_.size());
  for (const auto& cert : certs_) rows.push_back(LabelValues(cert));
  return rows;
}

void CertSelection::Focus(std::optional<std::size_t> row) {
  focused_ = row && *row < certs_.size() ? row : std::nullopt;
}

std::optional<CertDescription> CertSelection::Accept() const {
  if (!focused_) return std::nullopt;
  return certs_[*focused_];
}

int CertColumnWidth(int listWidth) {
  // Integer steps from left to right: 437 gives 43, then 1075, then 107, where 437 / 4 would give
  // 109.
  return listWidth / 10 * 25 / 10;
}

}  // namespace tessaly::dot1x
