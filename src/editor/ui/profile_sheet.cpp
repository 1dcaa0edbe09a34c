#include "editor/ui/profile_sheet.h"

#include <QVBoxLayout>

#include "driver/ccx2_control.h"
#include "editor/security_form.h"
#include "platform/ui/widget_builders.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace {

// About the width of the dialog template (330 dialog units).
constexpr int kMinimumWidth = 560;

PromptIcon PromptIconOf(editor::MessageIcon icon) {
  return icon == editor::MessageIcon::Error ? PromptIcon::kError : PromptIcon::kNone;
}

}  // namespace

CProfileSheet::CProfileSheet(ProfileSheetServices services, resources::StringId captionString, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
  const resources::Language language = services_.language;
  setWindowTitle(Str(captionString, language));
  setObjectName(QStringLiteral("profileSheet"));

  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("tabs"));
  sysConfig_ = new SysConfigPageWidget(services_.card, language);
  tabs_->addTab(sysConfig_, sysConfig_->Caption());
  security_ = services_.securityPage();
  // The tab widget takes the page's widget; the page object stays ours and
  // is released before the tab widget deletes the widget.
  tabs_->addTab(security_->Widget(), Str(resources::str::kAuthSecurityCaption, language));
  sysConfig_->SetNetworkTypeHandler([this](std::uint32_t networkType) { security_->SetNetworkType(networkType); });

  auto* layout = new QVBoxLayout(this);
  setMinimumWidth(kMinimumWidth);
  layout->addWidget(tabs_);
  layout->addLayout(MakeOkCancelRow(this, {1, Str(resources::str::kOkButton, language)},
                                    {kSheetCancelButton, Str(resources::str::kCancelButton, language)},
                                    [this] { RunOkRoutine(); }));
}

CProfileSheet::~CProfileSheet() {
  // A page that is itself the widget goes with the tab widget; take it back
  // first so it is deleted once.
  if (QWidget* widget = security_ ? security_->Widget() : nullptr) {
    const int index = tabs_->indexOf(widget);
    if (index >= 0) tabs_->removeTab(index);
    widget->setParent(nullptr);
  }
  security_.reset();
}

profiles::ProfileStore CProfileSheet::Store() const {
  return profiles::ProfileStore(services_.registry, services_.protection, services_.card.adapterKeyPath);
}

void CProfileSheet::StartAdd(const std::string& name, const editor::AddProfileStart& start) {
  mode_ = {name, true};
  profile_ = profiles::StationProfile{};
  profile_.name = name;
  profile_.ssid = start.ssid;
  profile_.networkType = start.networkType;
  profile_.authenType = start.authentication;
  editor::SysConfigValues values;
  values.name = name;
  values.ssid = start.ssid;
  values.networkType = start.networkType;
  if (start.networkType == 0) values.channelText = std::to_string(start.channel);
  security_->StartAdd(start.authentication, start.networkType, editor::EncryptionPositionForAdd(start.encryption));
  sysConfig_->Start(values);
}

void CProfileSheet::StartEdit(const std::string& name) {
  mode_ = {name, false};
  profile_ = profiles::StationProfile{};
  profile_.name = name;
  editor::SysConfigValues values;
  values.name = name;
  // Nothing is written until OK: a profile that reads badly opens with the
  // initial values where a value could not be read. Secrets that cannot be
  // revealed are the exception: OK refuses to store the empty values held
  // in their place, naming them.
  profiles::LoadedProfile loaded;
  if (Store().LoadProfile(name, profile_, &loaded)) {
    mode_.unreadableSecrets = std::move(loaded.unrevealableSecrets);
    profile_.name = name;
    values = editor::SysConfigOf(profile_);
    const editor::CcxFlags flags =
        editor::EditorCcxFromControl(driver::ReadCcx2Control(services_.registry, services_.card.adapterKeyPath));
    security_->LoadProfile(profile_, flags.ccx, flags.cckm);
  }
  security_->SetNetworkType(values.networkType);
  sysConfig_->Start(values);
}

void CProfileSheet::ShowPage(editor::EditorPage page) {
  if (page == editor::EditorPage::SystemConfiguration)
    tabs_->setCurrentIndex(static_cast<int>(Page::SystemConfiguration));
  if (page == editor::EditorPage::Security) tabs_->setCurrentIndex(static_cast<int>(Page::Security));
}

bool CProfileSheet::RunOkRoutine() {
  profiles::StationProfile edited = profile_;
  // The page hands over its values unchecked: the committer runs every
  // profile check once, in the editor's order (name, SSID, 802.1X, key,
  // WEP, LEAP), on the values as they are stored.
  security_->StoreInto(edited);
  editor::StoreSysConfig(sysConfig_->TakeValues(), edited);

  const profiles::ProfileStore store = Store();
  const editor::ProfileCommitter committer(store, services_.language);
  const editor::CommitOutcome outcome = committer.Commit(
      edited, mode_, [this](const std::string& question) { return services_.prompts.AskOkCancel(this, question); });
  if (!outcome.stored()) {
    if (!outcome.message.empty()) services_.prompts.ShowMessage(this, outcome.message, PromptIconOf(outcome.icon));
    // Nothing the sheet holds can be stored once its profile is gone.
    if (outcome.result == editor::CommitResult::kProfileGone) reject();
    ShowPage(outcome.page);
    return false;
  }
  profile_ = std::move(edited);
  accept();
  return true;
}

}  // namespace tessaly::ui
