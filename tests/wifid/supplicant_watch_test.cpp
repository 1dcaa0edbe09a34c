/*
 * Feeds a SupplicantWatch a series of poll results at made-up times and checks the line it hands
 * back for printing, or nullopt for silence. The watch remembers what it last said, so each call's
 * answer depends on the calls before it and the order of the polls counts.
 */
#include "wifi/supplicant_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaly::wifi {
namespace {

using namespace std::chrono_literals;

TEST(SupplicantWatch, SaysWhatFailedOnceAndAgainOnlyWhenSomethingChanges) {
  // One call to Note and the line expected from it; at counts from the common start, not from the
  // row before.
  struct Poll {
    std::chrono::seconds at;
    bool reachable;
    const char* reason;
    const char* told;  // nullptr: nothing printed
  };
  const char* kFolder =
      "cannot reach wpa_supplicant at /run/wpa: /run/wpa is a folder; give the supplicant's socket in it; the card "
      "reads as not ready, trying again every 500 ms";
  // The first failure is told at 0s and repeated with "still" at 60s, not yet at 59s. A new reason
  // at 61s is told without waiting. The recovery at 62s is told once, and an empty reason at 64s
  // is put as "it gave no answer".
  const std::vector<Poll> polls = {
      {0s, false, "/run/wpa is a folder; give the supplicant's socket in it", kFolder},
      {1s, false, "/run/wpa is a folder; give the supplicant's socket in it", nullptr},
      {59s, false, "/run/wpa is a folder; give the supplicant's socket in it", nullptr},
      {60s, false, "/run/wpa is a folder; give the supplicant's socket in it",
       "still cannot reach wpa_supplicant at /run/wpa: /run/wpa is a folder; give the supplicant's socket in it; "
       "the card reads as not ready, trying again every 500 ms"},
      {61s, false, "no reply within 2000 ms",
       "cannot reach wpa_supplicant at /run/wpa: no reply within 2000 ms; the card reads as not ready, trying again "
       "every 500 ms"},
      {62s, true, "", "wpa_supplicant at /run/wpa answers; the card is ready"},
      {63s, true, "", nullptr},
      {64s, false, "",
       "cannot reach wpa_supplicant at /run/wpa: it gave no answer; the card reads as not ready, "
       "trying again every 500 ms"},
  };
  // The 500 ms given here is the interval named in the printed lines.
  SupplicantWatch watch(500ms);
  const std::chrono::steady_clock::time_point start{};
  for (const Poll& poll : polls) {
    const auto line = watch.Note(poll.reachable, poll.reason, "/run/wpa", start + poll.at);
    if (poll.told) {
      EXPECT_EQ(line, std::optional<std::string>(poll.told)) << poll.at.count();
    } else {
      EXPECT_EQ(line, std::nullopt) << poll.at.count();
    }
  }
  // Reachable from the start: nothing to say.
  SupplicantWatch quiet(500ms);
  EXPECT_EQ(quiet.Note(true, "", "/run/wpa", start), std::nullopt);
}

// While NetworkManager manages the interface the bridge reaches for its
// supplicant's socket, and says so, not its own.
TEST(SupplicantWatch, NamesTheSocketItTried) {
  const std::chrono::steady_clock::time_point start{};
  SupplicantWatch watch(500ms);
  EXPECT_EQ(watch.Note(false, "nobody listens", "/run/wpa_supplicant/wlan1", start),
            "cannot reach wpa_supplicant at /run/wpa_supplicant/wlan1: nobody listens; the card reads as not ready, "
            "trying again every 500 ms");
  // One second is far below the 60 of a reminder, so it is the changed path that brings the line,
  // and it comes without "still".
  EXPECT_EQ(watch.Note(false, "nobody listens", "/troot/run/wpa-wlan1/wlan1", start + 1s),
            "cannot reach wpa_supplicant at /troot/run/wpa-wlan1/wlan1: nobody listens; the card reads as not ready, "
            "trying again every 500 ms")
      << "another socket, the same reason: said again";
  EXPECT_EQ(watch.Note(true, "", "/troot/run/wpa-wlan1/wlan1", start + 2s),
            "wpa_supplicant at /troot/run/wpa-wlan1/wlan1 answers; the card is ready");
}

}  // namespace
}  // namespace tessaly::wifi
