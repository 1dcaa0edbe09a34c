/*
 * Builds the security controls and keeps them in step with a SecurityForm, which holds the values
 * and decides which choices, texts and states apply. A user's change goes through Run: the
 * controls are taken into the form, the form's handler reacts, and ShowForm writes the result back
 * to the controls. The showing_ flag and blocked signals keep that writing from starting another
 * round. The same widget serves the Page and Dialog variants, which differ in some texts and in
 * the check box that reveals keys.
 */
#include "editor/ui/security_form_widget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QSignalBlocker>

#include "dot1x/ui/dot1x_sheet_dlg.h"
#include "platform/ui/entry_validator.h"
#include "platform/ui/widget_builders.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace {

namespace ids = editor::secu_ids;
namespace str = resources::str;
using profiles::AuthChoice;
using profiles::CipherChoice;

// Builds a text field whose validator limits the bytes and, where a rule is given, the characters.
// The validator is a child of the edit and is deleted with it.
QLineEdit* MakeEdit(int controlId, std::size_t maxBytes, EntryValidator::CharacterRule rule, bool lowerCase,
                    bool masked) {
  auto* edit = Named(new QLineEdit, controlId);
  edit->setValidator(new EntryValidator(maxBytes, rule, lowerCase, edit));
  if (masked) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QComboBox* MakeList(int controlId) {
  return Named(new QComboBox, controlId);
}

// Refills the list only when a text differs, then sets the position either way. Signals stay
// blocked throughout, because clearing and refilling moves the current index by itself and would
// look like a choice by the user.
void SetItems(QComboBox* list, const QStringList& items, int current) {
  const QSignalBlocker block(list);
  if (list->count() != items.size() || [&] {
        for (int i = 0; i < items.size(); ++i) {
          if (list->itemText(i) != items[i]) return true;
        }
        return false;
      }()) {
    list->clear();
    list->addItems(items);
  }
  // Must follow the refill: clear resets the index to -1, and the first item added to an empty
  // list makes it 0.
  list->setCurrentIndex(current);
}

void SetText(QLineEdit* edit, const std::string& text) {
  const QString value = QString::fromStdString(text);
  // Setting a text moves the cursor to the end and drops the undo history, so a field that already
  // shows the value is left alone.
  if (edit->text() != value) {
    const QSignalBlocker block(edit);
    edit->setText(value);
  }
}

void SetChecked(QRadioButton* radio, bool checked) {
  const QSignalBlocker block(radio);
  radio->setChecked(checked);
}

}  // namespace

