/*
 * Sends control lines to a simulated card and checks the replies, then checks the registry values
 * and device entry that registration derives from a scenario. The control tests follow a line from
 * its words through parsing and execution to a ControlReply, and on through the text a client
 * decodes, whole or piece by piece. CardHarness supplies the card, while FakePresence counts
 * removals and insertions. The registration tests start from the default scenario and change a
 * field where a case needs it.
 */
#include "card/control.h"

#include <gtest/gtest.h>

#include "card/card_registration.h"
#include "platform/registry.h"
#include "platform/system_root.h"
#include "simcard/card_harness.h"
#include "support/test_root.h"

namespace tessaly::sim {
namespace {

using namespace tessaly::cardline;

using testing::CardHarness;

// Both calls return answer, so a test can turn the next removal or insertion into a failure. A
// call is counted even when it fails.
class FakePresence final : public DevicePresence {
 public:
  bool Remove() override {
    ++removes;
    return answer;
  }
  bool Insert() override {
    ++inserts;
    return answer;
  }
  int removes = 0, inserts = 0;
  bool answer = true;
};

TEST(Control, CommandsParseOrSayWhatIsWrong) {
  struct Case {
    std::string line;
    bool ok;
    std::string mentions;
  };
  // The OID may come with or without 0x but has to fit 32 bits: 0x1234567890 needs 37 and is
  // refused. A COUNT of 0 is accepted, -1 is not. The mentions column stays empty in accepted rows
  // because it is read only for refused ones.
  const Case cases[] = {
      {"trace", true, ""},
      {"clear-trace", true, ""},
      {"remove", true, ""},
      {"insert", true, ""},
      {"refuse 0x0D010108 2", true, ""},
      {"refuse 0D010108 0", true, ""},
      {"signal 02-00-4C-00-00-01 -60", true, ""},
      {"signal 02:00:4c:00:00:01 -60", true, ""},
      {"hw-radio off", true, ""},
      {"", false, "no command"},
      {"trace now", false, "usage: trace"},
      {"refuse 0x0D010108", false, "usage: refuse"},
      {"refuse 0xZZ 2", false, "bad OID"},
      {"refuse 0x0D010108 -1", false, "bad COUNT"},
      {"refuse 0x1234567890 1", false, "bad OID"},
      {"signal 02-00-4C-00-00 -60", false, "bad BSSID"},
      {"signal 02-00-4C-00-00-01 loud", false, "bad DBM"},
      {"hw-radio maybe", false, "usage: hw-radio"},
      {"reboot", false, "unknown command"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto command = ParseControlCommand(SplitWords(c.line), error);
    EXPECT_EQ(command.has_value(), c.ok) << c.line;
    if (!c.ok) {
      EXPECT_NE(error.find(c.mentions), std::string::npos) << c.line << ": " << error;
    }
  }
}

TEST(Control, LinesActOnTheCard) {
  CardHarness h;
  FakePresence presence;
  // The line gives the query form of the OID, 0x0D710118, yet the refusal hits the set sent as
  // 0x0DF10118; the two differ in bit 0x00800000. U32(10) goes out low byte first, hence 0a000000
  // in the trace, where refused sets are recorded too.
  EXPECT_TRUE(ExecuteControlLine("refuse 0x0D710118 1", h.card, presence).ok);
  EXPECT_FALSE(h.Set(driver::OID_CARD_TX_POWER, testing::U32(10)));
  const ControlReply trace = ExecuteControlLine("trace", h.card, presence);
  ASSERT_TRUE(trace.ok);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"SET 0x0DF10118 0a000000 refused"});
  EXPECT_TRUE(ExecuteControlLine("clear-trace", h.card, presence).ok);
  EXPECT_TRUE(ExecuteControlLine("trace", h.card, presence).lines.empty());

  EXPECT_TRUE(ExecuteControlLine("remove", h.card, presence).ok);
  EXPECT_TRUE(ExecuteControlLine("insert", h.card, presence).ok);
  EXPECT_EQ(presence.removes, 1);
  EXPECT_EQ(presence.inserts, 1);
  // From here the presence fails, and the reply has to pass that on although the line itself
  // parses. The counts are checked before this, since another insertion would change them.
  presence.answer = false;
  EXPECT_FALSE(ExecuteControlLine("insert", h.card, presence).ok);

  // The address is well formed, so the parser takes it; the refusal comes on execution and must
  // name the address.
  const ControlReply unknown = ExecuteControlLine("signal 02-00-00-00-00-99 -60", h.card, presence);
  EXPECT_FALSE(unknown.ok);
  EXPECT_NE(unknown.message.find("02-00-00-00-00-99"), std::string::npos);

