// The certificate selection without its window: rows, the current choice's
// row focused, and what OK hands back.
#include "dot1x/cert_selection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tessaly::dot1x {
namespace {

CertDescription Cert(std::uint8_t mark, std::optional<std::string> subject) {
  return {std::move(subject), "Test CA", "2030-12-31", std::nullopt, std::vector<std::uint8_t>(kSha1Bytes, mark)};
}

TEST(CertSelection, FocusesTheCurrentTwinAndAcceptsOnlyAFocusedRow) {
  const std::vector<CertDescription> certs = {Cert(1, "Twin"), Cert(2, "Twin"), Cert(3, std::nullopt)};
  const CertSelection twin(certs, certs[1]);
  EXPECT_EQ(twin.focused(), 1u);
  EXPECT_EQ(twin.Accept(), certs[1]);

  CertSelection none(certs, std::nullopt);
  EXPECT_FALSE(none.focused().has_value());
  EXPECT_FALSE(none.Accept().has_value());
  none.Focus(2);
  EXPECT_EQ(none.Accept(), certs[2]);
  none.Focus(3);
  EXPECT_FALSE(none.Accept().has_value());

  // A current certificate that left the store focuses nothing.
  EXPECT_FALSE(CertSelection(certs, Cert(9, "Twin")).focused().has_value());

  const auto rows = twin.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].issuedTo, "Twin");
  EXPECT_EQ(rows[2].issuedTo, "");
  EXPECT_EQ(rows[2].issuedBy, "Test CA");
  EXPECT_EQ(rows[2].expiry, "2030-12-31");
}

TEST(CertSelection, ColumnsTakeAQuarterOfTheListInTenths) {
  const std::pair<int, int> rows[] = {{400, 100}, {409, 100}, {410, 102}, {9, 0}, {30, 7}};
  for (const auto& [width, column] : rows) EXPECT_EQ(CertColumnWidth(width), column) << width;
}

}  // namespace
}  // namespace tessaly::dot1x
