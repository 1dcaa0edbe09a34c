/*
 * Checks how installer settings are read from INI text, together with the parser and the number
 * helper this rests on. A table pairs named texts with checks; the parameterised test parses a
 * text, fills a fresh settings object and hands it to the check. Further tests read twice into one
 * object, and probe value lengths, numbered keys and leading digits directly. The texts are parsed
 * from memory, so no files are involved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/ini_file.h"
#include "installer/setup_settings.h"

namespace tessaly::installer {
namespace {

constexpr const char* kFullChain =
    "[CURRENTDEVICE]\nCURRENT_DEV_ID=VEN_1814\nCURRENT_DEVICE_NAME=pci\\ven_1814\n"
    "[INFFILES]\nINF_FILE=card.inf\nINF_FILE_9X=card9x.inf\n"
    "[INSTALLDIRS]\nUTILITYINSTALLDIR=Software\\Util\n"
    "[WLANNAMES]\nWLAN_WINDOW_NAME=Monitor\nAP_WINDOW_NAME=Ap Window\n";

struct Case {
  const char* name;
  // Held as std::string, not as a C string, because one case carries a NUL byte inside its text.
  std::string ini;
  void (*check)(const SetupSettings&);
};

class ReadSetupSettingsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadSetupSettingsTest, Reads) {
  // A fresh object per case lets the checks see the defaults left where nothing was read.
  SetupSettings settings;
  ReadSetupSettings(IniFile::Parse(GetParam().ini), settings);
  GetParam().check(settings);
}

const Case kCases[] = {
    {"FullChain", kFullChain,
     [](const SetupSettings& s) {
       EXPECT_EQ(s.devices[0].id, "VEN_1814");
       EXPECT_EQ(s.devices[0].name, "pci\\ven_1814");
       EXPECT_EQ(s.infFiles[0], "card.inf");
       EXPECT_EQ(s.utilityKey, "Software\\Util");
       EXPECT_EQ(s.windowTitle, "Monitor");
       EXPECT_EQ(s.apWindowTitle, "Ap Window");
     }},
    {"GateMissingLeavesTitleAndKey",
     "[CURRENTDEVICE]\nCURRENT_DEV_ID=A\nCURRENT_DEVICE_NAME=a\n[INFFILES]\nINF_FILE=card.inf\n"
     "[INSTALLDIRS]\nUTILITYINSTALLDIR=Software\\Util\n[WLANNAMES]\nWLAN_WINDOW_NAME=Monitor\nAP_WINDOW_NAME=Ap\n",
     [](const SetupSettings& s) {
       // INF_FILE_9X is missing from this text, so the reading stops there: the install key and
       // both titles are present but never reach the settings, and the window title keeps its
       // default.
       EXPECT_EQ(s.infFiles[0], "card.inf");
       EXPECT_EQ(s.utilityKey, "");
       EXPECT_EQ(s.windowTitle, "Wireless LAN Monitor Utility");
       EXPECT_EQ(s.apWindowTitle, "");
     }},
    {"ChainStopsAtEmptyDeviceId",
     "[CURRENTDEVICE]\nCURRENT_DEVICE_NAME=a\n[INFFILES]\nINF_FILE=card.inf\nINF_FILE_9X=x\n",
     [](const SetupSettings& s) {
       // Without CURRENT_DEV_ID neither the device name nor the INF file is taken, although both
       // stand in the text.
       EXPECT_EQ(s.devices[0].name, "");
       EXPECT_EQ(s.infFiles[0], "");
     }},
    {"DefaultsWhenEmpty", "[INSTALLDIRS]\nQuilletFile=\nQuilletQuitMsg=\n",
     [](const SetupSettings& s) {
       EXPECT_EQ(s.utilityFile, "Quillet.exe");
       // An empty value counts as missing and gives 18, whereas text without leading digits, as in
       // the next case, gives 0.
       EXPECT_EQ(s.quitCommand, 18u);
       EXPECT_EQ(s.devices.size(), 1u);
       EXPECT_EQ(s.infFiles.size(), 1u);
       EXPECT_FALSE(s.indexedMode);
     }},
    {"QuitNotANumber", "[INSTALLDIRS]\nQuilletQuitMsg=abc\n",
     [](const SetupSettings& s) { EXPECT_EQ(s.quitCommand, 0u); }},
    {"QuitLeadingDigits", "[INSTALLDIRS]\nQuilletQuitMsg=25x\nQuilletFile=Util.exe\n",
     [](const SetupSettings& s) {
       EXPECT_EQ(s.quitCommand, 25u);
       EXPECT_EQ(s.utilityFile, "Util.exe");
     }},
    {"DeviceCountZeroKeepsOne", "[CURRENTDEVICE]\nCURRENT_DEV_NUM=0\nCURRENT_DEV_ID1=X\n",
     [](const SetupSettings& s) { EXPECT_EQ(s.devices.size(), 1u); }},
    {"DeviceCountOneKeepsOne", "[CURRENTDEVICE]\nCURRENT_DEV_NUM=1\n",
     [](const SetupSettings& s) { EXPECT_EQ(s.devices.size(), 1u); }},
    {"DeviceCountThree",
     "[CURRENTDEVICE]\nCURRENT_DEV_NUM=3\nCURRENT_DEV_ID1=ID1\nCURRENT_DEVICE_NAME1=n1\nCURRENT_DEV_ID2=ID2\n"
     "CURRENT_DEVICE_NAME2=n2\n[INFFILES]\nINF_FILE_NUM=3\nINF_FILE1=one.inf\nINF_FILE2=two.inf\n",
     [](const SetupSettings& s) {
       ASSERT_EQ(s.devices.size(), 3u);
       // Entry 0 belongs to the keys without a number, so CURRENT_DEV_ID1 fills devices[1] and
       // INF_FILE2 fills infFiles[2].
       EXPECT_EQ(s.devices[1].id, "ID1");
       EXPECT_EQ(s.devices[2].name, "n2");
       ASSERT_EQ(s.infFiles.size(), 3u);
       EXPECT_EQ(s.infFiles[2], "two.inf");
     }},
    {"CountsClampedToLists", "[CURRENTDEVICE]\nCURRENT_DEV_NUM=999\n[INFFILES]\nINF_FILE_NUM=999\n",
     [](const SetupSettings& s) {
       EXPECT_EQ(s.devices.size(), kMaxDevices);
       EXPECT_EQ(s.infFiles.size(), kMaxInfFiles);
     }},
    {"IndexedWithMissingIndex1", "[CURRENTDEVICE]\nCURRENT_DEV_NUM=2\n[DEVINFINDEX]\nINDEX0=2\n",
     [](const SetupSettings& s) {
       // INDEX0 is enough to turn indexed mode on; the missing INDEX1 then reads as 0.
       EXPECT_TRUE(s.indexedMode);
       EXPECT_EQ(s.devices[0].infIndex, 2u);
       EXPECT_EQ(s.devices[1].infIndex, 0u);
     }},
    {"IndexRoomIsThree", "[DEVINFINDEX]\nINDEX0=1234\n",
     [](const SetupSettings& s) { EXPECT_EQ(s.devices[0].infIndex, 123u); }},
    {"OtherCaseAndTrimmed", "[currentdevice]\n  current_dev_id  =  VEN_1  \n[Installdirs]\nquilletquitmsg= 7 \n",
     [](const SetupSettings& s) {
       EXPECT_EQ(s.devices[0].id, "VEN_1");
       EXPECT_EQ(s.quitCommand, 7u);
     }},
    {"FirstDuplicateWins",
     "[INSTALLDIRS]\nQuilletFile=first.exe\nQuilletFile=second.exe\n[INSTALLDIRS]\nQuilletFile=x\n",
     [](const SetupSettings& s) { EXPECT_EQ(s.utilityFile, "first.exe"); }},
    {"BinaryGarbage", std::string("\x01\xff[\x00]]\n=\n[INSTALLDIRS\nQuilletQuitMsg=99999999999\n", 45),
     [](const SetupSettings& s) {
       // The text is built with an explicit length, since a plain literal would end at its NUL
       // byte.
       EXPECT_EQ(s.devices.size(), 1u);
       EXPECT_EQ(s.utilityFile, "Quillet.exe");
     }},
};

// Googletest wants these names unique and made of letters and digits, so a new case with a
// repeated or hyphenated name stops the run.
INSTANTIATE_TEST_SUITE_P(Table, ReadSetupSettingsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The second text breaks off early in the chain, so a caller that reuses one settings object can
// end up with values from two texts.
TEST(ReadSetupSettings, UnreadChainValuesKeepEarlierReading) {
  SetupSettings settings;
  ReadSetupSettings(IniFile::Parse(kFullChain), settings);
  ReadSetupSettings(IniFile::Parse("[CURRENTDEVICE]\nCURRENT_DEV_ID=B\n"), settings);
  EXPECT_EQ(settings.devices[0].id, "B");
  EXPECT_EQ(settings.devices[0].name, "");           // read, missing: empty
  EXPECT_EQ(settings.utilityKey, "Software\\Util");  // not read: kept
}

TEST(IniFile, ValuesAreCutToTheirRoomAndLongLinesStayWhole) {
  const std::string longValue(5000, 'v');
  const IniFile ini = IniFile::Parse("[S]\nK=" + longValue + "\nNext=1\n");
  EXPECT_EQ(ini.Read("S", "K").size(), kDefaultRoom);
  EXPECT_EQ(ini.Read("S", "K", 510).size(), 510u);
  // Finding Next shows that the long line was consumed to its end rather than split into pieces.
  EXPECT_EQ(ini.Read("S", "Next"), "1");
  EXPECT_FALSE(ini.Find("S", "Missing"));
  EXPECT_FALSE(ini.Find("Missing", "K"));
}

TEST(IniFile, NumberKeysAreThoseReadAsKeyKInOrder) {
  struct Case {
    const char* name;
    const char* section;
    std::uint32_t last;
    std::vector<std::uint32_t> keys;
  };
  const Case cases[] = {
      {"SortedAndOnce", "3=a\n1=b\n3=c\n", 10, {1, 3}},
      {"WithinTheRange", "0=a\n1=b\n7=c\n4000000000=d\n", 4000000000u, {1, 7, 4000000000u}},
      {"BeyondTheRange", "1=a\n4000000000=b\n", 5, {1}},
      {"OnlyPlainDecimal", "01=a\n+2=b\n 4 =c\nx=d\n99999999999=e\n4294967295=f\n", 4294967295u, {4, 4294967295u}},
  };
  for (const Case& c : cases) {
    const IniFile ini = IniFile::Parse(std::string("[S]\n") + c.section + "[T]\n2=x\n");
    // Section [S] is asked for as s, so its name matches in any case, and key 2 of [T] must not
    // leak in. In the last case the spaces around 4 are trimmed, 01 and +2 are dropped for their
    // spelling, and 99999999999 does not fit into 32 bits.
    EXPECT_EQ(ini.NumberKeys("s", 1, c.last), c.keys) << c.name;
  }
  EXPECT_TRUE(IniFile{}.NumberKeys("S", 1, 10).empty());
}

TEST(LeadingNumber, ReadsLeadingDigitsAndSaturates) {
  EXPECT_EQ(LeadingNumber("42abc"), 42u);
  EXPECT_EQ(LeadingNumber("x1"), 0u);
  EXPECT_EQ(LeadingNumber(""), 0u);
  // Values above the 32-bit range stop at 4294967295 instead of wrapping.
  EXPECT_EQ(LeadingNumber("99999999999999"), 4294967295u);
}

}  // namespace
}  // namespace tessaly::installer
