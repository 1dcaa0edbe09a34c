/*
 * Shows the modal 802.1X settings sheet and moves values between its Qt widgets and the form
 * objects that hold the rules. Both pages work in the same cycle: Read copies the widgets into the
 * form, a form handler adjusts its state, and Show writes the result back to the widgets. The CA
 * page depends on the certification page, so opening its tab first reads the certification page
 * and passes on whether server validation is allowed. OK gathers the forms into one settings value
 * and checks it, and the sheet's own settings change only when that check passes.
 */
#include "dot1x/ui/dot1x_sheet_dlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include "dot1x/ui/select_cert_dlg.h"
#include "platform/ui/entry_validator.h"
#include "platform/ui/widget_builders.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace {

namespace str = resources::str;
namespace aids = dot1x::auth_ids;
namespace cids = dot1x::ca_ids;

// The variant picks one of several lists for the same control: the tunnel method box passes the
// current method's index, the fixed lists pass 0.
QStringList Items(int control, int variant, resources::Language language) {
  QStringList items;
  for (const auto& item : resources::TemplateListItems(resources::kDot1xAuthPage, control, variant, language)) {
    items << QString::fromStdString(item);
  }
  return items;
}

// The validator is a child of the edit and is deleted with it. The edit itself has no parent until
// a layout takes it. Masking changes only what is drawn, so text() still gives the typed password.
QLineEdit* MakeTextEdit(int controlId, bool masked) {
  auto* edit = Named(new QLineEdit, controlId);
  // Counted in UTF-8 bytes, as the session's fixed buffers hold them.
  edit->setValidator(new EntryValidator(dot1x::kDot1xTextMax, nullptr, false, edit));
  if (masked) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// setText moves the cursor to the end and drops the selection and undo history, so a field that
// already holds the value is left alone.
void ShowText(QLineEdit* edit, const std::string& text) {
  const QString value = QString::fromStdString(text);
  if (edit->text() != value) edit->setText(value);
}

// The list is rebuilt only when its texts differ. The index is set in either case, because clear
// and addItems lose the old selection; -1 leaves nothing selected. These calls can raise
// currentIndexChanged, so the caller must be ready to ignore it.
void ShowItems(QComboBox* list, const QStringList& items, int current) {
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
  if (shown != items) {
    list->clear();
    list->addItems(items);
  }
  list->setCurrentIndex(current);
}

// Looks controls up by object name at any depth, so those inside the group boxes are found too.
// They must already sit under the page, and an id with no widget is skipped.
void ApplyStates(QWidget& page, const dot1x::ControlStates& states) {
  for (const auto& [id, state] : states) {
    if (QWidget* control = page.findChild<QWidget*>(ControlName(id))) {
      control->setVisible(state.visible);
      control->setEnabled(state.enabled);
    }
  }
}

// The two-argument arg() fills both places in one pass, so a certificate value that itself
// contains "%1" or "%2" is shown as it is.
QString CertLabel(resources::StringId name, const std::string& value, resources::Language language) {
  return QStringLiteral("%1 : %2").arg(Str(name, language), QString::fromStdString(value));
}

}  // namespace

// ---------------------------------------------------------------------------
// Certification page

