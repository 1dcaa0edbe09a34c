// The Site Survey page on its window (offscreen Qt) with a full scan buffer
// of about 300 networks: refilling the list after a scan and redrawing it
// (target at most 10 ms), and one tick of the 2-second timer with the full
// list while linked to the last network listed (target at most 1 ms of CPU).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "scanlist/bss_list.h"
#include "scanlist/bss_list_builder.h"
#include "sitesurvey/ui/site_surv_page_widget.h"
#include "support/fake_card_transport.h"
#include "support/survey_page_fakes.h"
#include "support/test_root.h"

namespace {

using namespace std::chrono_literals;
using namespace tessaly;
using testing::TestBssEntry;

// Entries of 217 bytes (SSID, rates, channel, WPA and RSN elements) filling
// the 65536 bytes: 301 networks, each with its own name and BSSID.
std::string NetworkName(std::size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "Benchmark-Network-%03zu", index);
  return name;
}

std::vector<std::uint8_t> FullList() {
  std::vector<TestBssEntry> entries;
  TestBssEntry entry;
  entry.privacy = 1;
  entry.elements = testing::Concat(
      {testing::SsidElement(NetworkName(0)), testing::RawElement(1, {0x82, 0x84, 0x8b, 0x96, 0x0c, 0x12}),
       testing::RawElement(3, {6}), testing::WpaElement(2, {2, 4}, {2}), testing::RsnElement(4, {4, 2}, {2})});
  const std::size_t count = (scanlist::kBssListBufferSize - 4) / testing::EncodeBssEntry(entry).size();
  for (std::size_t i = 0; i < count; ++i) {
    entry.ssid = NetworkName(i);
    entry.mac = {0x02, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
    entry.rssi = -40 - static_cast<std::int32_t>(i % 55);
    entries.push_back(entry);
  }
  return testing::BuildBssList(entries);
}

struct SurveyWindow {
  SurveyWindow() {
    channel.SetDevicePath("card");
    card.radioOn = true;
    card.isAdministrator = true;
    card.osVersionCode = driver::kOsWinXp;
    card.bssListBuffer = FullList();
    entries = scanlist::WalkBssList(card.bssListBuffer).size();
    // Linked to the last network of the list: the row search runs its whole length.
    const auto last = scanlist::DecodeEntry(scanlist::WalkBssList(card.bssListBuffer).back());
    transport.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS, driver::kMediaConnected);
    transport.Answer(driver::OID_802_11_BSSID, {last.bssid.begin(), last.bssid.end()});
    const auto ssid = driver::EncodeSsid(driver::SsidFromText(last.ssid));
    transport.Answer(driver::OID_802_11_SSID, {ssid.begin(), ssid.end()});
    page = std::make_unique<ui::SiteSurvPageWidget>(
        ui::SiteSurveyPageParts{channel, card, *registry, clock, commands, prompts, dialogs,
                                resources::Language::English},
        ui::SiteSurveyPageHooks{});
    page->resize(640, 420);
    page->show();
    clock.Advance(2000ms);  // the first tick fills the list
  }

  class NoDialogs final : public ui::DialogRunner {
   public:
    int Run(QDialog&) override { return 0; }
  };
  class NoPrompts final : public ui::PromptService {
   public:
    void ShowMessage(QWidget*, const std::string&, ui::PromptIcon) override {}
    bool AskOkCancel(QWidget*, const std::string&) override { return false; }
  };

  testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  testing::FakeCardTransport transport;
  platform::ManualClock clock;
  driver::OidChannel channel{transport, clock};
  driver::CardState card;
  testing::RecordingCommands commands;
  NoPrompts prompts;
  NoDialogs dialogs;
  std::size_t entries = 0;
  std::unique_ptr<ui::SiteSurvPageWidget> page;
};

void BM_RefillAndRedrawFullList(benchmark::State& state) {
  SurveyWindow window;
  for (auto _ : state) {
    window.page->Logic().OnRescan();
    window.clock.Advance(2000ms);  // the scan is over: the tick refills the list
    window.page->List().viewport()->repaint();
    window.commands.log.clear();
  }
  state.counters["rows"] = static_cast<double>(window.page->List().topLevelItemCount());
  state.counters["entries"] = static_cast<double>(window.entries);
}
BENCHMARK(BM_RefillAndRedrawFullList)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TickWithFullList(benchmark::State& state) {
  SurveyWindow window;
  for (auto _ : state) window.clock.Advance(2000ms);
  state.counters["rows"] = static_cast<double>(window.page->List().topLevelItemCount());
  state.counters["enqueued"] = static_cast<double>(window.commands.log.size());
}
BENCHMARK(BM_TickWithFullList)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