  EXPECT_TRUE(ExecuteControlLine("hw-radio off", h.card, presence).ok);
  // Read back through the driver's query, so the test covers what the driver side sees and not
  // just the reply.
  EXPECT_EQ(driver::DecodeAdvancedConfig(*h.Query(driver::OID_CARD_ADVANCED_CONFIG, 32)).hardwareRadio, 0u);
}

TEST(Control, RepliesSurviveTheWire) {
  // The first line ends in a space: a set without payload keeps the blank after its OID, and the
  // round trip may not trim it.
  const ControlReply ok{true, "", {"SET 0x0D81011A ", "SET 0x0D810108 01000000 refused"}};
  ControlReply back;
  ASSERT_TRUE(DecodeControlReply(EncodeControlReply(ok), back));
  EXPECT_TRUE(back.ok);
  EXPECT_EQ(back.lines, ok.lines);

  // An error reply is one line, so a newline in its message becomes a space. Left in, it would
  // look like the surplus line after ERROR that the list below refuses.
  ASSERT_TRUE(DecodeControlReply(EncodeControlReply({false, "two\nlines", {}}), back));
  EXPECT_FALSE(back.ok);
  EXPECT_EQ(back.message, "two lines");

  // Each breaks the framing: no status line, a status or body line without its newline, an unknown
  // status word, or text after an error. The closing newline is what tells a complete line from
  // one cut off in transit.
  for (const char* bad : {"", "OK", "OK\ncut", "WHAT\n", "ERROR x\nmore\n"}) {
    EXPECT_FALSE(DecodeControlReply(bad, back)) << bad;
  }
}

TEST(Control, ReaderHandsOnEachLineAsSoonAsItIsWhole) {
  ControlReplyReader reader;
  std::vector<std::string> lines;
  const auto feed = [&](std::string_view bytes) {
    reader.Feed(bytes, [&](std::string_view line) { lines.emplace_back(line); });
  };
  feed("O");
  EXPECT_EQ(reader.status(), ControlReplyReader::Status::Pending);
  // This one feed ends the status line, delivers a whole set line and leaves "SET 0x0D8" waiting.
  // The status turns Ok with the first newline, long before the reply is complete.
  feed("K\nSET 0x0D81011A \nSET 0x0D8");
  EXPECT_EQ(reader.status(), ControlReplyReader::Status::Ok);
  EXPECT_EQ(lines, std::vector<std::string>{"SET 0x0D81011A "});
  EXPECT_FALSE(reader.Finish()) << "a line cut short";
  // The failed Finish above did not close the reader: the missing bytes still join the piece it
  // held and give 0x0D810108.
  feed("10108 01000000\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"SET 0x0D81011A ", "SET 0x0D810108 01000000"}));
  EXPECT_TRUE(reader.Finish());
}

TEST(Control, TraceIsWrittenWithoutHoldingUpTheCard) {
  CardHarness h;
  FakePresence presence;
  // Enough large sets (refused: the wrong size) to pass the default limit.
  const std::size_t sets = kDefaultTraceLimitBytes / TraceLineBytes({0, testing::Bytes8(60000), true}) + 5;
  // Each refused set takes 120024 bytes of text: 15 for "SET 0x0DF10118 ", 120000 hex digits, 8
  // for " refused" and the newline. The limit divided by that size is how many fit, so the five
  // extra must push older ones out.
  for (std::size_t i = 0; i < sets; ++i) h.Set(driver::OID_CARD_TX_POWER, testing::Bytes8(60000, 1));
  // The accepted set goes last because it has to be the final trace line, and its value is what
  // the callback below reads back.
  ASSERT_TRUE(h.Set(driver::OID_CARD_TX_POWER, testing::U32(7)));
  std::string text;
  int answered = 0;
  ServeControlLine("trace", h.card, presence, [&](std::string_view bytes) {
    text.append(bytes);
    // The driver side is served while a client reads the trace.
    if (h.QueryU32(driver::OID_CARD_TX_POWER) == 7) ++answered;
    return true;
  });
  EXPECT_GT(answered, 1) << "written in more than one piece";
  // The limit counts set lines only; the 64 spare bytes leave room for the OK line and the dropped
  // count.
  EXPECT_LE(text.size(), kDefaultTraceLimitBytes + 64);
  ControlReply reply;
  ASSERT_TRUE(DecodeControlReply(text, reply));
  ASSERT_TRUE(reply.ok);
  // One line is the dropped count, the others are sets. If sets were 12, 13 would have been sent;
  // 9 lines would then mean 8 kept and a first line reporting 5 dropped.
  const std::size_t kept = reply.lines.size() - 1;
  EXPECT_EQ(reply.lines.front(), "# " + std::to_string(sets + 1 - kept) + " older sets dropped");
  EXPECT_EQ(reply.lines.back(), "SET 0x0DF10118 07000000");
  // Reading does not empty the trace, which is why a second read can be compared with the first.
  EXPECT_EQ(ExecuteControlLine("trace", h.card, presence).lines, reply.lines) << "both ends agree";

  text.clear();
  ServeControlLine("trace now", h.card, presence, [&](std::string_view bytes) {
    text.append(bytes);
    return true;
  });
  EXPECT_EQ(text, "ERROR usage: trace\n");
}

TEST(Registration, FreshInstallCreatesOnlyMissingValues) {
  tessaly::testing::TestRoot root;
  const Scenario scenario = testing::DefaultScenario();
  auto registry = platform::OpenSystemRegistry();
  ASSERT_TRUE(registry);
  const std::string key = DriverKeyPath(scenario);
  EXPECT_EQ(key, "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007");
  ASSERT_TRUE(registry->CreateKey(platform::RegRoot::LocalMachine, key));
  // Only this value exists before the install, so it must survive while the others are filled in.
  // The Default subkey has no earlier value and gets an empty SSID.
  ASSERT_TRUE(registry->SetText(platform::RegRoot::LocalMachine, key, "SSID", "Wep64"));  // the user's

  std::string error;
  ASSERT_TRUE(InstallDriverKey(*registry, scenario, error)) << error;
  using platform::RegRoot;
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key, "SSID"), "Wep64");
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key, "NetCfgInstanceId"), scenario.card.instanceId);
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key, "Channel"), "1");
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key, "Encryption"), "1");
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key, "TunnelProtocol"), "3");
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key, "WirelessMode"), "0");
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key, "CountryRegion"), "0");
  // Read as a DWORD, unlike the numbers around it, which are stored as text and need GetText.
  EXPECT_EQ(registry->GetDword(RegRoot::LocalMachine, key, "CCX2Control"), 0u);
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key + "\\Default", "SSID"), "");
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key + "\\Default", "RtsThresh"), "2347");
  EXPECT_FALSE(registry->GetValue(RegRoot::LocalMachine, key + "\\Default", "WirelessMode"))
      << "adapter-wide values belong to the adapter key only";
  const auto profileValues = registry->Values(RegRoot::LocalMachine, key + "\\Default");
  ASSERT_TRUE(profileValues);
  EXPECT_EQ(profileValues->size(), 44u);

  // A value changed after the first install: the second run finds it present and may not put back
  // the fresh 1.
  ASSERT_TRUE(registry->SetText(RegRoot::LocalMachine, key, "Channel", "6"));
  ASSERT_TRUE(InstallDriverKey(*registry, scenario, error)) << "a restart";
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key, "Channel"), "6");
}

