// The certificate stores read from folders of PEM, DER and PKCS#12 files:
// certificates are made here with OpenSSL and written into a private root.
#include "dot1x/certificates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_certs.h"
#include "support/test_root.h"

namespace tessaly::dot1x {
namespace {

namespace fs = std::filesystem;
using testing::Cert;
using testing::Der;
using testing::kExpiry;
using testing::Key;
using testing::MakeCert;
using testing::NewKey;
using testing::Sha1;
using testing::WriteBytes;
using testing::WriteDer;
using testing::WritePem;
using testing::WritePkcs12;

// The thumbprint is the SHA-1 of the DER bytes, so the expected value is the same whether the
// certificate was stored as PEM, DER or PKCS#12.
CertDescription Expected(std::optional<std::string> subject, std::optional<std::string> issuer,
                         std::optional<std::string> friendly, const std::vector<std::uint8_t>& der) {
  return {std::move(subject), std::move(issuer), kExpiry, std::move(friendly), Sha1(der)};
}

// Gives each test a private root, a CA that exists only in memory until a test writes it out, and
// the paths of the personal and the trusted root folder.
class CertificatesTest : public ::testing::Test {
 protected:
  CertificatesTest()
      : caKey_(NewKey()),
        ca_(MakeCert(caKey_.get(), "Test CA")),
        my_(root_ / "certs/my"),
        roots_(root_ / "certs/root") {}

  // Issues a certificate under the fixture's CA, so its issuer reads "Test CA". Without a common
  // name the certificate has no subject name, which the listing must report as nullopt and not as
  // an empty string.
  Cert Signed(EVP_PKEY* key, const std::optional<std::string>& commonName, long serial) {
    return MakeCert(key, commonName, ca_.get(), caKey_.get(), serial);
  }

