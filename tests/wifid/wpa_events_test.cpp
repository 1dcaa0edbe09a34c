/*
 * Checks how supplicant datagrams are sorted into typed events and plain replies, which event
 * kinds call for a link refresh, and how the event connection behaves from attach to detach. The
 * first two tests call pure functions on fixed input. The last runs one WpaEventSocket against a
 * fake supplicant, where order matters: the socket must be attached before the fake emits events,
 * and Drain then splits what has queued up into a list of events and a count of replies.
 */
#include "wifi/wpa_events.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <thread>
#include <vector>

#include "support/test_root.h"
#include "wifid/fake_wpa_socket.h"

namespace tessaly::wifi {
namespace {

using namespace std::chrono_literals;

// A datagram counts as an event only if it opens with a number in angle brackets; "<>", "<x>" and
// an unclosed "<3" all yield no event, even with a known event name behind them.
TEST(WpaEvents, EventLinesAreTypedAndRepliesAreNone) {
  struct Case {
    const char* name;
    std::string datagram;
    std::optional<WpaEventKind> kind;  // none: a reply, not an event
    const char* text;
  };
  // The expected text shows what parsing strips: the level, an IFNAME= prefix and a trailing
  // newline. A trailing space stays, as in "CTRL-EVENT-SCAN-RESULTS ". Text that starts with a
  // level but matches no known kind becomes Other instead of being dropped.
  const std::vector<Case> cases = {
      {"connected", "<3>CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:00:00 completed [id=0 id_str=]",
       WpaEventKind::Connected, "CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:00:00 completed [id=0 id_str=]"},
      {"disconnected", "<3>CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:00:00 reason=3 locally_generated=1",
       WpaEventKind::Disconnected, "CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:00:00 reason=3 locally_generated=1"},
      {"scan results", "<3>CTRL-EVENT-SCAN-RESULTS ", WpaEventKind::ScanResults, "CTRL-EVENT-SCAN-RESULTS "},
      {"eap success", "<3>CTRL-EVENT-EAP-SUCCESS EAP authentication completed successfully", WpaEventKind::EapSuccess,
       "CTRL-EVENT-EAP-SUCCESS EAP authentication completed successfully"},
      {"eap failure", "<3>CTRL-EVENT-EAP-FAILURE EAP authentication failed", WpaEventKind::EapFailure,
       "CTRL-EVENT-EAP-FAILURE EAP authentication failed"},
      {"eap method", "<3>CTRL-EVENT-EAP-METHOD EAP vendor 0 method 25 (PEAP) selected", WpaEventKind::EapProgress,
       "CTRL-EVENT-EAP-METHOD EAP vendor 0 method 25 (PEAP) selected"},
      {"temp disabled",
       "<3>CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"OfficeWPA2\" auth_failures=1 duration=10 reason=WRONG_KEY",
       WpaEventKind::TempDisabled,
       "CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"OfficeWPA2\" auth_failures=1 duration=10 reason=WRONG_KEY"},
      {"key event", "<3>WPA: Key negotiation completed with 02:00:00:00:00:00 [PTK=CCMP GTK=CCMP]",
       WpaEventKind::KeyEvent, "WPA: Key negotiation completed with 02:00:00:00:00:00 [PTK=CCMP GTK=CCMP]"},
      {"signal", "<3>CTRL-EVENT-SIGNAL-CHANGE above=1 signal=-45 noise=9999 txrate=54000", WpaEventKind::SignalChange,
       "CTRL-EVENT-SIGNAL-CHANGE above=1 signal=-45 noise=9999 txrate=54000"},
      {"terminating", "<3>CTRL-EVENT-TERMINATING ", WpaEventKind::Terminating, "CTRL-EVENT-TERMINATING "},
      {"interface named", "<3>IFNAME=wlan1 CTRL-EVENT-CONNECTED - Connection", WpaEventKind::Connected,
       "CTRL-EVENT-CONNECTED - Connection"},
      {"trailing newline", "<2>CTRL-EVENT-STATE-CHANGE id=0 state=9\n", WpaEventKind::StateChange,
       "CTRL-EVENT-STATE-CHANGE id=0 state=9"},
      {"other", "<2>Trying to associate with 02:00:00:00:00:00", WpaEventKind::Other,
       "Trying to associate with 02:00:00:00:00:00"},
      {"reply OK", "OK\n", std::nullopt, ""},
      {"reply PONG", "PONG\n", std::nullopt, ""},
      {"reply status", "wpa_state=COMPLETED\n", std::nullopt, ""},
      {"no level", "<>CTRL-EVENT-CONNECTED", std::nullopt, ""},
      {"level not a number", "<x>CTRL-EVENT-CONNECTED", std::nullopt, ""},
      {"unclosed level", "<3CTRL-EVENT-CONNECTED", std::nullopt, ""},
      {"empty", "", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto event = ParseWpaEvent(c.datagram);
    // This has to be an ASSERT: once both sides agree on having a value, the check on event below
    // also guards the dereference of c.kind.
    ASSERT_EQ(event.has_value(), c.kind.has_value()) << c.name;
    if (!event) continue;
    EXPECT_EQ(event->kind, *c.kind) << c.name;
    EXPECT_EQ(event->text, c.text) << c.name;
  }
}

TEST(WpaEvents, OnlyWhatMayChangeTheLinkAsksForARefresh) {
  EXPECT_TRUE(ChangesTheLink(WpaEventKind::Connected));
  EXPECT_TRUE(ChangesTheLink(WpaEventKind::Disconnected));
  EXPECT_TRUE(ChangesTheLink(WpaEventKind::TempDisabled));
  EXPECT_TRUE(ChangesTheLink(WpaEventKind::EapFailure));
  EXPECT_TRUE(ChangesTheLink(WpaEventKind::KeyEvent));
  EXPECT_FALSE(ChangesTheLink(WpaEventKind::ScanResults)) << "the list is read when asked for";
  // Choosing an EAP method is only a step within authentication, whereas EapFailure above is an
  // outcome and does ask for a refresh.
  EXPECT_FALSE(ChangesTheLink(WpaEventKind::EapProgress));
  EXPECT_FALSE(ChangesTheLink(WpaEventKind::Other));
}

TEST(WpaEvents, TheEventConnectionAttachesAndReceivesWhatTheSupplicantSends) {
  tessaly::testing::TestRoot root;
  const std::string path = (root / "wlan0").string();
  WpaEventSocket events(root.path().string());
  // Nothing is bound at the path yet, so attaching fails and leaves a reason in LastFailure. The
  // same object is used again below, so a failed attempt must not prevent a later one.
  EXPECT_FALSE(events.Attach(path, 100ms));
  EXPECT_NE(events.LastFailure().find("nothing at " + path), std::string::npos) << events.LastFailure();

  testing::FakeWpaSocket fake(path);
  fake.Answer("PING", "PONG\n");
  ASSERT_TRUE(events.Attach(path, 2000ms)) << events.LastFailure();
  EXPECT_EQ(fake.AttachedClients(), 1u);
  EXPECT_EQ(events.Target(), path);

  // Events go to attached clients, so both are sent only after the attach has been confirmed.
  fake.Event("<3>CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:00:00 completed");
  fake.Event("<3>CTRL-EVENT-SCAN-RESULTS ");
  std::vector<WpaEvent> got;
  unsigned replies = 0;
  // There is no wait before this Drain, so the test counts on both events being queued on the
  // socket by the time Event returns.
  ASSERT_TRUE(events.Drain(got, replies));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, WpaEventKind::Connected);
  EXPECT_EQ(got[1].kind, WpaEventKind::ScanResults);
  // Zero here also means that the supplicant's answer to the attach itself was consumed by Attach
  // and does not surface as a stray reply.
  EXPECT_EQ(replies, 0u);

  // Send does not hand back the answer as a request would; the PONG arrives on the same socket as
  // the events and is picked up by the next Drain.
  ASSERT_TRUE(events.Send("PING"));
  // The reply may still be on its way: wait for it on the socket.
  pollfd p{events.Fd(), POLLIN, 0};
  // poll returns 1 once the descriptor is readable and 0 after five seconds of silence, so a
  // missing reply stops the test here and not in a misleading count below.
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  ASSERT_TRUE(events.Drain(got, replies));
  EXPECT_EQ(replies, 1u) << "a PONG is a reply, not an event";

  events.Detach();
  // The client's own state changes at once, without waiting for the fake to process the DETACH.
  EXPECT_FALSE(events.Attached());
  // DETACH goes out on its way; the fake drops the client once it reads it.
  for (int i = 0; i < 500 && fake.AttachedClients() != 0; ++i) std::this_thread::sleep_for(1ms);
  // The wait above ends early when the client is gone and gives up after 500 sleeps of 1 ms, so a
  // DETACH that never arrives fails this check and does not hang the test.
  EXPECT_EQ(fake.AttachedClients(), 0u);
}

}  // namespace
}  // namespace tessaly::wifi