C8021xAuthPage::C8021xAuthPage(const dot1x::Dot1xSettings& settings, dot1x::SheetMode mode, DialogRunner& runner,
                               resources::Language language, QWidget* parent)
    : QWidget(parent),
      form_(settings, mode, [](std::span<const std::uint8_t> print) { return dot1x::FindPersonalCert(print); }),
      runner_(runner),
      language_(language) {
  const TemplateTexts texts(resources::kDot1xAuthPage, language);
  method_ = Named(new QComboBox, aids::kMethod);
  // The box index is used directly as the form's method number, so the list may be shortened only
  // at its end; dropping an entry in the middle would shift the later methods.
  method_->addItems(Items(aids::kMethod, 0, language).mid(0, form_.MethodCount()));
  identity_ = MakeTextEdit(aids::kIdentity, false);
  password_ = MakeTextEdit(aids::kPassword, true);
  useClientCert_ = MakeCheckBox(aids::kUseClientCert);
  useClientCert_->setText(Str(str::kUseClientCertificate, language));
  auto* more = MakeButton(aids::kMore, Str(str::kMoreButton, language));
  tunnelMethod_ = Named(new QComboBox, aids::kTunnelMethod);
  tunnelIdentity_ = MakeTextEdit(aids::kTunnelIdentity, false);
  tunnelPassword_ = MakeTextEdit(aids::kTunnelPassword, true);
  softToken_ = Named(new QRadioButton(texts.Of(aids::kSoftToken)), aids::kSoftToken);
  staticPassword_ = Named(new QRadioButton(texts.Of(aids::kStaticPassword)), aids::kStaticPassword);
  resumption_ = Named(new QComboBox, aids::kResumption);
  resumption_->addItems(Items(aids::kResumption, 0, language));

  auto* grid = new QGridLayout(this);
  grid->addWidget(MakeLabel(aids::kMethodLabel, Str(str::kDot1xAuthenticationType, language)), 0, 0);
  grid->addWidget(method_, 0, 1);
  grid->addWidget(MakeLabel(aids::kIdentityLabel, Str(str::kIdentity, language)), 1, 0);
  grid->addWidget(identity_, 1, 1);
  grid->addWidget(MakeLabel(aids::kPasswordLabel, Str(str::kPassword, language)), 2, 0);
  grid->addWidget(password_, 2, 1);

  auto* certRow = new QHBoxLayout;
  certRow->addWidget(useClientCert_);
  certRow->addStretch(1);
  certRow->addWidget(more);
  grid->addLayout(certRow, 3, 0, 1, 2);
  // Same order as the texts Show puts into certLabels_. Indexes 0 to 3 take grid rows 4 to 7,
  // which is why the tunnel group starts at row 8.
  const int labelIds[] = {aids::kIssuedTo, aids::kIssuedBy, aids::kExpiredOn, aids::kFriendlyName};
  for (int i = 0; i < 4; ++i) {
    certLabels_[i] = MakeLabel(labelIds[i]);
    grid->addWidget(certLabels_[i], 4 + i, 0, 1, 2);
  }

  auto* tunnel = MakeGroup(aids::kTunnelGroup);
  tunnel->setTitle(Str(str::kTunneledAuthentication, language));
  auto* tunnelGrid = new QGridLayout(tunnel);
  tunnelGrid->addWidget(MakeLabel(aids::kTunnelMethodLabel, Str(str::kTunnelProtocol, language)), 0, 0);
  tunnelGrid->addWidget(tunnelMethod_, 0, 1);
  tunnelGrid->addWidget(MakeLabel(aids::kTunnelIdentityLabel, Str(str::kTunnelIdentity, language)), 1, 0);
  tunnelGrid->addWidget(tunnelIdentity_, 1, 1);
  tunnelGrid->addWidget(MakeLabel(aids::kTunnelPasswordLabel, Str(str::kTunnelPassword, language)), 2, 0);
  tunnelGrid->addWidget(tunnelPassword_, 2, 1);
  auto* passwordMode = MakeGroup(aids::kPasswordModeGroup);
  passwordMode->setTitle(texts.Of(aids::kPasswordModeGroup));
  // The two radio buttons exclude each other only because they share this group box as parent;
  // there is no button group behind them.
  auto* modeRow = new QHBoxLayout(passwordMode);
  modeRow->addWidget(softToken_);
  modeRow->addWidget(staticPassword_);
  modeRow->addStretch(1);
  tunnelGrid->addWidget(passwordMode, 3, 0, 1, 2);
  tunnelGrid->setColumnStretch(1, 1);
  grid->addWidget(tunnel, 8, 0, 1, 2);

  grid->addWidget(MakeLabel(aids::kResumptionLabel, texts.Of(aids::kResumptionLabel)), 9, 0);
  grid->addWidget(resumption_, 9, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(10, 1);

  // Connected after the lists are filled: adding items to an empty box selects index 0 and raises
  // currentIndexChanged, which would read unfilled widgets into the form. The text fields and the
  // resumption box have no handler and are picked up by the next Read.
  connect(method_, &QComboBox::currentIndexChanged, this, [this] { Run(&dot1x::Dot1xAuthForm::MethodChanged); });
  connect(tunnelMethod_, &QComboBox::currentIndexChanged, this,
          [this] { Run(&dot1x::Dot1xAuthForm::TunnelMethodChanged); });
  connect(useClientCert_, &QCheckBox::clicked, this, [this] { Run(&dot1x::Dot1xAuthForm::UseClientCertClicked); });
  connect(softToken_, &QRadioButton::clicked, this, [this] { Run(&dot1x::Dot1xAuthForm::PasswordModeClicked); });
  connect(staticPassword_, &QRadioButton::clicked, this, [this] { Run(&dot1x::Dot1xAuthForm::PasswordModeClicked); });
  connect(more, &QPushButton::clicked, this, [this] { OnMore(); });
  Show();
}

// Takes a pointer to a form member function. The early return drops index changes raised while
// Show is still filling the widgets; without it, Read would copy a half-filled page over the form.
// Reading before the handler keeps text typed since the last event, which Show would otherwise
// overwrite.
template <typename Handler>
void C8021xAuthPage::Run(Handler handler) {
  if (showing_) return;
  Read();
  (form_.*handler)();
  Show();
}

void C8021xAuthPage::Read() {
  dot1x::AuthPageControls c;
  c.method = method_->currentIndex();
  c.tunnelPosition = tunnelMethod_->currentIndex();
  c.id = identity_->text().toStdString();
  c.password = password_->text().toStdString();
  c.tunnelId = tunnelIdentity_->text().toStdString();
  c.tunnelPassword = tunnelPassword_->text().toStdString();
  // 0 is the soft token and 1 the static password; 1 also results if neither button is checked.
  c.passwordMode = softToken_->isChecked() ? 0 : 1;
  // An empty selection gives -1, which would become 4294967295 as an unsigned value, so it is
  // raised to 0.
  c.sessionResumption = static_cast<std::uint32_t>(std::max(0, resumption_->currentIndex()));
  c.useClientCert = useClientCert_->isChecked();
  form_.Read(c);
}

void C8021xAuthPage::Show() {
  showing_ = true;
  // A copy, so the values written below all come from one state of the form.
  const dot1x::AuthPageControls c = form_.Shown();
  method_->setCurrentIndex(c.method);
  // The tunnel list depends on the method, so the list is brought up to date before the position
  // is selected in it.
  ShowItems(tunnelMethod_, Items(aids::kTunnelMethod, c.method, language_), c.tunnelPosition);
  ShowText(identity_, c.id);
  ShowText(password_, c.password);
  ShowText(tunnelIdentity_, c.tunnelId);
  ShowText(tunnelPassword_, c.tunnelPassword);
  (c.passwordMode == 0 ? softToken_ : staticPassword_)->setChecked(true);
  resumption_->setCurrentIndex(static_cast<int>(c.sessionResumption));
  useClientCert_->setChecked(c.useClientCert);
  const dot1x::CertLabelValues values = dot1x::LabelValues(form_.Cert());
  certLabels_[0]->setText(CertLabel(str::kIssuedTo, values.issuedTo, language_));
  certLabels_[1]->setText(CertLabel(str::kIssuedBy, values.issuedBy, language_));
  certLabels_[2]->setText(CertLabel(str::kExpiredOn, values.expiry, language_));
  certLabels_[3]->setText(CertLabel(str::kFriendlyName, values.friendlyName, language_));
  ApplyStates(*this, form_.States());
  showing_ = false;
}

// Reads first because the closing Show rewrites every field from the form. The store is listed
// anew on each press. Cancelling, or accepting with nothing chosen, leaves the form's certificate
// as it was.
void C8021xAuthPage::OnMore() {
  Read();
  CSelectCertDlg dialog(dot1x::ListCertStore(dot1x::CertStore::Personal), form_.Cert(), language_, this);
  if (runner_.Run(dialog) == QDialog::Accepted && dialog.Chosen()) form_.CertificateChosen(*dialog.Chosen());
  Show();
}

// ---------------------------------------------------------------------------
// CA server page

C8021xCaServerPage::C8021xCaServerPage(const dot1x::Dot1xSettings& settings, std::vector<dot1x::IssuerEntry> issuers,
                                       resources::Language language, QWidget* parent)
    : QWidget(parent), form_(settings, std::move(issuers)) {
  validate_ = MakeCheckBox(cids::kValidate);
  validate_->setText(Str(str::kUseCertificateChain, language));
  issuer_ = Named(new QComboBox, cids::kIssuer);
  // Items go in the order of the form's issuer list, so the box index is also the index into that
  // list.
  for (const dot1x::IssuerEntry& entry : form_.Issuers()) issuer_->addItem(QString::fromStdString(entry.text));
  intermediate_ = MakeCheckBox(cids::kIntermediate);
  intermediate_->setText(Str(str::kAllowIntermediateCerts, language));
  serverName_ = Named(new QLineEdit, cids::kServerName);
  exactName_ = Named(new QRadioButton(Str(str::kServerNameExact, language)), cids::kExactName);
  domainName_ = Named(new QRadioButton(Str(str::kDomainNameSuffix, language)), cids::kDomainName);

  auto* grid = new QGridLayout(this);
  grid->addWidget(validate_, 0, 0, 1, 2);
  grid->addWidget(MakeLabel(cids::kIssuerLabel, Str(str::kCertificateIssuerLabel, language)), 1, 0, 1, 2);
  grid->addWidget(issuer_, 2, 0, 1, 2);
  grid->addWidget(intermediate_, 3, 0, 1, 2);
  grid->addWidget(MakeLabel(cids::kServerNameLabel, Str(str::kServerNameLabel, language)), 4, 0, 1, 2);
  grid->addWidget(serverName_, 5, 0, 1, 2);
  // These two are the page's only radio buttons and share it as parent, which makes them
  // exclusive.
  grid->addWidget(exactName_, 6, 0, 1, 2);
  grid->addWidget(domainName_, 7, 0, 1, 2);
  grid->setRowStretch(8, 1);

  // Only this check box has a handler; the other controls wait for the next Read.
  connect(validate_, &QCheckBox::clicked, this, [this] {
    if (showing_) return;
    Read();
    form_.ValidateClicked();
    Show();
  });
  Show();
}

// On the first visit the widgets hold nothing from the user, so there is nothing to read. On later
// visits the edits must reach the form first, or Show would replace them with older values.
void C8021xCaServerPage::Activate(bool serverValidationAllowed) {
  if (shown_) Read();
  shown_ = true;
  form_.Activate(serverValidationAllowed);
  Show();
}

void C8021xCaServerPage::Read() {
  dot1x::CaPageControls c;
  c.validate = validate_->isChecked();
  c.intermediate = intermediate_->isChecked();
  c.serverName = serverName_->text().toStdString();
  // 1 matches by domain name and 0 by exact name, the same coding Show uses to check a button.
  c.nameRule = domainName_->isChecked() ? 1 : 0;
  c.issuer = issuer_->currentIndex();
  form_.Read(c);
}

void C8021xCaServerPage::Show() {
  showing_ = true;
  const dot1x::CaPageControls c = form_.Shown();
  validate_->setChecked(c.validate);
  intermediate_->setChecked(c.intermediate);
  ShowText(serverName_, c.serverName);
  (c.nameRule == 1 ? domainName_ : exactName_)->setChecked(true);
  {
    // The inner scope ends the blocking right after the index is set, so the box signals normally
    // again afterwards.
    const QSignalBlocker block(issuer_);
    issuer_->setCurrentIndex(c.issuer);
  }
  ApplyStates(*this, form_.States());
  showing_ = false;
}

// ---------------------------------------------------------------------------
// The sheet

C8021xSheet::C8021xSheet(const QString& caption, dot1x::SheetMode mode, const dot1x::Dot1xSettings& settings,
                         DialogRunner& runner, PromptService& prompts, resources::Language language, QWidget* parent)
    : QDialog(parent), settings_(settings), prompts_(prompts), language_(language) {
  setWindowTitle(caption);
  setModal(true);
  tabs_ = new QTabWidget;
  authPage_ = new C8021xAuthPage(settings_, mode, runner, language);
  // The trusted roots are listed once, when the sheet is built; later changes to the store do not
  // appear in this sheet.
  caPage_ = new C8021xCaServerPage(settings_, dot1x::IssuerList(dot1x::ListCertStore(dot1x::CertStore::TrustedRoot)),
                                   language);
  tabs_->addTab(authPage_, Str(str::kCertificationCaption, language));
  tabs_->addTab(caPage_, Str(str::kCaServerCaption, language));
  // Connected after both tabs are in, because adding the first tab already moves the current index
  // from -1 to 0.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnPageChanged(index); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(MakeOkCancelRow(this, {1, Str(str::kOkButton, language)}, {2, Str(str::kCancelButton, language)},
                                    [this] { OnOk(); }));
}