  // Members are initialised in this order: ca_ is made with caKey_, and both paths are built from
  // root_, so these two must stay ahead of their users.
  testing::TestRoot root_;
  Key caKey_;
  Cert ca_;
  fs::path my_;
  fs::path roots_;
};

TEST_F(CertificatesTest, PersonalStoreDescribesEveryFormatAndSkipsBrokenFiles) {
  const Key clientKey = NewKey(), laptopKey = NewKey(), plainKey = NewKey(), anonKey = NewKey();
  const Key twinKeyA = NewKey(), twinKeyB = NewKey();
  const auto client = WritePem(my_ / "a-client.pem", Signed(clientKey.get(), "Client One", 2).get());
  const auto server = WriteDer(my_ / "b-server.der", Signed(NewKey().get(), "radius.corp.com", 3).get());
  const auto laptop =
      WritePkcs12(my_ / "c-laptop.p12", Signed(laptopKey.get(), "Laptop", 4).get(), laptopKey.get(), "My Laptop", "");
  // PKCS#12 derives different keys from an empty password and from none at all, so the file above
  // uses "" and this one nullptr; both must open. With no friendly name given, none may be
  // reported.
  const auto plain =
      WritePkcs12(my_ / "d-plain.pfx", Signed(plainKey.get(), "Plain", 5).get(), plainKey.get(), nullptr, nullptr);
  const auto anonymous = WriteDer(my_ / "e-anonymous.cer", Signed(anonKey.get(), std::nullopt, 6).get());
  const auto twinA = WritePem(my_ / "f-twin.pem", Signed(twinKeyA.get(), "Twin", 7).get());
  const auto twinB = WritePem(my_ / "g-twin.pem", Signed(twinKeyB.get(), "Twin", 8).get());
  // Broken or foreign files, and a bundle repeating a listed certificate.
  WriteBytes(my_ / "0-truncated.pem", "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIBAjAK\n");
  WriteBytes(my_ / "1-garbage.der", std::string("\x30\x82\x7f\xff\x01\x02", 6));
  WriteBytes(my_ / "2-empty.crt", "");
  Key lockedKey = NewKey();
  // A password other than the empty one cannot be guessed by the listing, so this file has to be
  // skipped like the broken ones.
  WritePkcs12(my_ / "3-locked.p12", Signed(lockedKey.get(), "Locked", 9).get(), lockedKey.get(), "x", "secret");
  // A folder whose name ends like a certificate file: the extension alone must not get it read.
  fs::create_directories(my_ / "4-folder.pem");
  fs::copy_file(my_ / "a-client.pem", my_ / "h-bundle.pem");

  // The order is that of the file names, a to g. The unusable entries 0 to 4 sort ahead of them,
  // so the listing has to carry on after each failure. The copy in h-bundle.pem has the thumbprint
  // of a-client.pem and adds no second entry, while the two twins share subject and issuer but not
  // thumbprint, so both stay.
  const std::vector<CertDescription> expected = {
      Expected("Client One", "Test CA", std::nullopt, client),
      Expected("radius.corp.com", "Test CA", std::nullopt, server),
      Expected("Laptop", "Test CA", "My Laptop", laptop),
      Expected("Plain", "Test CA", std::nullopt, plain),
      Expected(std::nullopt, "Test CA", std::nullopt, anonymous),
      Expected("Twin", "Test CA", std::nullopt, twinA),
      Expected("Twin", "Test CA", std::nullopt, twinB),
  };
  EXPECT_EQ(ListCertStore(CertStore::Personal), expected);
  EXPECT_EQ(CertStoreFolder(CertStore::Personal), my_);
  EXPECT_EQ(expected[0].thumbprint.size(), kSha1Bytes);
}

TEST_F(CertificatesTest, IssuerListPutsAnyTrustedCaFirstThenSortsByText) {
  const Key aliasKey = NewKey(), bareKey = NewKey(), betaKey = NewKey();
  const auto ca = WritePem(roots_ / "1.pem", ca_.get());
  // This root has no subject name but carries an alias, which becomes its text in the issuer list.
  // The next one has neither, so its text is empty.
  const auto alias = WritePem(roots_ / "2.pem", MakeCert(aliasKey.get(), std::nullopt).get(), "Alias Root");
  const auto bare = WriteDer(roots_ / "3.der", MakeCert(bareKey.get(), std::nullopt).get());
  const auto beta = WritePem(roots_ / "4.pem", MakeCert(betaKey.get(), "beta Root").get());

  EXPECT_EQ(CertStoreFolder(CertStore::TrustedRoot), roots_);
  const auto roots = ListCertStore(CertStore::TrustedRoot);
  ASSERT_EQ(roots.size(), 4u);
  const auto list = IssuerList(roots);
  // Sorting ignores case: by plain byte values "beta Root" would come after "Test CA", since a
  // lower-case b is greater than an upper-case T. The empty text sorts first among the
  // certificates, yet still after the fixed entry.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> expected = {
      {"- Any Trusted CA -", {}}, {"", Sha1(bare)},      {"Alias Root", Sha1(alias)},
      {"beta Root", Sha1(beta)},  {"Test CA", Sha1(ca)},
  };
  ASSERT_EQ(list.size(), expected.size());
  EXPECT_FALSE(list[0].cert.has_value());
  // Starts at 1 because the fixed first entry has no certificate and so no thumbprint to compare.
  for (std::size_t i = 1; i < list.size(); ++i) {
    EXPECT_EQ(list[i].text, expected[i].first) << i;
    ASSERT_TRUE(list[i].cert.has_value()) << i;
    EXPECT_EQ(list[i].cert->thumbprint, expected[i].second) << i;
  }
}

TEST_F(CertificatesTest, FolderPemHoldsTheChosenRootOrEveryRootOnce) {
  const Key otherKey = NewKey();
  const auto ca = WritePem(roots_ / "1.pem", ca_.get());
  WriteDer(roots_ / "2.der", ca_.get());  // the same root again, in another form
  const auto other = WriteDer(roots_ / "3.der", MakeCert(otherKey.get(), "Other Root").get());
  const fs::path pemFolder = root_ / "pem";
  // Reads the PEM text back through the folder listing and returns the thumbprints in order. Each
  // call overwrites the same out.pem, so nothing from an earlier call is left in the folder.
  const auto rootsIn = [&](const std::string& pem) {
    fs::create_directories(pemFolder);
    WriteBytes(pemFolder / "out.pem", pem);
    std::vector<std::vector<std::uint8_t>> prints;
    for (const auto& cert : ListCertFolder(pemFolder)) prints.push_back(cert.thumbprint);
    return prints;
  };
  const std::string every = CertFolderPem(roots_, {});
  EXPECT_EQ(rootsIn(every), (std::vector<std::vector<std::uint8_t>>{Sha1(ca), Sha1(other)}));
  // The listing drops repeated certificates, so reading the text back could hide a root written
  // twice. Counting the blocks in the text itself settles it.
  std::size_t blocks = 0;
  for (std::size_t at = every.find("BEGIN CERTIFICATE"); at != std::string::npos;
       at = every.find("BEGIN CERTIFICATE", at + 1)) {
    ++blocks;
  }
  EXPECT_EQ(blocks, 2u);  // the root held twice is written once
  EXPECT_EQ(rootsIn(CertFolderPem(roots_, Sha1(other))), (std::vector<std::vector<std::uint8_t>>{Sha1(other)}));
  // An empty thumbprint asks for every root, but one that no root has must give no text at all.
  // Falling back to every root here would widen a choice of one CA to all of them.
  EXPECT_TRUE(CertFolderPem(roots_, std::vector<std::uint8_t>(20, 0x11)).empty());
  EXPECT_TRUE(CertFolderPem(root_ / "missing", {}).empty());
}

TEST_F(CertificatesTest, CertWithKeyComesFromTheFileHoldingBothCertificateFirst) {
  const Key key = NewKey();
  const Cert cert = Signed(key.get(), "dave", 2);
  // 1.pem: the certificate alone; 2.pem: the CA, then the certificate and its key.
  const auto print = Sha1(WritePem(my_ / "1.pem", cert.get()));
  std::string both;
  // The CA goes in first on purpose, so that the client certificate can only come out first if the
  // function reorders the chain.
  for (const auto& bytes : {testing::PemText(ca_.get()), testing::PemText(cert.get()), testing::PemText(key.get())}) {
    both += bytes;
  }
  WriteBytes(my_ / "2.pem", both);
  // 1.pem sorts first and holds the right certificate but no key, so the search must not stop at
  // the first matching thumbprint.
  const auto found = CertWithKeyInFolder(my_, print);
  ASSERT_TRUE(found);
  const fs::path out = root_ / "out";
  WriteBytes(out / "chain.pem", found->certificates);
  // Listing keeps the order within the file, which lets the test read the chain's order from the
  // entries: the client certificate, then its issuer.
  const auto chain = ListCertFolder(out);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].thumbprint, print);
  EXPECT_EQ(chain[1].subjectName, "Test CA");
  EXPECT_NE(found->privateKey.find("BEGIN PRIVATE KEY"), std::string::npos);
  // The key is handed back apart from the certificates, so the chain text must not contain it.
  EXPECT_EQ(found->certificates.find("PRIVATE KEY"), std::string::npos);
  // 2.pem holds the CA certificate and a private key, but the key belongs to the client
  // certificate. Being in one file is not enough; key and certificate must fit together.
  EXPECT_FALSE(CertWithKeyInFolder(my_, Sha1(Der(ca_.get()))));  // no key for the CA
  EXPECT_FALSE(CertWithKeyInFolder(root_ / "missing", print));
}

