/*
 * Exercises both ends of a card's control socket: how ReadControlLine limits one line, and how a
 * running ControlServer answers, refuses and stops. The first test reads from a bare socket pair,
 * without a server. The second starts a server whose handler echoes the line, then sends good and
 * bad lines in turn, so each later reply also shows that the earlier bad line did not end the
 * service.
 */
#include "cardside/control_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>

#include "cardline/control_wire.h"
#include "platform/unique_fd.h"
#include "support/test_root.h"

namespace tessaly::cardside {
namespace {

// A card's end of its control socket takes every line the supplicant
// library may send, and nothing longer.
TEST(CardControlServer, TakesLinesUpToTheControlLineLimit) {
  struct Case {
    const char* name;
    std::size_t length;
    bool taken;
  };
  const Case cases[] = {
      {"short", 11, true},
      {"the limit", cardline::kMaxControlLine, true},
      {"one byte more", cardline::kMaxControlLine + 1, false},
  };
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const platform::UniqueFd client(ends[0]);
    const platform::UniqueFd card(ends[1]);
    // Nothing is written to this pipe, so its read end does not signal a stop. The write end is
    // held open to the end of the loop body, because closing it would make the read end report a
    // hang-up.
    int never[2];
    ASSERT_EQ(::pipe(never), 0);
    const platform::UniqueFd stopRead(never[0]);
    const platform::UniqueFd stopWrite(never[1]);
    // "auth status" has 11 characters, so the padding brings the line to exactly c.length; a
    // length below 11 would wrap around. The newline comes on top and does not count towards the
    // limit.
    const std::string line = "auth status" + std::string(c.length - 11, 'x');
    ASSERT_TRUE(platform::WriteAll(client.get(), line + "\n"));
    const auto read = ReadControlLine(card.get(), stopRead.get(), 1000);
    EXPECT_EQ(read.has_value(), c.taken) << c.name;
    if (read) {
      EXPECT_EQ(*read, line) << c.name;
    }
  }
}

TEST(CardControlServer, AnswersOverItsSocketAndDropsGarbage) {
  tessaly::testing::TestRoot root;
  const std::string path = (root / "ctl.sock").string();
  ControlServer server;
  std::string error;
  ASSERT_TRUE(server.Start(
      path, [](const std::string& line, const ReplyWriter& write) { write("OK\n" + line + "\n"); }, error))
      << error;
  ControlServer second;
  EXPECT_FALSE(second.Start(
      path, [](const std::string&, const ReplyWriter&) {}, error))
      << "one card per name";

  std::string reply;
  ASSERT_TRUE(cardline::SendControlLine(path, "trace", reply, error)) << error;
  EXPECT_EQ(reply, "OK\ntrace\n");
  // The send itself succeeds even for a refused line; the refusal arrives as the reply text.
  ASSERT_TRUE(cardline::SendControlLine(path, std::string(5000, 'x'), reply, error));
  EXPECT_EQ(reply, "ERROR command line too long\n");
  // The literal is split because a, c and e are hex digits and would otherwise be read as part of
  // the \x01 escape.
  ASSERT_TRUE(cardline::SendControlLine(path,
                                        std::string("tr\x01"
                                                    "ace"),
                                        reply, error));
  EXPECT_EQ(reply, "ERROR command line is not text\n");
  ASSERT_TRUE(cardline::SendControlLine(path, "insert", reply, error)) << "still serving";

  server.Stop();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(cardline::SendControlLine(path, "trace", reply, error));
}

}  // namespace
}  // namespace tessaly::cardside
