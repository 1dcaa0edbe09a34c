/*
 * Checks repeating timers on a manual clock, whose time moves when Advance is called, and on an
 * event loop that runs until a condition holds or a limit passes. Callbacks receive their own
 * timer id and may stop or start timers while they are being called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/manual_clock.h"

namespace tessaly::platform {
namespace {

using std::chrono::milliseconds;

TEST(ManualClock, FiresDueTimersInTimeOrderWithTiesByStartOrder) {
  ManualClock clock;
  std::vector<std::string> fired;
  auto record = [&](const char* name) {
    return [&fired, &clock, name](TimerId) {
      fired.push_back(std::string(name) + "@" + std::to_string(clock.Now().count()));
    };
  };
  clock.Start(milliseconds(500), record("a"));
  clock.Start(milliseconds(200), record("b"));
  clock.Start(milliseconds(500), record("c"));
  // One step of 999 ms still visits each due time in turn: callbacks see 200, 400, 500 and so on
  // as Now, and the clock ends at 999.
  clock.Advance(milliseconds(999));
  EXPECT_EQ(fired, (std::vector<std::string>{"b@200", "b@400", "a@500", "c@500", "b@600", "b@800"}));
  EXPECT_EQ(clock.Now(), milliseconds(999));
  fired.clear();
  // All three fall due at 1000. The order follows the Start calls, not the last firing: b fired at
  // 800, after a and c, yet stays between them.
  clock.Advance(milliseconds(1));
  EXPECT_EQ(fired, (std::vector<std::string>{"a@1000", "b@1000", "c@1000"}));
}

TEST(ManualClock, CallbacksMayStopThemselvesAndStartOthers) {
  ManualClock clock;
  int selfStopping = 0;
  int started = 0;
  TimerId child = 0;
  clock.Start(milliseconds(100), [&](TimerId id) {
    if (++selfStopping == 2) {
      // Stopping inside the callback must keep the timer from being armed again, or 400 ms would
      // give four calls.
      clock.Stop(id);
      child = clock.Start(milliseconds(50), [&](TimerId) { ++started; });
    }
  });
  clock.Advance(milliseconds(400));
  EXPECT_EQ(selfStopping, 2);
  EXPECT_EQ(started, 4);  // started at 200: fires at 250, 300, 350, 400
  EXPECT_TRUE(clock.IsActive(child));
  EXPECT_EQ(clock.ActiveCount(), 1u);
  clock.Stop(child);
  clock.Stop(child);  // stopping twice is harmless
  clock.Advance(milliseconds(1000));
  EXPECT_EQ(started, 4);
}

TEST(ManualClock, StoppingAnotherDueTimerPreventsItsCall) {
  ManualClock clock;
  bool secondFired = false;
  TimerId second = 0;
  // The id is captured by reference because it is assigned on the next line, before Advance can
  // run this callback.
  clock.Start(milliseconds(100), [&](TimerId) { clock.Stop(second); });
  second = clock.Start(milliseconds(100), [&](TimerId) { secondFired = true; });
  clock.Advance(milliseconds(100));
  EXPECT_FALSE(secondFired);
}

TEST(EventLoop, RunsTimersUntilDoneAndHonoursStop) {
  EventLoop loop;
  int ticks = 0;
  bool stoppedFired = false;
  const TimerId stopped = loop.Start(milliseconds(1), [&](TimerId) { stoppedFired = true; });
  loop.Stop(stopped);
  loop.Start(milliseconds(1), [&](TimerId id) {
    if (++ticks == 3) loop.Stop(id);
  });
  EXPECT_TRUE(loop.RunUntil([&] { return ticks == 3; }, milliseconds(5000)));
  EXPECT_FALSE(stoppedFired);
  EXPECT_FALSE(loop.HasTimers());
}

// A waiting command sleeps between its timers instead of waking to ask again
// what only a callback can change.
TEST(EventLoop, AsksDoneOnlyAtTheStartAndAfterEachWake) {
  EventLoop loop;
  int asked = 0;
  int fired = 0;
  loop.Start(milliseconds(20), [&](TimerId) { ++fired; });
  EXPECT_FALSE(loop.RunUntil(
      [&] {
        ++asked;
        return false;
      },
      milliseconds(70)));
  // Three calls fit into 70 ms, but one late call is enough; with three, the bound below allows 8
  // questions.
  EXPECT_GE(fired, 1);
  // Before and after each callback, at the start and at the limit.
  EXPECT_LE(asked, 2 * fired + 2);
}

TEST(EventLoop, GivesUpAtTheLimit) {
  EventLoop loop;
  EXPECT_FALSE(loop.RunUntil([] { return false; }, milliseconds(20)));
}

}  // namespace
}  // namespace tessaly::platform