TEST_F(CertificatesTest, TrustedRootsDefaultToTheSystemFolderAndMissingStoresAreEmpty) {
  // This test writes nothing into certs/root, and the store then resolves to the system folder
  // instead of the one under the private root.
  EXPECT_EQ(CertStoreFolder(CertStore::TrustedRoot), fs::path("/etc/ssl/certs"));
  EXPECT_TRUE(ListCertStore(CertStore::Personal).empty());
  // With no roots at all the list still has its fixed entry for any trusted CA.
  EXPECT_EQ(IssuerList({}).size(), 1u);
}

TEST_F(CertificatesTest, ThumbprintFindsTheOneOfTwinsAndARemovedCertificateLeavesEmptyLabels) {
  const Key keyA = NewKey(), keyB = NewKey();
  WritePem(my_ / "twin-a.pem", Signed(keyA.get(), "Twin", 2).get());
  const auto twinB = WritePem(my_ / "twin-b.pem", Signed(keyB.get(), "Twin", 3).get());
  const auto thumbprint = Sha1(twinB);

  const auto found = FindPersonalCert(thumbprint);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->thumbprint, thumbprint);
  const auto listed = ListCertStore(CertStore::Personal);
  ASSERT_EQ(listed.size(), 2u);
  // The listing follows file names, so listed[0] is twin-a and listed[1] is twin-b. Names, issuer
  // and expiry agree between them; the thumbprint alone tells them apart.
  EXPECT_FALSE(MatchesCurrent(*found, listed[0]));
  EXPECT_TRUE(MatchesCurrent(*found, listed[1]));
  const auto labels = LabelValues(found);
  EXPECT_EQ(labels.issuedTo, "Twin");
  EXPECT_EQ(labels.issuedBy, "Test CA");
  EXPECT_EQ(labels.expiry, kExpiry);
  // A prefix of a thumbprint is not that thumbprint.
  EXPECT_FALSE(FindPersonalCert(std::span(thumbprint).first(kSha1Bytes - 1)).has_value());

  fs::remove(my_ / "twin-b.pem");
  const auto gone = FindPersonalCert(thumbprint);
  EXPECT_FALSE(gone.has_value());
  const auto empty = LabelValues(gone);
  EXPECT_EQ(empty.issuedTo + empty.issuedBy + empty.expiry + empty.friendlyName, "");
  EXPECT_EQ(thumbprint, Sha1(twinB));  // the caller's record is untouched
}

