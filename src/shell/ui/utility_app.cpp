#include "shell/ui/utility_app.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "adapter/ui/select_card_dlg.h"
#include "advanced/ui/advance_page_widget.h"
#include "dot1x/ui/otp_dlg.h"
#include "editor/ui/auth_secu_page_widget.h"
#include "editor/ui/profile_page_widget.h"
#include "platform/install_layout.h"
#include "platform/qt/qt_timer_service.h"
#include "platform/system_root.h"
#include "platform/ui/prompt_service.h"
#include "platform/window_mailbox.h"
#include "resources/tray_menus.h"
#include "resources/ui/ui_texts.h"
#include "shell/app_startup.h"
#include "shell/core_services.h"
#include "shell/network_manager_service.h"
#include "shell/posted_commands.h"
#include "shell/process_starter.h"
#include "shell/survey_queue.h"
#include "shell/tray_controller.h"
#include "shell/ui/help_viewer.h"
#include "shell/ui/sheet_links.h"
#include "shell/ui/tray_dlg.h"
#include "shell/ui/zv_prop_sheet.h"
#include "shell/zero_config.h"
#include "sitesurvey/ui/site_surv_page_widget.h"
#include "status/net_interfaces.h"

namespace tessaly::ui {

namespace {

// The screenshot mode used by ./run without a display: open the main sheet,
// let its page refresh, save a picture of it and end.
constexpr int kScreenshotDelayMs = 5000;

struct ScreenshotRequest {
  QString file;
  int page = -1;        // tab to show (the editor's with editProfile); -1 keeps the first
  QString editProfile;  // open the profile editor on this profile and take it instead
  int row = -1;         // select this row of the shown page's list; -1 selects none
};

// Opens the profile editor on the stored profile `name` from the Profile page.
void EditFromProfilePage(CZvPropSheet& sheet, const QString& name) {
  auto* page = dynamic_cast<ProfilePageWidget*>(sheet.PageAt(0));
  if (!page) return;
  for (int row = 0; row < page->List().topLevelItemCount(); ++row) {
    if (page->List().topLevelItem(row)->text(0).compare(name, Qt::CaseInsensitive) != 0) continue;
    page->List().setCurrentItem(page->List().topLevelItem(row));
    page->Logic().OnEdit();
    return;
  }
}

// Selects `row` of the list on the sheet's active page, as a click would.
void SelectListRow(CZvPropSheet& sheet, int row) {
  QWidget* page = sheet.Tabs().currentWidget();
  auto* list = page ? page->findChild<QTreeWidget*>() : nullptr;
  QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr;
  if (!item) return;
  list->setCurrentItem(item);
  list->setFocus();
  QCoreApplication::processEvents();
}

std::optional<ScreenshotRequest> ScreenshotFromEnvironment() {
  const char* file = std::getenv("TESSALY_SCREENSHOT");
  if (!file || !*file) return std::nullopt;
  ScreenshotRequest request;
  request.file = QString::fromLocal8Bit(file);
  if (const char* page = std::getenv("TESSALY_SCREENSHOT_PAGE")) {
    bool ok = false;
    const int index = QString::fromLocal8Bit(page).toInt(&ok);
    if (ok && index >= 0) request.page = index;
  }
  if (const char* profile = std::getenv("TESSALY_SCREENSHOT_EDIT"))
    request.editProfile = QString::fromLocal8Bit(profile);
  if (const char* row = std::getenv("TESSALY_SCREENSHOT_ROW")) {
    bool ok = false;
    const int index = QString::fromLocal8Bit(row).toInt(&ok);
    if (ok && index >= 0) request.row = index;
  }
  return request;
}

// The start-up rules: one copy only, the "-S" switch, the help document.
// False when this copy is to end at once.
bool PassStartupRules(shell::ApplicationStartup& startup, const std::vector<std::string>& arguments,
                      const std::filesystem::path& executable, resources::Language language, PromptService& prompts) {
  shell::StartupInputs inputs;
  inputs.lockFolder = platform::RunFolder();
  inputs.arguments = arguments;
  inputs.executable = executable;
  inputs.language = language;
  // Next to the program, then the help installed with it (or its build tree's).
  inputs.helpFolders = shell::HelpSearchFolders(inputs.executable);
  inputs.helpFolders.push_back(platform::DataFolder(inputs.executable) / "help");
  return startup.Start(inputs,
                       [&prompts](const std::string& text) { prompts.ShowMessage(nullptr, text, PromptIcon::kNone); });
}

// What the pages of the main sheet are made with; all outlive the sheet.
struct PageParts {
  shell::CoreServices& core;
  platform::QtTimerService& timers;
  DialogRunner& dialogs;
  PromptService& prompts;
  shell::QueueSurveyCommands& surveyCommands;
  resources::Language language;
};

// The main sheet's Profile, Advanced and Site Survey pages, made each time
// the sheet opens.
PageFactories MakePageFactories(PageParts parts) {
  PageFactories pages;
  pages.profile = [parts]() -> std::unique_ptr<SheetPage> {
    shell::CoreServices& core = parts.core;
    editor::ProfilePageServices profileServices{core.registry(),
                                                core.protection(),
                                                core.channel(),
                                                core.card(),
                                                parts.timers,
                                                core.activation(),
                                                [&core] { return core.supplicant().IsAvailable(); },
                                                parts.language,
                                                {}};
    // The editor's Authentication and Security page offers what the
    // supplicant and the system allow when the editor opens.
    SecurityPageFactory securityPage = AuthSecuPageFactory(
        [&core] {
          return editor::SecurityEnvironment{core.supplicant().IsAvailable(), core.card().osVersionCode};
        },
        parts.dialogs, parts.prompts, parts.language);
    return std::make_unique<ProfilePageWidget>(
        ProfilePageWiring{std::move(profileServices), parts.prompts, parts.dialogs, std::move(securityPage)});
  };
  pages.advanced = [parts](CZvPropSheet& sheet) -> std::unique_ptr<SheetPage> {
    shell::CoreServices& core = parts.core;
    return std::make_unique<AdvancePageWidget>(
        AdvancePageWidget::Services{{core.registry(), core.channel(), core.card()},
                                    parts.prompts,
                                    parts.language,
                                    [&core] { core.activation().ApplyAdapterConfiguration(true); },
                                    RadioSwitchScan(core, sheet)});
  };
  pages.siteSurvey = [parts](CZvPropSheet& sheet) -> std::unique_ptr<SheetPage> {
    shell::CoreServices& core = parts.core;
    return std::make_unique<SiteSurvPageWidget>(
        SiteSurveyPageParts{core.channel(), core.card(), core.registry(), parts.timers, parts.surveyCommands,
                            parts.prompts, parts.dialogs, parts.language},
        SiteSurveyHooks(core, sheet));
  };
  return pages;
}

// Commands posted to the main window (the installer closes the utility so)
// come in on the mailbox's thread and are acted on in the window's loop.
void ListenForPostedCommands(platform::MailboxListener& mailbox, CTrayDlg& tray,
                             shell::PostedCommandHandler& postedCommands) {
  if (!mailbox.Start(platform::MailboxPath(platform::RunFolder(), shell::kMainWindowTitle),
                     [&tray, &postedCommands](std::uint32_t command, std::uint32_t) {
                       QMetaObject::invokeMethod(
                           &tray, [&postedCommands, command] { postedCommands.OnPostedCommand(command); },
                           Qt::QueuedConnection);
                     })) {
    std::cerr << "Tessaly: the main window takes no posted commands (its mailbox cannot be opened)\n";
  }
}

// For the start-up measurement under bench/: the moment the icon is up.
void ReportTrayIconTime() {
  if (!std::getenv("TESSALY_REPORT_TRAY_TIME")) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::cout << "tray-icon-epoch-ms " << std::chrono::duration_cast<std::chrono::milliseconds>(now).count() << std::endl;
}

// The sheet's tabs in order, for the line a picture's taking prints: the
// whole-machine checks read from it which pages the user was shown.
std::string PageList(const CZvPropSheet& sheet) {
  QStringList captions;
  for (int index = 0; index < sheet.PageCount(); ++index) captions << sheet.Tabs().tabText(index).remove('&');
  return captions.join(QStringLiteral(", ")).toStdString();
}

// Opens the main sheet (and the editor when asked), saves a picture of it
// once its page has refreshed, and ends the utility; a picture not taken
// sets `exitCode`.
void TakeScreenshotAndEnd(const ScreenshotRequest& request, CTrayDlg& tray, shell::TrayController& controller,
                          int& exitCode) {
  if (!tray.MainSheetWindowExists()) controller.OnMenuCommand(resources::kCommandLaunch);
  if (CZvPropSheet* sheet = tray.Sheet();
      sheet && request.editProfile.isEmpty() && request.page >= 0 && request.page < sheet->PageCount()) {
    sheet->Tabs().setCurrentIndex(request.page);
  }
  if (!request.editProfile.isEmpty()) {
    // The editor runs modally; the picture is taken from within it.
    QTimer::singleShot(kScreenshotDelayMs / 2, &tray, [&tray, request] {
      if (CZvPropSheet* sheet = tray.Sheet()) EditFromProfilePage(*sheet, request.editProfile);
    });
  }
  QTimer::singleShot(kScreenshotDelayMs, &tray, [&tray, &controller, &exitCode, request] {
    CZvPropSheet* sheet = tray.Sheet();
    QWidget* editor = request.editProfile.isEmpty() ? nullptr : QApplication::activeModalWidget();
    if (auto* tabs =
            editor ? editor->findChild<QTabWidget*>(QStringLiteral("tabs"), Qt::FindDirectChildrenOnly) : nullptr;
        tabs && request.page >= 0) {
      tabs->setCurrentIndex(request.page);
      QCoreApplication::processEvents();
    }
    if (sheet && !editor && request.row >= 0) SelectListRow(*sheet, request.row);
    if (!sheet || !tray.MainSheetWindowExists()) {
      std::cerr << "Tessaly: no configuration window to take a picture of (is the card there?)\n";
      exitCode = 1;
    } else if (!(editor ? editor : static_cast<QWidget*>(sheet))->grab().save(request.file, "PNG")) {
      std::cerr << "Tessaly: cannot write " << request.file.toStdString() << '\n';
      exitCode = 1;
    } else {
      std::cout << "Screenshot written to " << request.file.toStdString() << '\n'
                << "Pages: " << PageList(*sheet) << std::endl;
    }
    controller.OnMenuCommand(resources::kCommandExit);
    // Exit does nothing while a modal step of the controller runs.
    if (!tray.Ended()) QCoreApplication::exit(exitCode);
  });
}

}  // namespace

std::string UsageText() {
  return "Usage: Tessaly [-S]\n"
         "The wireless LAN card configuration utility: a tray icon that follows the card and the link,\n"
         "and the configuration window opened from it.\n"
         "\n"
         "  -S        start in the tray without opening the configuration window\n"
         "  --help    show this text\n"
         "\n"
         "Environment:\n"
         "  TESSALY_ROOT              the system root (registry, devices, locks); default\n"
         "                            $XDG_DATA_HOME/tessaly\n"
         "  TESSALY_SUPPLICANT=FILE   the supplicant library for WPA and 802.1X; default\n"
         "                            libtessaly-supplicant.so next to this program, else in the\n"
         "                            installed lib/tessaly folder\n"
         "  TESSALY_SCREENSHOT=FILE   open the configuration window, save a PNG picture of it to FILE\n"
         "                            after about 5 seconds, print its pages' names, and end\n"
         "  TESSALY_SCREENSHOT_PAGE=N show tab N (from 0) in that picture (the editor's with _EDIT)\n"
         "  TESSALY_SCREENSHOT_EDIT=NAME  take the profile editor open on profile NAME instead\n"
         "  TESSALY_SCREENSHOT_ROW=N  select row N (from 0) of the page's list in that picture\n"
         "  TESSALY_REPORT_TRAY_ICON  print 'tray-icon ID' on standard output whenever the tray's icon\n"
         "                            changes (also without a tray to show it in)\n";
}

int CUtilityApp::Run() {
  const resources::Language language = resources::CurrentLanguage();
  MessageBoxPromptService prompts(Str(CZvPropSheet::kCaptionString, language));

  shell::ApplicationStartup startup;
  const std::filesystem::path executable = shell::CurrentExecutablePath();
  if (!PassStartupRules(startup, arguments_, executable, language, prompts)) return 0;

  // The core, with the windows' timers, card chooser and one-time password dialog.
  platform::QtTimerService timers;
  ExecDialogRunner dialogs;
  DialogOtpPrompt otpPrompt(dialogs, prompts, language);
  DialogCardChooser chooser(dialogs, language);
  std::string error;
  std::unique_ptr<shell::CoreServices> core = shell::CoreServices::Open({timers, otpPrompt, chooser, {}}, error);
  if (!core) {
    std::cerr << "Tessaly: " << error << '\n';
    return 1;
  }
  // The poll asks the card a few questions every 2 s: on one connection,
  // not one each (the card's socket keeps it while the poll goes on).
  core->keptConnection().Keep(true);
  // The tray's own parts.
  // NetworkManager competes for a real interface, the registry stand-in for the simulated card.
  shell::RegistryZeroConfigService zeroConfigStandIn(core->registry());
  shell::CompetingServiceForCard zeroConfigService(zeroConfigStandIn, core->devices(), core->card(),
                                                   shell::ConnectSystemNetworkManager);
  shell::PosixProcessStarter processStarter;
  status::LinuxNetInterfaceSource interfaces;
  DesktopHelpViewer helpViewer;

  // The windows.
  const std::filesystem::path helpFile = startup.helpFile();
  shell::QueueSurveyCommands surveyCommands(core->queue());
  const PageFactories pages = MakePageFactories({*core, timers, dialogs, prompts, surveyCommands, language});
  auto makeSheet = [&]() {
    return std::make_unique<CZvPropSheet>(SheetServices{core->channel(), core->card(), timers, interfaces, helpViewer,
                                                        prompts, helpFile, language, pages});
  };
  SystemTrayHost trayHost;
  CTrayDlg tray(makeSheet, prompts, trayHost, language);
  tray.SetEndHandler([] { QCoreApplication::exit(0); });

  shell::TrayController controller(shell::TrayServices{
      tray, timers, core->channel(), core->card(), core->registry(), core->queue(), core->wepCheck(),
      core->activation(), core->supplicantContexts(), zeroConfigService, processStarter, core->finder(),
      core->systemProbe(), core->rightsProbe(), executable.parent_path(), language, shell::ActivationLockFile()});
  tray.SetController(&controller);
  controller.SetOpenSheetAfterStartup(startup.openSheetAfterStartup());

  shell::PostedCommandHandler postedCommands(controller, timers);
  platform::MailboxListener mailbox;
  ListenForPostedCommands(mailbox, tray, postedCommands);

  const std::optional<ScreenshotRequest> screenshot = ScreenshotFromEnvironment();
  int exitCode = 0;
  controller.Initialise();
  tray.AfterInitialise();
  ReportTrayIconTime();
  if (screenshot) TakeScreenshotAndEnd(*screenshot, tray, controller, exitCode);

  if (!tray.Ended()) {
    const int loopCode = QApplication::exec();
    if (exitCode == 0) exitCode = loopCode;
  }
  // No command may reach the controller once it is destroyed.
  mailbox.Stop();
  // The window's destruction: contexts, queue, retries.
  controller.Destroy();
  // A sheet closed on the way out waits for deletion; it goes while the
  // core it refers to still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return exitCode;
}

}  // namespace tessaly::ui