// Creates and connects the controls but shows no values: the authentication and encryption lists
// stay empty until ShowForm runs. The form, runner and prompts are kept by reference and must
// outlive the widget.
SecurityFormWidget::SecurityFormWidget(editor::SecurityForm& form, DialogRunner& runner, PromptService& prompts,
                                       resources::Language language, QWidget* parent)
    : QWidget(parent), form_(form), runner_(runner), prompts_(prompts), language_(language) {
  const bool page = form.Variant() == editor::SecurityVariant::Page;
  const TemplateTexts texts(page ? resources::kAuthSecuPage : resources::kAuthSecuDialog, language);

  auth_ = MakeList(ids::kAuth);
  encryption_ = MakeList(ids::kEncryption);
  psk_ = MakeEdit(ids::kPsk, editor::kPskMaxBytes, nullptr, false, true);
  toggle8021x_ = MakeButton(ids::kToggle8021x);
  auto* dot1xSetting = MakeButton(ids::kDot1xSetting, Str(str::kDot1xSettingButton, language));

  auto* grid = new QGridLayout(this);
  grid->addWidget(MakeLabel(ids::kAuthLabel, Str(str::kAuthenticationTypeLabel, language)), 0, 0);
  grid->addWidget(auth_, 0, 1, 1, 2);
  grid->addWidget(MakeLabel(ids::kEncryptionLabel, Str(str::kEncryptionLabel, language)), 1, 0);
  grid->addWidget(encryption_, 1, 1, 1, 2);
  grid->addWidget(MakeLabel(ids::kPskLabel, Str(str::kPreSharedKeyLabel, language)), 2, 0);
  grid->addWidget(psk_, 2, 1, 1, 2);

  auto* buttons = new QHBoxLayout;
  // Only the Dialog variant gets this check box, hence the null tests on showCharacters_ in
  // ShowForm and PrepareToOpen.
  if (!page) {
    showCharacters_ = MakeCheckBox(ids::kShowCharacters);
    showCharacters_->setText(Str(str::kShowCharacters, language));
    connect(showCharacters_, &QCheckBox::toggled, this, [this](bool shown) { ShowCharacters(shown); });
    buttons->addWidget(showCharacters_);
  }
  buttons->addStretch(1);
  buttons->addWidget(toggle8021x_);
  buttons->addWidget(dot1xSetting);
  grid->addLayout(buttons, 3, 0, 1, 3);

  auto* wep = MakeGroup(ids::kWepGroup);
  wep->setTitle(Str(str::kWepKeyGroup, language));
  auto* wepGrid = new QGridLayout(wep);
  auto* defaultGroup = new QButtonGroup(this);
  const resources::StringId keyTexts[] = {str::kKey1, str::kKey2, str::kKey3, str::kKey4};
  for (std::size_t i = 0; i < 4; ++i) {
    defaultKey_[i] = Named(new QRadioButton(Str(keyTexts[i], language)), ids::kDefaultKey[i]);
    defaultGroup->addButton(defaultKey_[i]);
    keyForm_[i] = MakeList(ids::kKeyForm[i]);
    // The order matters: ReadControls and ShowForm take index 1 as ASCII and index 0 as hex.
    // Filling the list before the connect below keeps this first index change from reaching Run.
    keyForm_[i]->addItems({Str(str::kHex, language), Str(str::kAscii, language)});
    hexKey_[i] = MakeEdit(ids::kHexKey[i], editor::kHexKeyMaxDigits, &editor::IsHexKeyCharacter, true, true);
    asciiKey_[i] =
        MakeEdit(ids::kAsciiKey[i], editor::kAsciiKeyMaxCharacters, &editor::IsAsciiKeyCharacter, false, true);
    const int row = static_cast<int>(i);
    wepGrid->addWidget(defaultKey_[i], row, 0);
    wepGrid->addWidget(keyForm_[i], row, 1);
    // The two edits share a place; the slot's form shows one of them.
    wepGrid->addWidget(hexKey_[i], row, 2);
    wepGrid->addWidget(asciiKey_[i], row, 2);
    // A changed key form goes through Run because it decides which edit is shown. The key texts
    // and default key buttons have no connection; their values are read when the controls are next
    // taken.
    connect(keyForm_[i], &QComboBox::currentIndexChanged, this, [this] { Run([this] { form_.KeyFormChanged(); }); });
  }
  wepGrid->setColumnStretch(2, 1);
  grid->addWidget(wep, 4, 0, 1, 3);

  leapUser_ = MakeEdit(ids::kLeapUser, editor::kLeapTextMaxBytes, nullptr, false, false);
  leapPassword_ = MakeEdit(ids::kLeapPassword, editor::kLeapTextMaxBytes, nullptr, false, true);
  grid->addWidget(MakeLabel(ids::kLeapUserLabel, texts.Of(ids::kLeapUserLabel)), 5, 0);
  grid->addWidget(leapUser_, 5, 1, 1, 2);
  grid->addWidget(MakeLabel(ids::kLeapPasswordLabel, texts.Of(ids::kLeapPasswordLabel)), 6, 0);
  grid->addWidget(leapPassword_, 6, 1, 1, 2);
  leapWep_ = Named(new QRadioButton(texts.Of(ids::kLeapWep)), ids::kLeapWep);
  leapTkip_ = Named(new QRadioButton(texts.Of(ids::kLeapTkip)), ids::kLeapTkip);
  // A button group of its own keeps the cipher choice exclusive without touching the default key
  // buttons, which have theirs.
  auto* cipherGroup = new QButtonGroup(this);
  cipherGroup->addButton(leapWep_);
  cipherGroup->addButton(leapTkip_);
  auto* cipherRow = new QHBoxLayout;
  cipherRow->addWidget(leapWep_);
  cipherRow->addWidget(leapTkip_);
  cipherRow->addStretch(1);
  grid->addLayout(cipherRow, 7, 1, 1, 2);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(8, 1);

  connect(auth_, &QComboBox::currentIndexChanged, this, [this] { Run([this] { form_.AuthenticationChanged(); }); });
  connect(encryption_, &QComboBox::currentIndexChanged, this, [this] { Run([this] { form_.EncryptionChanged(); }); });
  connect(toggle8021x_, &QPushButton::clicked, this, [this] { Run([this] { form_.Toggle8021x(); }); });
  connect(dot1xSetting, &QPushButton::clicked, this, [this] { OnDot1xSetting(); });
}