TEST(CertificateRules, MatchingTheCurrentDescription) {
  const CertDescription full{"Client", "CA", "2030-12-31", "Friendly", std::vector<std::uint8_t>(20, 7)};
  CertDescription noNames = full;
  noNames.subjectName.reset();
  noNames.issuerName.reset();
  noNames.expiry.reset();
  CertDescription otherPrint = full;
  // Only the last of the 20 bytes differs, so a comparison that stops early would wrongly match.
  otherPrint.thumbprint[19] = 8;
  CertDescription otherFriendly = full;
  otherFriendly.friendlyName = "Friendlz";
  CertDescription noFriendly = full;
  noFriendly.friendlyName.reset();

  struct Row {
    const CertDescription& current;
    const CertDescription& candidate;
    bool matches;
  };
  // The comparison is not symmetric. A subject, issuer or expiry missing from the current
  // description is not compared, so noNames matches full, while full does not match noNames. The
  // friendly name is stricter: a current description without one does not match a candidate that
  // has one.
  const Row rows[] = {
      {full, full, true},           {noNames, full, true},     {full, noNames, false},       {full, otherPrint, false},
      {full, otherFriendly, false}, {noFriendly, full, false}, {otherFriendly, full, false},
  };
  for (const Row& row : rows) EXPECT_EQ(MatchesCurrent(row.current, row.candidate), row.matches);
}

TEST(CertificateRules, FriendlyNameDisplayKeepsWholeCharactersWithinTheLimit) {
  CertDescription cert;
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += "\xC3\xA9";  // 200 bytes
  const std::string odd = "x" + accented;                // a character straddles byte 150
  struct Row {
    std::optional<std::string> name;
    std::string shown;
  };
  // The limit is 150 bytes, not characters. The accented name fits 75 two-byte characters exactly.
  // With the leading "x", 74 of them end at byte 149 and the next would need bytes 150 and 151, so
  // it is dropped whole and 149 bytes remain.
  const Row rows[] = {
      {std::nullopt, ""},
      {"Laptop", "Laptop"},
      {accented, accented.substr(0, 150)},
      {odd, odd.substr(0, 149)},
  };
  for (const Row& row : rows) {
    cert.friendlyName = row.name;
    EXPECT_EQ(FriendlyNameDisplay(cert), row.shown);
  }
  // Each byte gives two lower-case digits, so 0x00 and 0x0f keep their leading zeros.
  EXPECT_EQ(ThumbprintHex(std::vector<std::uint8_t>{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
}

}  // namespace
}  // namespace tessaly::dot1x
