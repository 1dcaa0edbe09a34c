/*
 * Exercises a request/reply client for the supplicant's control socket against a fake one, along
 * with the helpers that parse its text. In the socket tests, a temporary root holds the peer's
 * path and is also handed to the client as the place for its own socket file. A fake built on that
 * path gets its replies through Answer before the client asks, and a command without one stays
 * unanswered.
 */
#include "wifi/wpa_control.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/socket_listener.h"
#include "support/test_root.h"
#include "wifid/fake_wpa_socket.h"

namespace tessaly::wifi {
namespace {

TEST(WpaControl, OneCommandOneReplyOverTheDatagramSocket) {
  tessaly::testing::TestRoot root;
  const std::string path = (root / "wlan0").string();
  testing::FakeWpaSocket fake(path);
  fake.Answer("PING", "PONG\n");
  fake.Answer("STATUS", "wpa_state=COMPLETED\nssid=Lobby\n", "<3>CTRL-EVENT-SCAN-RESULTS ");

  WpaControlSocket client(path, root.path().string());
  EXPECT_EQ(client.Request("PING"), "PONG\n");
  // An event message that slips in before the reply is not taken for it.
  EXPECT_EQ(client.Request("STATUS"), "wpa_state=COMPLETED\nssid=Lobby\n");
  // Exactly two commands arrive, so skipping the event on STATUS must not make the client send the
  // command again.
  EXPECT_EQ(fake.Received(), (std::vector<std::string>{"PING", "STATUS"}));
}

TEST(WpaControl, ASupplicantStartedAgainIsReachedByTheNextRequest) {
  tessaly::testing::TestRoot root;
  const std::string path = (root / "wlan0").string();
  // Built before anything exists at the path, and kept across both fakes, so the client cannot
  // rely on a peer being there at construction or staying the same.
  WpaControlSocket client(path, root.path().string());
  {
    testing::FakeWpaSocket first(path);
    first.Answer("PING", "PONG\n");
    ASSERT_EQ(client.Request("PING"), "PONG\n");
  }
  testing::FakeWpaSocket second(path);
  second.Answer("PING", "PONG\n");
  EXPECT_EQ(client.Request("PING"), "PONG\n") << "not a failure left over from the one that went away";
  EXPECT_EQ(second.Received(), (std::vector<std::string>{"PING"}));
}

TEST(WpaControl, NoSupplicantOrNoReplyIsNoAnswer) {
  tessaly::testing::TestRoot root;
  WpaControlSocket nobody((root / "absent").string(), root.path().string());
  EXPECT_FALSE(nobody.Request("PING"));

  const std::string path = (root / "wlan0").string();
  testing::FakeWpaSocket fake(path);
  WpaControlSocket client(path, root.path().string());
  EXPECT_FALSE(client.Request("UNKNOWN"));  // silent: the request gives up after its timeout
  fake.Answer("PING", "PONG\n");
  // The same client must still work after a timeout; one unanswered command may not spoil the
  // next.
  EXPECT_EQ(client.Request("PING"), "PONG\n");
}

TEST(WpaControl, SaysWhyTheSupplicantCannotBeReached) {
  tessaly::testing::TestRoot root;
  std::filesystem::create_directories(root / "folder");
  { std::ofstream(root / "plain") << "x"; }
  // A datagram socket file nobody is bound to any more.
  const int staleFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address;
  ASSERT_TRUE(platform::FillUnixAddress((root / "stale").string(), address));
  // bind creates the socket file and close does not remove it, which leaves a path of the right
  // type with no receiver behind it.
  ASSERT_EQ(::bind(staleFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(staleFd);
  struct Case {
    const char* name;
    std::string path;
    std::string said;
  };
  const Case cases[] = {
      {"nothing there", (root / "absent").string(), "nothing at " + (root / "absent").string()},
      {"a folder", (root / "folder").string(), (root / "folder").string() + " is a folder"},
      {"a plain file", (root / "plain").string(), (root / "plain").string() + " is not a socket"},
      {"a socket nobody listens on", (root / "stale").string(), "nobody listens on " + (root / "stale").string()},
  };
  for (const Case& c : cases) {
    WpaControlSocket client(c.path, root.path().string());
    EXPECT_FALSE(client.Request("PING")) << c.name;
    // rfind with position 0 can match only at the start, so this is a prefix check and the message
    // may carry further detail after it.
    EXPECT_EQ(client.LastFailure().rfind(c.said, 0), 0u) << c.name << ": " << client.LastFailure();
  }
}

TEST(WpaControl, ClosesItsOwnSocketFile) {
  tessaly::testing::TestRoot root;
  const std::string path = (root / "wlan0").string();
  testing::FakeWpaSocket fake(path);
  fake.Answer("PING", "PONG\n");
  {
    WpaControlSocket client(path, root.path().string());
    // The request has to succeed first, or finding no leftover file below would prove nothing.
    ASSERT_TRUE(client.Request("PING"));
  }
  std::size_t ours = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
    if (entry.path().extension() == ".wpa") ++ours;
  }
  EXPECT_EQ(ours, 0u);
}

TEST(WpaControl, ParsesKeyValuesAndPrintfEscapes) {
  // Five lines give three entries: "no equals" has no separator and "=x" has an empty key, so both
  // are dropped. The split is at the first '=', which keeps "a=b" whole as a value.
  const auto values = ParseKeyValues("bssid=02:00:00:00:01:00\nfreq=2437\nno equals\n=x\nssid=a=b\n");
  EXPECT_EQ(values.size(), 3u);
  EXPECT_EQ(values.at("ssid"), "a=b");
  struct Case {
    const char* printed;
    std::string raw;
  };
  // Doubled backslashes put the escape itself in the input, so "\\x01" is four characters that
  // decode to one byte. Incomplete escapes, a single hex digit or a lone backslash at the end,
  // come back unchanged.
  const Case cases[] = {
      {"Lobby", "Lobby"},         {"Ctl\\x01\\e", std::string("Ctl\x01\x1b", 5)},
      {"q\\\"b\\\\s", "q\"b\\s"}, {"n\\nr\\rt\\t", "n\nr\rt\t"},
      {"bad\\x0", "bad\\x0"},     {"end\\", "end\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodePrintfEscapes(c.printed), c.raw) << c.printed;
  // The explicit length 3 keeps the leading NUL from ending the string, and the split literal
  // stops 'a' from being read as another hex digit of \xff.
  EXPECT_EQ(HexText(std::string("\x00\xff"
                                "a",
                                3)),
            "00ff61");
}

}  // namespace
}  // namespace tessaly::wifi
