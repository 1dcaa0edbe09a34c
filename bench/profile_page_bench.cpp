// Profile page and profile edit speed against a temporary registry: filling
// the Profile page's list from 100 stored profiles (target: at most 20 ms),
// and one `profile edit` round trip, from its options to the stored profile
// (target: at most 2 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cli/profile_options.h"
#include "driver/oid_channel.h"
#include "editor/profile_commit.h"
#include "editor/profile_page.h"
#include "platform/data_protection.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "profiles/profile_store.h"
#include "support/test_root.h"

namespace {

using namespace tessaly;

constexpr const char* kAdapter =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007";
constexpr int kStoredProfiles = 100;

// The list as rows in memory: what the window would show.
class RowList final : public editor::ProfileListView {
 public:
  void ClearRows() override { rows.clear(); }
  void AppendRow(const editor::ProfileRow& row) override { rows.push_back(row); }
  // The index is not checked here or in RowText, so callers must pass a row below RowCount().
  void SetRowTexts(std::size_t row, const editor::ProfileRow& texts) override { rows[row] = texts; }
  // Later rows move up by one, so an index held from before the call then means the next row.
  void RemoveRow(std::size_t row) override { rows.erase(rows.begin() + static_cast<long>(row)); }
  std::size_t RowCount() const override { return rows.size(); }
  // The column is ignored: whichever one is asked for, the answer is the profile name.
  std::string RowText(std::size_t row, editor::ProfileColumn) const override { return rows[row].name; }
  std::optional<std::size_t> FocusedRow() const override { return std::nullopt; }
  void SelectRow(std::size_t) override {}
  void MarkRow(std::size_t, editor::RowIcon) override {}
  void SetRowButtonsEnabled(bool) override {}
  void ShowMessage(const std::string&, editor::MessageIcon) override {}
  // Answers as if the user had cancelled, so nothing waits for input.
  bool AskOkCancel(const std::string&) override { return false; }
  std::vector<editor::ProfileRow> rows;
};

// Returns no profile from either call, which leaves the caller without an edited result and opens
// no dialog.
class NoEditor final : public editor::ProfileEditorRunner {
 public:
  std::optional<profiles::StationProfile> RunAdd(const std::string&, const editor::AddProfileStart&) override {
    return std::nullopt;
  }
  std::optional<profiles::StationProfile> RunEdit(const std::string&) override { return std::nullopt; }
};

// Takes ownership of the request and destroys it on return, so an activation ends here instead of
// reaching a card.
class NoSink final : public profiles::ActivationSink {
 public:
  void EnqueueActivation(std::unique_ptr<profiles::ConnectRequest>) override {}
};

// Gives a null connection for whatever path is asked, so the channel built on it has no device to
// talk to.
class NoCard final : public platform::DeviceTransport {
 public:
  std::unique_ptr<platform::DeviceConnection> Open(const std::string&) override { return nullptr; }
};

struct Fixture {
  Fixture() {
    // A registry that did not open, or a key that cannot be created, leaves ok false, and the loop
    // below then stores nothing.
    ok = registry && registry->CreateKey(platform::RegRoot::LocalMachine, kAdapter);
    card.adapterKeyPath = kAdapter;
    // ok is part of the loop condition, so the first failed save ends the loop and stays visible
    // to the benchmarks.
    for (int i = 0; ok && i < kStoredProfiles; ++i) {
      profiles::StationProfile p;
      p.name = "PROF" + std::to_string(i);
      p.ssid = "Network " + std::to_string(i);
      // Channels run from 1 to 11 and start over: profile 51 gets 1 + 51 % 11 = 8, and its network
      // type is 51 % 2 = 1.
      p.channel = static_cast<std::uint32_t>(1 + i % 11);
      p.networkType = static_cast<std::uint32_t>(i % 2);
      p.authenType = 7;
      p.encryption = 6;
      p.wpaPsk = "a passphrase of some length";
      ok = store.SaveProfile(p).ok();
    }
  }

  // Members are constructed in this order and it matters: registry and protection take their paths
  // from root, and store is built from both of them. Destruction runs the other way, so the
  // registry closes before root goes.
  testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  platform::DataProtection protection{root / "protect.key"};
  profiles::ProfileStore store{*registry, protection, kAdapter};
  driver::CardState card;
  bool ok = false;
};

void BM_FillProfileListOf100(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("no registry");
    return;
  }
  NoCard transport;
  platform::ManualClock clock;
  driver::OidChannel channel(transport, clock);
  NoSink sink;
  profiles::ConfigurationActivation activation(*f.registry, f.protection, channel, f.card, sink, [] { return true; });
  RowList list;
  NoEditor editor;
  editor::CProfilePage page(list, editor,
                            editor::ProfilePageServices{*f.registry,
                                                        f.protection,
                                                        channel,
                                                        f.card,
                                                        clock,
                                                        activation,
                                                        [] { return true; },
                                                        resources::Language::English,
                                                        {}});
  for (auto _ : state) {
    // The same list serves all iterations, so FillList has to replace the old rows. If it only
    // appended, the second pass would end with 200 rows and fail the count check.
    page.FillList();
    if (list.rows.size() != kStoredProfiles) state.SkipWithError("rows missing");
    benchmark::DoNotOptimize(list.rows);
  }
}
BENCHMARK(BM_FillProfileListOf100)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ProfileEditRoundTrip(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("no registry");
    return;
  }
  cli::OptionContext context;
  context.allowedChannels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  context.security.supplicantAvailable = true;
  context.security.osVersionCode = 8;
  const editor::ProfileCommitter committer(f.store, resources::Language::English);
  // Four options, each followed by its value. They are parsed again in each pass, so parsing is
  // part of the measured time.
  const std::vector<std::string> args = {"--power",    "psm", "--rts", "1500",
                                         "--tx-power", "50",  "--psk", "another passphrase"};
  for (auto _ : state) {
    cli::ProfileOptions options;
    profiles::StationProfile profile;
    // Parsing and applying return something that tests true when they refuse, while LoadProfile
    // tests true on success, hence the single negation. The order matters too: options are applied
    // to the profile that was just loaded.
    if (cli::ParseProfileOptions(args, options) || !f.store.LoadProfile("PROF51", profile) ||
        cli::ApplyProfileOptions(options, context, profile)) {
      state.SkipWithError("edit refused");
      break;
    }
    // Sets the name outright, so the commit goes to PROF51 whatever the load left in this field.
    // Later passes then load what the previous one stored.
    profile.name = "PROF51";
    if (!committer.Commit(profile, {"PROF51", false}, {}).stored()) state.SkipWithError("not stored");
  }
}
BENCHMARK(BM_ProfileEditRoundTrip)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