// The certification page is read here because it may hold edits its form has not seen, and the
// answer on server validation comes from that form. Going back to the first tab needs no work,
// since the widgets keep their contents.
void C8021xSheet::OnPageChanged(int index) {
  if (tabs_->widget(index) != caPage_) return;
  authPage_->Read();
  caPage_->Activate(authPage_->Form().ServerValidationAllowed());
}

void C8021xSheet::OnOk() {
  // The first page is shown when the sheet opens; the second only once chosen.
  authPage_->Read();
  if (caPage_->Shown()) caPage_->Read();
  // A CA page that was never opened is passed as null, so its untouched widgets are not presented
  // as the user's choices.
  const dot1x::Dot1xSettings gathered =
      dot1x::GatherSheet(settings_, &authPage_->Form(), caPage_->Shown() ? &caPage_->Form() : nullptr);
  const dot1x::SheetCheck check = dot1x::CheckSheet(gathered);
  if (!check.ok()) {
    prompts_.ShowMessage(this, resources::LoadString(check.messageId, language_), PromptIcon::kError);
    // Selecting the CA tab runs OnPageChanged, so the page is activated even if the user never
    // opened it. The cast gives both branches one pointer type.
    tabs_->setCurrentWidget(check.page == dot1x::SheetPage::CaServer ? static_cast<QWidget*>(caPage_) : authPage_);
    return;
  }
  // Stored before accept(), so whoever reacts to the sheet closing finds the new settings.
  settings_ = gathered;
  accept();
}

}  // namespace tessaly::ui