// Common path for a user's change. The controls must be taken before the handler runs, since
// ShowForm afterwards overwrites them from the form and would otherwise discard what was typed
// since the last update.
template <typename Handler>
void SecurityFormWidget::Run(Handler handler) {
  // ShowForm is writing the controls, so a change signalled now is not the user's.
  if (showing_) return;
  TakeControls();
  handler();
  ShowForm();
}

// Reads every slot's hex and ASCII text, whichever of the two is visible, so switching a key's
// form does not lose the other text.
editor::SecurityControls SecurityFormWidget::ReadControls() const {
  editor::SecurityControls c;
  c.authPosition = auth_->currentIndex();
  c.encryptionPosition = encryption_->currentIndex();
  // Stays 0, the first key, if no default key button is checked.
  c.defaultKey = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (defaultKey_[i]->isChecked()) c.defaultKey = static_cast<int>(i);
    // Any index other than 1 counts as hex, including -1 for a list without a current item.
    c.keys[i].form = keyForm_[i]->currentIndex() == 1 ? security::kWepFormAscii : security::kWepFormHex;
    c.keys[i].hexText = hexKey_[i]->text().toStdString();
    c.keys[i].asciiText = asciiKey_[i]->text().toStdString();
  }
  c.psk = psk_->text().toStdString();
  c.leapUserName = leapUser_->text().toStdString();
  c.leapPassword = leapPassword_->text().toStdString();
  c.leapCipher = leapTkip_->isChecked() ? editor::kLeapCipherTkip : editor::kLeapCipherWep;
  return c;
}

// Writes the form's values, choices and control states to the widgets. The lists are refilled
// together with their positions, as the choices on offer can change with the other settings.
void SecurityFormWidget::ShowForm() {
  showing_ = true;
  const editor::SecurityControls& c = form_.Controls();
  QStringList auths;
  for (const AuthChoice choice : form_.Authentications()) auths << AuthText(choice);
  SetItems(auth_, auths, c.authPosition);
  QStringList ciphers;
  for (const CipherChoice cipher : form_.Encryptions()) ciphers << EncryptionText(cipher);
  SetItems(encryption_, ciphers, c.encryptionPosition);
  SetText(psk_, c.psk);
  for (std::size_t i = 0; i < 4; ++i) {
    // Unchecking the checked button of an exclusive group has no effect; checking another one does
    // the switch. Going from key 1 to key 3, the call for slot 0 is ignored and the call for slot
    // 2 moves the mark.
    SetChecked(defaultKey_[i], c.defaultKey == static_cast<int>(i));
    const QSignalBlocker block(keyForm_[i]);
    keyForm_[i]->setCurrentIndex(c.keys[i].form == security::kWepFormAscii ? 1 : 0);
    SetText(hexKey_[i], c.keys[i].hexText);
    SetText(asciiKey_[i], c.keys[i].asciiText);
  }
  SetText(leapUser_, c.leapUserName);
  SetText(leapPassword_, c.leapPassword);
  // The two conditions are opposites, so exactly one button is checked; any cipher other than TKIP
  // shows as WEP.
  SetChecked(leapTkip_, c.leapCipher == editor::kLeapCipherTkip);
  SetChecked(leapWep_, c.leapCipher != editor::kLeapCipherTkip);
  toggle8021x_->setText(Str(form_.ToggleText(), language_));
  for (const auto& [id, state] : form_.States()) {
    // Controls are found by the name made from their id. An id without a control in this variant
    // gives null and is skipped.
    if (QWidget* control = findChild<QWidget*>(ControlName(id))) {
      control->setVisible(state.visible);
      control->setEnabled(state.enabled);
    }
  }
  if (showCharacters_) {
    showCharacters_->setVisible(form_.ShowCharactersVisible());
    showCharacters_->setEnabled(form_.ShowCharactersEnabled());
  }
  showing_ = false;
}

