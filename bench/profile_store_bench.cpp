// Profile store speed: saving and loading a complete profile (44 values, 8
// of them protected secrets) against a temporary registry.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/data_protection.h"
#include "platform/registry.h"
#include "profiles/profile_store.h"
#include "support/test_root.h"

namespace {

using tessaly::profiles::StationProfile;

// Times one save followed by one load of the same profile, through a ProfileStore built on a
// scratch registry and a protection key file. The profile is built once before the loop, so later
// passes save over the same name.
constexpr const char* kAdapter =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007";

StationProfile FullProfile() {
  StationProfile p;
  p.name = "Office";
  p.ssid = "corp-net";
  p.useRts = 1;
  p.rtsThreshold = 1500;
  p.authenType = 1;
  p.encryption = 0;
  p.leapUserName = "leapuser";
  p.leapPassword = "leap pass";
  p.wpaPsk = "a passphrase of some length";
  // Types and keys pair up by index: type 0 goes with hex digits, type 1 with plain characters.
  // The first two keys are 5 bytes long (10 digits, 5 characters), the last two 13 (26 digits, 13
  // characters).
  p.wepKeyType = {0, 1, 0, 1};
  p.wepKey = {"0123456789", "Hello", "0123456789abcdef0123456789", "Thirteen char"};
  p.identity = "user@corp";
  p.password = "pw1";
  p.tunnelIdentity = "inner";
  p.tunnelPassword = "pw2";
  // Must equal the number of bytes assigned on the next line.
  p.clientCertLen = 20;
  p.clientCertData.assign(20, 0xAB);
  p.serverName = "radius.corp";
  return p;
}

void BM_SaveAndLoadProfile(benchmark::State& state) {
  const tessaly::testing::TestRoot root;
  auto reg = tessaly::platform::OpenRegistry(root / "registry.db");
  const tessaly::platform::DataProtection protection(root / "protect.key");
  if (!reg || !reg->CreateKey(tessaly::platform::RegRoot::LocalMachine, kAdapter)) {
    state.SkipWithError("no registry");
    return;
  }
  const tessaly::profiles::ProfileStore store(*reg, protection, kAdapter);
  const StationProfile profile = FullProfile();
  for (auto _ : state) {
    // Starts empty in each pass, so no value can linger from the previous load.
    StationProfile loaded;
    if (!store.SaveProfile(profile) || !store.LoadProfile(profile.name, loaded)) state.SkipWithError("store failed");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_SaveAndLoadProfile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
