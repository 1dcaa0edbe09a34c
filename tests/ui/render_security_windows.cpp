// Draws the security page, both pages of the 802.1X sheet and the
// certificate selection dialog into PNG files for docs/screenshots/, with
// sample certificates made in a private system root. The language follows
// LANG as in the utility. Usage: render_security_windows OUTPUT_DIR SUFFIX
#include <QApplication>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>
#include <string>

#include "dot1x/ui/dot1x_sheet_dlg.h"
#include "dot1x/ui/select_cert_dlg.h"
#include "editor/ui/auth_secu_page_widget.h"
#include "resources/ui/ui_texts.h"
#include "support/test_certs.h"
#include "support/test_root.h"
#include "ui/ui_fakes.h"

namespace {

using namespace tessaly;
namespace t = tessaly::testing;

// Returns false when the image cannot be written, for example into a directory that does not
// exist; main turns that into its exit code.
bool Save(QWidget& window, const std::filesystem::path& file) {
  window.show();
  // Lets the pending layout and paint events run, so the picture is taken of the window at its
  // final size.
  QApplication::processEvents();
  const bool saved = window.grab().save(QString::fromStdString(file.string()));
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", file.c_str());
  window.hide();
  return saved;
}

// Without a signer the result is a PEM file with the certificate alone, as a trusted root needs.
// With one it is a PKCS#12 file that also holds the private key, as a personal certificate needs.
// The returned bytes are what main hashes into a thumbprint.
std::vector<std::uint8_t> Write(const std::filesystem::path& file, const std::optional<std::string>& commonName,
                                X509* signer, EVP_PKEY* signerKey, long serial, const char* friendly) {
  const t::Key key = t::NewKey();
  const t::Cert cert = t::MakeCert(key.get(), commonName, signer, signerKey, serial);
  if (signer == nullptr) return t::WritePem(file, cert.get(), friendly);
  return t::WritePkcs12(file, cert.get(), key.get(), friendly, "");
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the argument check because Qt removes the options it knows, such as -platform,
  // from argc and argv. Only the program's own arguments are then counted.
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR SUFFIX\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::string suffix = argv[2];
  const resources::Language language = resources::CurrentLanguage();
  // Has to exist before the certificates are written and must last until the end: the store
  // lookups below are given no path.
  const t::TestRoot root;

  // A company CA with two personal certificates and a second trusted root.
  const t::Key caKey = t::NewKey();
  // Made here and not through Write, which drops the key it generates; this key is needed to sign
  // the personal certificates.
  const t::Cert ca = t::MakeCert(caKey.get(), "Corp Root CA");
  t::WritePem(root / "certs/root/corp.pem", ca.get());
  Write(root / "certs/root/lab.pem", "Lab CA", nullptr, nullptr, 1, nullptr);
  // Has no common name, only a friendly name, so the lists also get an entry of that kind.
  Write(root / "certs/root/alias.pem", std::nullopt, nullptr, nullptr, 1, "Partner Root");
  const auto laptop =
      t::Sha1(Write(root / "certs/my/laptop.p12", "alice@corp.com", ca.get(), caKey.get(), 2, "Alice's laptop"));
  // Shares its common name with the laptop certificate, so only the thumbprint tells the two
  // apart.
  Write(root / "certs/my/desktop.p12", "alice@corp.com", ca.get(), caKey.get(), 3, "Alice's desktop");
  Write(root / "certs/my/service.p12", "backup-service", ca.get(), caKey.get(), 4, "Backup service");

  ui::testing::RecordingPrompts prompts;
  ui::testing::ScriptedRunner runner([](QDialog& dialog) { dialog.reject(); });
  bool ok = true;

  ui::AuthSecuPageWidget page({true, 8}, runner, prompts, language);
  profiles::StationProfile profile;
  profile.authenType = 0;
  profile.encryption = 0;
  profile.use8021x = 0;
  profile.wepKeyUse = 1;
  // Key 1 is ten hex digits and key 2 is five characters, five bytes either way, so the page shows
  // both types.
  profile.wepKeyType = {0, 1, 0, 0};
  profile.wepKey = {"0a1b2c3d4e", "hello", "", ""};
  page.LoadProfile(profile, false, false);
  page.setWindowTitle(page.Caption());
  page.resize(440, 300);
  // Save stands to the left of && so that it runs even after an earlier picture failed.
  ok = Save(page, out / ("security-page-" + suffix + ".png")) && ok;

  dot1x::Dot1xSettings settings;
  settings.authenProtocol = 0;
  settings.tunnelProtocol = 5;  // EAP-TLS inside PEAP: a client certificate
  settings.id = "alice";
  settings.tunnelId = "alice@corp.com";
  settings.useClientCert = 1;
  dot1x::SetThumbprint(laptop, settings.clientCertLen, settings.clientCertData);
  settings.useServerCert = 1;
  settings.serverName = "corp.com";
  settings.nameRule = 1;
  const auto roots = dot1x::ListCertStore(dot1x::CertStore::TrustedRoot);
  for (const auto& cert : roots) {
    // A root without a common name holds no value here. Comparing two optionals treats it as
    // unequal, with no need to test it first.
    if (cert.subjectName == std::optional<std::string>("Corp Root CA")) {
      dot1x::SetThumbprint(cert.thumbprint, settings.serverCertLen, settings.serverCertData);
    }
  }
  ui::C8021xSheet sheet(ui::Str(resources::str::kDot1xSheetCaption, language), dot1x::SheetMode::OpenOrShared, settings,
                        runner, prompts, language);
  sheet.resize(460, 470);
  ok = Save(sheet, out / ("dot1x-certification-" + suffix + ".png")) && ok;
  // The same sheet is drawn twice; only the tab changes between the two pictures.
  sheet.Tabs().setCurrentIndex(1);
  ok = Save(sheet, out / ("dot1x-ca-server-" + suffix + ".png")) && ok;

  ui::CSelectCertDlg select(dot1x::ListCertStore(dot1x::CertStore::Personal), dot1x::FindPersonalCert(laptop),
                            language);
  select.resize(620, 240);
  ok = Save(select, out / ("select-cert-" + suffix + ".png")) && ok;
  // 0 means every picture was written and 1 that at least one failed; 2 is kept for wrong usage.
  return ok ? 0 : 1;
}