// Masks the keys again and puts the focus on the field the form names; a KeyField of 0 means none.
void SecurityFormWidget::PrepareToOpen() {
  if (showCharacters_) showCharacters_->setChecked(false);
  // Needed even after the check box is cleared: toggled is emitted only on a change, and the Page
  // variant has no check box.
  ShowCharacters(false);
  if (const int field = form_.KeyField(); field != 0) {
    if (QWidget* control = findChild<QWidget*>(ControlName(field))) control->setFocus(Qt::OtherFocusReason);
  }
}

// Covers the pre-shared key and both edits of each WEP slot. The LEAP password is not included and
// stays masked.
void SecurityFormWidget::ShowCharacters(bool shown) {
  const QLineEdit::EchoMode mode = shown ? QLineEdit::Normal : QLineEdit::Password;
  psk_->setEchoMode(mode);
  for (std::size_t i = 0; i < 4; ++i) {
    hexKey_[i]->setEchoMode(mode);
    asciiKey_[i]->setEchoMode(mode);
  }
}

// Follows the same steps as Run, with a modal sheet in the middle. The form picks the sheet's mode
// from the controls just taken; with no mode no sheet opens, but the form is still shown again.
void SecurityFormWidget::OnDot1xSetting() {
  TakeControls();
  const auto mode = form_.Dot1xSheetMode();
  if (mode) {
    C8021xSheet sheet(Str(str::kDot1xSheetCaption, language_), *mode, form_.Dot1x(), runner_, prompts_, language_,
                      this);
    const bool ok = runner_.Run(sheet) == QDialog::Accepted;
    // The form is told about a cancelled sheet too, with no settings. The settings must be fetched
    // here, before the sheet goes out of scope.
    form_.Dot1xSheetClosed(ok ? std::optional(sheet.Settings()) : std::nullopt);
  }
  ShowForm();
}

QString SecurityFormWidget::AuthText(AuthChoice choice) const {
  // The dialog names the WPA kinds with fixed texts.
  const bool dialog = form_.Variant() == editor::SecurityVariant::Dialog;
  switch (choice) {
    case AuthChoice::Open:
      return Str(str::kOpen, language_);
    case AuthChoice::Shared:
      return Str(str::kShared, language_);
    case AuthChoice::Leap:
      return Str(str::kLeap, language_);
    case AuthChoice::WpaNone:
      return dialog ? QStringLiteral("WPA-None") : Str(str::kWpaNone, language_);
    case AuthChoice::Wpa:
      return dialog ? QStringLiteral("WPA") : Str(str::kWpa, language_);
    case AuthChoice::WpaPsk:
      return dialog ? QStringLiteral("WPA-PSK") : Str(str::kWpaPsk, language_);
    case AuthChoice::Wpa2:
      return dialog ? QStringLiteral("WPA2") : Str(str::kWpa2, language_);
    case AuthChoice::Wpa2Psk:
      return dialog ? QStringLiteral("WPA2-PSK") : Str(str::kWpa2Psk, language_);
  }
  // Reached only for a value outside the cases above, which gives an empty text.
  return {};
}

// The text for one cipher depends on the variant and on the chosen authentication, so the same
// list can need new texts after a change; SetItems notices this by comparing texts.
QString SecurityFormWidget::EncryptionText(CipherChoice cipher) const {
  const bool fixed = form_.Variant() == editor::SecurityVariant::Dialog;
  // Takes position 2 of the infrastructure list as LEAP, so this number must follow the order of
  // form_.Authentications(). On the Page variant with position 2, Tkip gives the fixed "TKIP"
  // while Aes still comes from the string table.
  const bool leap = form_.Infrastructure() && form_.Controls().authPosition == 2;
  switch (cipher) {
    case CipherChoice::None:
      return Str(str::kNone, language_);
    case CipherChoice::Wep:
      return leap ? QStringLiteral("WEP") : Str(str::kWep, language_);
    case CipherChoice::Tkip:
      return leap || fixed ? QStringLiteral("TKIP") : Str(str::kTkip, language_);
    case CipherChoice::Aes:
      return fixed ? QStringLiteral("AES") : Str(str::kAes, language_);
  }
  return {};
}

}  // namespace tessaly::ui
