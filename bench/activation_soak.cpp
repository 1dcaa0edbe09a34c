// The long activation soak: `activation_soak [COUNT [SEED]]` (default 1000
// activations, seed 1) in a private system root with its own simulated card.
// Prints the figures (activations, faults injected by kind, failures reported
// correctly, wrong reports, how long commands took); exit 1 on any wrong
// report, hang, crash or torn store.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "support/activation_soak.h"
#include "support/sim_programs.h"
#include "support/test_root.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--help") {
    std::printf(
        "usage: activation_soak [COUNT [SEED]]\n"
        "Activates random profiles COUNT times (default 1000) against a private simulated card while\n"
        "refusing settings, removing, stopping and restarting it and moving signals; prints the\n"
        "figures and exits 1 on any wrong report, hang, crash or torn store.\n");
    return 0;
  }
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1);
  if (count <= 0) {
    std::fprintf(stderr, "usage: activation_soak [COUNT [SEED]]\n");
    return 2;
  }
  tessaly::testing::TestRoot root;
  tessaly::testing::SimCard card = tessaly::testing::StartSimCard();
  if (!card.process || card.devicePath.empty()) {
    std::fprintf(stderr, "activation_soak: the simulated card did not start\n");
    return 1;
  }
  const tessaly::testing::SoakFigures f =
      tessaly::testing::RunActivationSoak(card.process->pid(), count, seed, &std::cerr);
  tessaly::testing::PrintSoakFigures(f, std::cout);
  const bool clean = f.wrongReports == 0 && f.crashes == 0 && f.timedOut == 0 && f.tornStores == 0;
  return clean ? 0 : 1;
}
