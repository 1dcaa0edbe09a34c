// tessalyctl advanced show|set and tessalyctl radio on|off: the Advanced
// page's settings and radio switch, by the page's own rules.
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "advanced/advanced_rules.h"
#include "advanced/advanced_settings.h"
#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/output_format.h"
#include "driver/ccx2_control.h"
#include "platform/stored_number.h"
#include "shell/command_queue.h"

namespace tessaly::cli {
namespace {

using advanced::AdvancedValues;

// The settings by name, in the order `show` prints them.
enum class Setting {
  kWirelessMode,
  kAdhocMode,
  kBgProtection,
  kTxRate,
  kTxBurst,
  kFastRoaming,
  kRoamDbm,
  kCcx,
  kCckm,
  kRadioMeasurements,
  kNonServingMeasurements,
  kLimit,
  kQos,
  kRegion,
};

struct SettingName {
  Setting setting;
  const char* name;
};

// Read in both directions: NameOf goes from setting to key, ParseAssignments from key to setting.
// A new enumerator needs an entry here, or it prints with an empty name and no argument can reach
// it.
constexpr SettingName kSettings[] = {
    {Setting::kWirelessMode, "wireless-mode"},
    {Setting::kAdhocMode, "adhoc-mode"},
    {Setting::kBgProtection, "bg-protection"},
    {Setting::kTxRate, "tx-rate"},
    {Setting::kTxBurst, "tx-burst"},
    {Setting::kFastRoaming, "fast-roaming"},
    {Setting::kRoamDbm, "roam-dbm"},
    {Setting::kCcx, "ccx"},
    {Setting::kCckm, "cckm"},
    {Setting::kRadioMeasurements, "radio-measurements"},
    {Setting::kNonServingMeasurements, "non-serving-measurements"},
    {Setting::kLimit, "limit"},
    {Setting::kQos, "qos"},
    {Setting::kRegion, "region"},
};

const char* NameOf(Setting setting) {
  for (const SettingName& entry : kSettings) {
    if (entry.setting == setting) return entry.name;
  }
  return "";
}

void PrintAdvancedUsage() {
  std::printf(
      "Usage: tessalyctl advanced show [--json]\n"
      "       tessalyctl advanced set KEY=VALUE...\n"
      "Shows or changes the card-wide radio settings of the Advanced page. 'set' starts from the\n"
      "stored settings, changes the given ones as the page's controls would (switching ccx on\n"
      "turns on its options, a new wireless mode narrows the other lists) and applies them as\n"
      "the page's Apply does: stored under the card's key and sent to the card.\n"
      "Keys (lists take the item's position, as 'show' prints it; switches take on or off):\n"
      "  wireless-mode  0 B/G mix, 1 B only, 2 A only, 3 A/B/G mix (2 and 3 need 802.11a)\n"
      "  adhoc-mode     0 B only, 1 B/G mix, 2 G only (modes 0 and 3; mode 1 offers 0 only)\n"
      "  bg-protection  0 Auto, 1 On, 2 Off (modes 0 and 3 only)\n"
      "  tx-rate        0 Auto, or a fixed rate of the mode's list\n"
      "  tx-burst, fast-roaming, ccx, cckm, radio-measurements, non-serving-measurements, qos\n"
      "  roam-dbm       -90 to -60 (with fast-roaming on)\n"
      "  limit          0 to 2000 milliseconds (with non-serving-measurements on)\n"
      "  region         0 to 7 (only when the card lets the region be set)\n"
      "'show --json' prints one JSON object: a list as {\"position\", \"item\"}, a switch as\n"
      "true or false.\n"
      "Exit status: 0 ok, 1 failed, not accepted, no card or no system root, 2 bad arguments.\n");
}

void PrintRadioUsage() {
  std::printf(
      "Usage: tessalyctl radio on|off\n"
      "Switches the card's radio as the Advanced page's button does; switching it on sends the\n"
      "configuration in force again. Then starts a scan and waits for the card. A switch\n"
      "the card refuses changes nothing, stored or shown.\n"
      "Exit status: 0 ok, 1 failed (refused, or no answer) or no card, 2 bad arguments.\n");
}

// A stored position outside the list is still shown rather than hidden: position 9 of a four-item
// list prints as "9 (none)".
std::string ItemText(const std::vector<resources::StringId>& items, std::int32_t position) {
  if (position < 0 || static_cast<std::size_t>(position) >= items.size()) return "none";
  return MessageText(items[static_cast<std::size_t>(position)]);
}

std::string RegionText(std::int32_t region) {
  const std::vector<std::string> items = advanced::CountryRegionItems(resources::Language::English);
  if (region < 0 || static_cast<std::size_t>(region) >= items.size()) return "none";
  return items[static_cast<std::size_t>(region)];
}

const char* OnOff(bool on) {
  return on ? "on" : "off";
}

// The settings as `show` prints them: a list as its position and item, a
// switch as on or off (true or false in JSON).
Record ValuesRecord(const AdvancedValues& v, const driver::CardState& card, OutputFormat format) {
  Record record(format);
  auto number = [&](Setting setting, std::int32_t value) {
    record.Add(NameOf(setting), Cell(std::to_string(value), value));
  };
  // Takes the key as text, unlike its two neighbours, because "radio" below is printed the same
  // way but is not a Setting.
  auto onOff = [&](const char* key, bool on) { record.Add(key, Cell(OnOff(on), on)); };
  auto listed = [&](Setting setting, std::int32_t position, const std::string& text) {
    record.Add(NameOf(setting),
               Cell(std::to_string(position) + " (" + text + ")", Json{{"position", position}, {"item", text}}));
  };
  listed(Setting::kWirelessMode, v.wirelessMode,
         ItemText(advanced::WirelessModeItems(card.supports11a), v.wirelessMode));
  // The ad-hoc and rate lists depend on the wireless mode, so the same position can name another
  // item in another mode. The item text must therefore come from the mode in this same set of
  // values.
  listed(Setting::kAdhocMode, v.adhocMode, ItemText(advanced::AdhocItems(v.wirelessMode), v.adhocMode));
  listed(Setting::kBgProtection, v.bgProtection, ItemText(advanced::BgProtectionItems(), v.bgProtection));
  listed(Setting::kTxRate, v.txRate, ItemText(advanced::TxRateItems(v.wirelessMode), v.txRate));
  onOff(NameOf(Setting::kTxBurst), v.txBurst);
  onOff(NameOf(Setting::kFastRoaming), v.ccx.fastRoaming);
  number(Setting::kRoamDbm, v.ccx.roamDbm);
  onOff(NameOf(Setting::kCcx), v.ccx.ccx);
  onOff(NameOf(Setting::kCckm), v.ccx.cckm);
  onOff(NameOf(Setting::kRadioMeasurements), v.ccx.radioMeasurements);
  onOff(NameOf(Setting::kNonServingMeasurements), v.ccx.nonServingMeasurements);
  number(Setting::kLimit, v.ccx.limitMs);
  onOff(NameOf(Setting::kQos), v.ccx.qos);
  listed(Setting::kRegion, v.region, RegionText(v.region));
  // From here on the record holds card state and a derived word, which 'set' does not accept as
  // keys.
  record.Add("region-settable", Cell(card.regionSettable ? "yes" : "no", card.regionSettable));
  onOff("radio", card.radioOn);
  char word[16];
  // A 32-bit word takes "0x", eight digits and the terminator, 11 bytes of the 16.
  std::snprintf(word, sizeof word, "0x%08X", driver::PackCcx2Control(v.ccx));
  record.Add("ccx2control", std::string(word));
  return record;
}

// KEY=VALUE arguments by setting; false (with a message) on a bad one.
bool ParseAssignments(const Args& args, std::map<Setting, std::string>& out) {
  // Checks only the form and the keys. Values stay text, since what is allowed depends on the
  // other settings and is decided in Assignment::Run. The map drops the order of the arguments, so
  // "cckm=off ccx=on" and "ccx=on cckm=off" mean the same.
  if (args.empty()) {
    std::fprintf(stderr, "tessalyctl advanced set: give at least one KEY=VALUE\n");
    return false;
  }
  for (const std::string& arg : args) {
    const std::size_t equals = arg.find('=');
    // Only the first '=' splits: "limit=1=2" gives the key "limit" and the value "1=2". Without
    // any '=', find returns npos and the whole argument becomes the key, so a bare "ccx" matches a
    // name; that is why the check below tests equals as well as the setting.
    const std::string key = arg.substr(0, equals);
    std::optional<Setting> setting;
    for (const SettingName& entry : kSettings) {
      if (key == entry.name) setting = entry.setting;
    }
    if (equals == std::string::npos || !setting) {
      std::fprintf(stderr, "tessalyctl advanced set: '%s' is not KEY=VALUE with a known key\n",
                   PrintableText(arg).c_str());
      return false;
    }
    // emplace leaves an existing entry alone and reports false, which is how a repeated key is
    // caught.
    if (!out.emplace(*setting, arg.substr(equals + 1)).second) {
      std::fprintf(stderr, "tessalyctl advanced set: %s given twice\n", key.c_str());
      return false;
    }
  }
  return true;
}

// Matches exactly, so "On" or "yes" gives nullopt. The radio command uses it too and thereby also
// accepts 1 and 0.
std::optional<bool> SwitchValue(const std::string& text) {
  if (text == "on" || text == "1") return true;
  if (text == "off" || text == "0") return false;
  return std::nullopt;
}

// Turns the arguments into values as the page's controls would, refusing
// what the page would not let the user choose. An empty result is success.
class Assignment {
 public:
  // Keeps references to values and card, so both must outlive the object. Run changes values in
  // place and does not undo earlier changes when a later argument fails; the caller has to discard
  // them then.
  Assignment(std::map<Setting, std::string> given, AdvancedValues& values, const driver::CardState& card)
      : given_(std::move(given)), values_(values), card_(card) {}