TEST(Registration, FreshChannelIsTheFirstOfTheRegionsPlan) {
  const std::pair<int, const char*> cases[] = {{0, "1"}, {3, "10"}, {5, "14"}, {7, "3"}};
  for (const auto& [region, channel] : cases) {
    Scenario scenario = testing::DefaultScenario();
    scenario.card.region = region;
    // Starts empty, so a profile without a Channel value fails the comparison instead of passing
    // unnoticed.
    std::string value;
    for (const platform::RegValue& v : FreshProfileValues(scenario)) {
      if (v.name == "Channel") value = v.AsText();
    }
    EXPECT_EQ(value, channel) << "region " << region;
  }
}

TEST(Registration, DeviceEntryNamesASupportedCard) {
  Scenario scenario = testing::DefaultScenario();
  platform::DeviceEntry pci = MakeDeviceEntry(scenario, "card0", "/x/run/simcard-card0.sock", true);
  EXPECT_EQ(pci.id, "simcard-card0");
  ASSERT_FALSE(pci.hardwareIds.empty());
  EXPECT_EQ(pci.hardwareIds[0], "PCI\\VEN_7E55&DEV_4400");
  EXPECT_EQ(pci.driverKeyName, "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007");
  EXPECT_EQ(pci.netCfgInstanceId, scenario.card.instanceId);
  scenario.card.usb = true;
  scenario.card.driverKeyIndex = "0012";
  platform::DeviceEntry usb = MakeDeviceEntry(scenario, "card1", "/x", false);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(usb.hardwareIds[0].rfind("USB\\VID_", 0), 0u);
  EXPECT_EQ(usb.driverKeyName, "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0012");
  EXPECT_FALSE(usb.present);
  // The last name is 33 characters long; the others are empty or contain a slash or a space.
  for (const char* bad : {"", "../x", "a b", "card/0", "123456789012345678901234567890123"}) {
    EXPECT_FALSE(IsValidCardName(bad)) << bad;
  }
}

}  // namespace
}  // namespace tessaly::sim
