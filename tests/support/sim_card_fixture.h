#pragma once
// The set-up of the tests that drive the programs as whole processes: a
// fresh system root with tessaly-simcard serving in it, the card's adapter
// key, and the registry the programs share, open for reading back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/process.h"
#include "support/test_root.h"

namespace tessaly::testing {

class SimCardFixture : public ::testing::Test {
 protected:
  void SetUp() override { StartCard(); }

  // Starts `tessaly-simcard ARGS...` and finds the card's key and the
  // registry; a card that does not come up fails the test. A fixture whose
  // card needs arguments, or files in the root first, calls it from its own
  // SetUp (inside ASSERT_NO_FATAL_FAILURE).
  void StartCard(const std::vector<std::string>& args = {});

  TestRoot root_;  // first made, last gone: the card runs inside it
  std::unique_ptr<Process> card_;
  std::string devicePath_;
  std::string adapterKey_;
  std::unique_ptr<platform::Registry> registry_;
};

}  // namespace tessaly::testing