  // Failure has been told on stderr; `usage` says whether it was the form.
  bool Run(bool& usage);

 private:
  // Refuse and BadForm both return false, but only BadForm sets usage_. That flag separates an
  // argument of the wrong form (exit status 2) from a well-formed one that the current settings
  // rule out (exit status 1).
  bool Refuse(Setting setting, const char* why) {
    std::fprintf(stderr, "tessalyctl advanced set: %s cannot be set: %s\n", NameOf(setting), why);
    return false;
  }
  bool BadForm(Setting setting, const char* expected) {
    std::fprintf(stderr, "tessalyctl advanced set: %s takes %s\n", NameOf(setting), expected);
    usage_ = true;
    return false;
  }
  // Null means the key was not on the command line. Otherwise the pointer leads into given_, which
  // must not change while it is in use.
  const std::string* Given(Setting setting) const {
    const auto found = given_.find(setting);
    return found == given_.end() ? nullptr : &found->second;
  }
  bool Position(Setting setting, std::size_t count, std::int32_t& field);
  bool Switch(Setting setting, bool enabled, const char* why, bool& field, std::optional<advanced::CcxClick> click);

  std::map<Setting, std::string> given_;
  AdvancedValues& values_;
  const driver::CardState& card_;
  bool usage_ = false;
};

// A setting that was not given succeeds and leaves the field alone, so Run can call this for every
// list without asking first.
bool Assignment::Position(Setting setting, std::size_t count, std::int32_t& field) {
  const std::string* text = Given(setting);
  if (!text) return true;
  const auto number = platform::StrictNumber(*text);
  if (!number) return BadForm(setting, "an item position (a number)");
  // Out of range is not a usage error, because the count depends on the mode and the card. With a
  // one-item list, position 1 is refused with "(0 to 0)" and the exit status is 1.
  if (*number < 0 || static_cast<std::size_t>(*number) >= count) {
    std::fprintf(stderr, "tessalyctl advanced set: %s %s is not offered here (0 to %d)\n", NameOf(setting),
                 text->c_str(), static_cast<int>(count) - 1);
    return false;
  }
  field = static_cast<std::int32_t>(*number);
  return true;
}

// The checks run in a fixed order: form, then whether the switch is enabled, then whether anything
// changes. A disabled switch is therefore refused even when the value asked for is the one it
// already has, as with cckm=off while ccx is off.
bool Assignment::Switch(Setting setting, bool enabled, const char* why, bool& field,
                        std::optional<advanced::CcxClick> click) {
  const std::string* text = Given(setting);
  if (!text) return true;
  const auto on = SwitchValue(*text);
  if (!on) return BadForm(setting, "on or off");
  if (!enabled) return Refuse(setting, why);
  // Setting a switch to its present state is no click: ccx=on with ccx already on leaves the
  // dependent options as they were stored.
  if (field == *on) return true;
  // The field changes before the click rule runs, because the rule gets only the settings and the
  // box clicked, not the new value.
  field = *on;
  if (click) advanced::ApplyClickRule(values_.ccx, *click);
  return true;
}

// Applies the settings in order of dependence, not in the order typed: mode, the switches that
// move others, the plain switches and lists, then the numbers. The lambda lets each early return
// pass through the one place that hands usage_ to the caller.
bool Assignment::Run(bool& usage) {
  const bool ok = [&] {
    // The mode first: it decides what the other lists offer.
    const std::int32_t mode = values_.wirelessMode;
    if (!Position(Setting::kWirelessMode, advanced::WirelessModeItems(card_.supports11a).size(),
                  values_.wirelessMode)) {
      return false;
    }
    // Runs only on a real change of mode, and before the dependent lists are read. A position
    // given for adhoc-mode or tx-rate is then checked against the new mode's list and replaces
    // whatever the fitting chose.
    if (values_.wirelessMode != mode) {
      std::printf("note: %s\n", MessageText(resources::str::kChannelByWirelessMode).c_str());
      advanced::FitToWirelessMode(values_);
    }
    // The boxes that carry others along, outermost first, as clicks.
    advanced::CcxSettings& ccx = values_.ccx;
    using advanced::CcxClick;
    // Explicit arguments for the options come after this click and so have the last word: with ccx
    // off, "ccx=on cckm=off" first turns the options on with ccx and then clears cckm.
    if (!Switch(Setting::kCcx, true, "", ccx.ccx, CcxClick::kCcx)) return false;
    // The enabled states are worked out afresh here and for the next switch, since the click
    // before may have changed them. A copy taken at the start would refuse "ccx=on
    // radio-measurements=on" when ccx was stored as off.
    if (!Switch(Setting::kRadioMeasurements, advanced::EnabledStatesOf(values_).radioMeasurements, "needs ccx=on",
                ccx.radioMeasurements, CcxClick::kRadioMeasurements)) {
      return false;
    }
    if (!Switch(Setting::kNonServingMeasurements, advanced::EnabledStatesOf(values_).nonServingMeasurements,
                "needs ccx=on and radio-measurements=on", ccx.nonServingMeasurements,
                CcxClick::kNonServingMeasurements)) {
      return false;
    }
    if (!Switch(Setting::kFastRoaming, true, "", ccx.fastRoaming, CcxClick::kFastRoaming)) return false;

    // One snapshot serves the rest, because the switches below pass no click and so carry nothing
    // else along. It has to follow the four clicks above.
    const advanced::EnabledStates states = advanced::EnabledStatesOf(values_);
    if (!Switch(Setting::kCckm, states.cckm, "needs ccx=on", ccx.cckm, std::nullopt)) return false;
    if (!Switch(Setting::kQos, states.qos, "needs ccx=on", ccx.qos, std::nullopt)) return false;
    if (!Switch(Setting::kTxBurst, true, "", values_.txBurst, std::nullopt)) return false;
    // Position knows nothing of enabled states, so they are tested beside it, and only for a key
    // that was given. A disabled setting that nobody mentioned must not make the command fail.
    if (Given(Setting::kBgProtection) && !states.bgProtection) {
      return Refuse(Setting::kBgProtection, "only wireless modes 0 and 3 use it");
    }
    if (!Position(Setting::kBgProtection, advanced::BgProtectionItems().size(), values_.bgProtection)) return false;
    if (!Position(Setting::kAdhocMode, advanced::AdhocItems(values_.wirelessMode).size(), values_.adhocMode)) {
      return false;
    }
    if (!Position(Setting::kTxRate, advanced::TxRateItems(values_.wirelessMode).size(), values_.txRate)) return false;
    if (Given(Setting::kRegion) && !card_.regionSettable) {
      return Refuse(Setting::kRegion, "the card fixes its country region");
    }
    if (!Position(Setting::kRegion, static_cast<std::size_t>(advanced::kRegionCount), values_.region)) return false;
    if (Given(Setting::kLimit) && !states.limit) {
      return Refuse(Setting::kLimit, "needs non-serving-measurements=on");
    }
    if (Given(Setting::kRoamDbm) && !states.roamThreshold) return Refuse(Setting::kRoamDbm, "needs fast-roaming=on");

    // The number fields by Apply's own check and message.
    const std::string* limit = Given(Setting::kLimit);
    const std::string* roam = Given(Setting::kRoamDbm);
    // The check takes both numbers as text, so one that was not given is filled in from the
    // current settings. With limit=200 alone and a stored roam value of -75, the entries are "200"
    // and "-75". A number rejected here leaves usage_ false, so the exit status is 1.
    const advanced::NumberEntries entries{limit ? *limit : std::to_string(ccx.limitMs),
                                          roam ? *roam : std::to_string(ccx.roamDbm)};
    if (auto message = advanced::ReadNumberEntries(entries, resources::Language::English, ccx)) {
      std::fprintf(stderr, "tessalyctl advanced set: %s\n", message->c_str());
      return false;
    }
    return true;
  }();
  usage = usage_;
  return ok;
}

int RunShow(CliSession& session, OutputFormat format) {
  // Printed before the silence check, so the values reach stdout even when the command then
  // reports a silent card and fails.
  PrintRendered(
      ValuesRecord(advanced::ValuesAtOpening(session.registry(), session.card()), session.card(), format).Render());
  if (session.CardSilent()) {
    CliSession::ReportSilentCard("advanced");
    return kExitFailed;
  }
  return kExitOk;
}

int RunSet(CliSession& session, std::map<Setting, std::string> given) {
  AdvancedValues values = advanced::ValuesAtOpening(session.registry(), session.card());
  bool usage = false;
  // All arguments are accepted before anything is applied. On a failure the half-changed values
  // are simply dropped, so one bad argument cancels the good ones too.
  if (!Assignment(std::move(given), values, session.card()).Run(usage)) {
    if (!usage) return kExitFailed;
    PrintHelpHint("advanced set");
    return kExitUsage;
  }

  // Taken before the settings are sent, so that RefusedSince below reports this command's refusals
  // and not earlier ones.
  const std::uint64_t mark = session.channel().RefusalMark();
  {
    const auto lock = session.LockActivations();
    // The lock covers only this step and is released before the wait. The returned values replace
    // the requested ones and are what gets printed at the end.
    values = advanced::ApplyAdvancedValues(values, {session.registry(), session.channel(), session.card()});
  }
  if (!session.WaitForQueue()) {
    std::fprintf(stderr, "tessalyctl advanced: the card did not take the settings in time\n");
    return kExitFailed;
  }
  if (session.CardSilent()) {
    CliSession::ReportSilentCard("advanced");
    return kExitFailed;
  }
  // Asked only after the queue wait, when the card has had its chance to answer. A refusal does
  // not take back what was stored, hence the wording of the message and the failing exit status.
  const std::vector<driver::RefusedSet> refused = session.channel().RefusedSince(mark);
  if (!refused.empty()) {
    std::string what;
    for (const driver::RefusedSet& set : refused) what += (what.empty() ? "" : ", ") + shell::RefusedSetText(set);
    std::fprintf(stderr, "tessalyctl advanced: stored, but the card refused %s\n", what.c_str());
    return kExitFailed;
  }
  std::printf("applied\n");
  PrintRendered(ValuesRecord(values, session.card(), OutputFormat::kText).Render());
  return kExitOk;
}

}  // namespace

int RunAdvancedCommand(const Args& args) {
  if (WantsHelp(args) || SubcommandWantsHelp(args)) {
    PrintAdvancedUsage();
    return kExitOk;
  }
  // A copy, because TakeOutputOptions removes the options it knows; what remains must be exactly
  // "show".
  Args rest = args;
  OutputOptions output;
  const bool show = !rest.empty() && rest[0] == "show";
  const bool set = !rest.empty() && rest[0] == "set";
  if (show) {
    if (auto error = TakeOutputOptions(rest, OutputShape::kRecord, output)) {
      return ReportUsageError("advanced show", *error);
    }
    if (rest.size() != 1) return ReportUsageError("advanced show", "takes no arguments other than --json");
  }
  std::map<Setting, std::string> given;
  if (!show && !set) return ReportUsageError("advanced", "expected 'show' or 'set KEY=VALUE...'");
  // Skipping the first element is valid because set is true only when rest is not empty. Parsing
  // comes before the session is opened, so a malformed argument fails without bringing up the
  // card.
  if (set && !ParseAssignments(Args(rest.begin() + 1, rest.end()), given)) {
    PrintHelpHint("advanced set");
    return kExitUsage;
  }

  std::string error;
  // Showing asks for read-only use of the root; only 'set' asks to write.
  auto session = CliSession::Open(error, show ? CliSession::RootUse::kReadOnly : CliSession::RootUse::kReadWrite);
  if (!session) {
    std::fprintf(stderr, "tessalyctl advanced: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!session->BringUpCard("advanced")) return kExitFailed;
  return show ? RunShow(*session, output.format) : RunSet(*session, std::move(given));
}

int RunRadioCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintRadioUsage();
    return kExitOk;
  }
  const std::optional<bool> on = args.size() == 1 ? SwitchValue(args[0]) : std::nullopt;
  if (!on) return ReportUsageError("radio", "expected on or off");
  std::string error;
  auto session = CliSession::Open(error);
  if (!session) {
    std::fprintf(stderr, "tessalyctl radio: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!session->BringUpCard("radio")) return kExitFailed;

  bool activated = false;
  // Has three states: empty while the card has not answered, false when it refused, true when it
  // took the switch. It and activated live outside the locked block because the callbacks fill
  // them by reference and the exit status is worked out from them afterwards.
  std::optional<bool> switched;
  {
    const auto lock = session->LockActivations();
    advanced::SwitchRadio(
        *on, {session->registry(), session->channel(), session->card()},
        [&] {
          activated = session->activation().ApplyAdapterConfiguration(true) == profiles::ActivationResult::kEnqueued;
        },
        [&](bool taken) { switched = taken; });
    session->queue().RequestScan();
    // A switch the card takes only on a retry brings the configuration back
    // then, still under the lock.
    session->loop().RunUntil([&] { return switched.has_value(); }, CliSession::kQueueLimit);
  }
  // An empty optional does not equal false, so a card that gave no answer within the limit skips
  // this branch and is handled below as a timeout.
  if (switched == false) {
    if (session->CardSilent()) {
      CliSession::ReportSilentCard("radio");
    } else if (!session->channel().IsDevicePresent()) {
      std::fprintf(stderr, "tessalyctl radio: the card went away\n");
    } else {
      std::fprintf(stderr, "tessalyctl radio: the card refused to switch the radio %s; nothing changed\n", OnOff(*on));
    }
    return kExitFailed;
  }
  // Three ways to finish: switched with a configuration sent waits for the activation's outcome,
  // switched without one only waits for the queue to empty, and no answer fails at once without a
  // further wait.
  const int result = switched && activated ? session->CompleteActivation("radio")
                                           : (switched && session->WaitForQueue() ? kExitOk : kExitFailed);
  if (result != kExitOk) {
    if (!activated) std::fprintf(stderr, "tessalyctl radio: the card did not answer in time\n");
    return result;
  }
  std::printf("radio: %s\n", OnOff(*on));
  return kExitOk;
}

}  // namespace tessaly::cli
