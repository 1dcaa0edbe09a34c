/*
 * Checks the program's texts, menus, icons and help pages against expected values written out
 * here, mostly in both English and Traditional Chinese. Texts, menus and dialogs are fetched
 * through the lookup functions of the resources headers, while icons and help pages are read from
 * the source tree under TESSALY_SOURCE_DIR. EXPECT checks let a loop go on, so one run reports
 * each bad entry with its number or name; ASSERT guards the places where later lines would
 * dereference or index a wrong result. The tests share only constants and the Conversions helper,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "resources/dialog_texts.h"
#include "resources/string_table.h"
#include "resources/tray_menus.h"

namespace tessaly::resources {
namespace {

// Every string number the start-up, the tray, the main sheet and its status
// pages show.
constexpr int kUsedStrings[] = {
    1,   2,   3,   4,   5,   6,   7,   9,   10,  11,  12,  26,  27,  28,  29,  30,  31,  32,
    33,  34,  35,  36,  37,  38,  50,  51,  52,  55,  56,  57,  58,  59,  60,  61,  102, 104,
    105, 173, 176, 180, 181, 182, 183, 184, 188, 199, 200, 201, 202, 203, 231, 232, 248, 251,
    290, 291, 292, 297, 298, 299, 300, 301, 302, 303, 304, 305, 306, 307, 311, 313,
};

// The printf conversions of a text, in order: a translation must take the
// same arguments as the English text or formatting it would misbehave.
std::vector<std::string> Conversions(const std::string& text) {
  // Alternatives are tried left to right, so "ll" must stand before "l": otherwise "%lld" would
  // match as "%ll", with the second l taken for the conversion letter. Likewise, without I64,
  // "%I64d" would stop at "%I". The final class includes the percent sign so that "%%" is consumed
  // as one match and its second half can't start another. The regex is static because building it
  // is costly.
  static const std::regex conversion(R"(%[-+ #0]*[0-9]*(\.[0-9]+)?(I64|ll|l|h)?[a-zA-Z%])");
  std::vector<std::string> found;
  // A default-constructed iterator marks the end. The iterator refers to both the text and the
  // regex, so both must outlive the loop.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it) {
    // The whole match is kept, flags and width included, so "%02d" and "%d" count as different.
    // "Status : Good (%s)" gives the single entry "%s".
    found.push_back(it->str());
  }
  return found;
}

TEST(Resources, EveryUsedStringExistsInBothLanguages) {
  for (int id : kUsedStrings) {
    const std::string english = LoadString(id, Language::English);
    const std::string chinese = LoadString(id, Language::TraditionalChinese);
    // Emptiness is checked separately because two empty texts would both give no conversions and
    // pass the comparison below.
    EXPECT_FALSE(english.empty()) << id;
    EXPECT_FALSE(chinese.empty()) << id;
    EXPECT_EQ(Conversions(chinese), Conversions(english)) << id;
    // Tooltips keep their two lines in both languages.
    EXPECT_EQ(english.find('\n') == std::string::npos, chinese.find('\n') == std::string::npos) << id;
  }
}

TEST(Resources, QuotedTextsAreExact) {
  const std::pair<int, const char*> cases[] = {
      {102, "Configuration Utility - KW4400"},
      {180, "Profile"},
      {182, "Site Survey"},
      {188, "Advanced"},
      {199, "Wireless LAN Card\nStatus : Good (%s)"},
      {200, "Wireless LAN Card\nDisconnected"},
      {201, "Wireless LAN Card\nstatus : Normal (%s)"},  // lower-case "status" is the text's own
      {202, "Wireless LAN Card\nNot exist"},
      {203, "Wireless LAN Card\nStatus : Weak (%s)"},
      {313, "Wireless LAN Card\nStatus : WEP Error"},
      {232, "Tessaly Wireless LAN Card Configuration Utility is already running"},
      {248, "Warming  : Internal Code"},
      {27, "Frames Transmitted Successfully "},
      {28, "Frames Transmitted Successfully  Without Retry"},
  };
  // The comparison is by content and exact: the trailing space of 27 and the double spaces in 28
  // and 248 must stay.
  for (const auto& [id, text] : cases) EXPECT_EQ(LoadString(id, Language::English), text) << id;
  // Tray tooltips hold at most 127 characters; the fixed parts leave room for a 32-byte SSID.
  for (int id : {199, 200, 201, 202, 203, 313}) {
    // This leaves 95 bytes for the fixed part. Text 199 has 36, counting the line break and the
    // "%s" that the name replaces, so it reaches 68.
    EXPECT_LE(LoadString(id, Language::English).size() + 32, 127u) << id;
    EXPECT_LE(LoadString(id, Language::TraditionalChinese).size() + 32, 127u) << id;
  }
}

// The profile list's row texts and the security checks' messages, which
// tessalyctl shows too.
TEST(Resources, ProfileRowAndSecurityTextsExistInBothLanguages) {
  for (int id : {113, 114, 116, 117, 118, 120, 121, 122, 123, 124, 146, 147, 308, 310,
                 325, 326, 190, 191, 193, 197, 236, 281, 282, 283, 284, 285, 309, 320}) {
    EXPECT_FALSE(LoadString(id, Language::English).empty()) << id;
    EXPECT_FALSE(LoadString(id, Language::TraditionalChinese).empty()) << id;
  }
  // These three are pinned word for word; the other numbers of this test only need to be present.
  EXPECT_EQ(LoadString(325, Language::English), "WPA2");
  EXPECT_EQ(LoadString(326, Language::English), "WPA2-PSK");
  EXPECT_EQ(LoadString(285, Language::English), "Please select a client certificate to use!");
}

TEST(Resources, TrayMenusListTheirCommandsInOrder) {
  // The order of the cases matters as well as the order of items within each: the menu numbers are
  // collected and compared with TrayMenuIds() at the end.
  const struct {
    int menu;
    std::vector<std::pair<int, std::string>> items;
  } cases[] = {
      {223,
       {{32774, "Launch Config Utilities "},
        {32777, "Use Zero Configuration as Configuration utility"},
        {32776, "Exit"}}},
      {224, {{32774, "Launch Config Utilities "}, {32780, "Use Tessaly as Configuration utility"}, {32776, "Exit"}}},
      {228, {{32774, "Launch Config Utilities "}, {32776, "Exit"}}},
      {230,
       {{32774, "Launch Config Utilities "},
        {32780, "Use Tessaly as Configuration utility"},
        {32781, "Switch to AP Mode"},
        {32776, "Exit"}}},
      {231, {{32774, "Launch Config Utilities "}, {32781, "Switch to AP Mode"}, {32776, "Exit"}}},
      {232,
       {{32774, "Launch Config Utilities "},
        {32777, "Use Zero Configuration as Configuration utility"},
        {32781, "Switch to AP Mode"},
        {32776, "Exit"}}},
  };
  std::vector<int> ids;
  for (const auto& c : cases) {
    ids.push_back(c.menu);
    const auto menu = TrayMenu(c.menu);
    // Must stop the test on a mismatch, since the loop below runs to the menu's size and uses the
    // same index into the expected items.
    ASSERT_EQ(menu.size(), c.items.size()) << c.menu;
    for (std::size_t i = 0; i < menu.size(); ++i) {
      EXPECT_EQ(menu[i].command, c.items[i].first) << c.menu << " item " << i;
      EXPECT_EQ(menu[i].Text(Language::English), c.items[i].second) << c.menu << " item " << i;
      const std::string chinese = menu[i].Text(Language::TraditionalChinese);
      EXPECT_FALSE(chinese.empty()) << c.menu << " item " << i;
      // Catches an item whose Chinese text is merely the English one repeated, which the emptiness
      // check would let through.
      EXPECT_NE(chinese, c.items[i].second) << c.menu << " item " << i;
    }
  }
  const auto listed = TrayMenuIds();
  // Equality covers both directions: a menu added to the table without a case here fails, as does
  // a case whose menu isn't listed.
  EXPECT_EQ(std::vector<int>(listed.begin(), listed.end()), ids);
  // The numbers probe just below the first menu, inside the gaps and just above the last one;
  // 32774 is a command number, which must not be accepted as a menu.
  for (int unknown : {0, 222, 225, 229, 233, 32774}) EXPECT_TRUE(TrayMenu(unknown).empty()) << unknown;
}

// The committed artwork: every icon has its SVG source and a PNG at each size
// the windows use, and the Qt resource file lists them all.
TEST(Resources, IconsAreCommittedAtEverySize) {
  const std::filesystem::path icons = std::filesystem::path(TESSALY_SOURCE_DIR) / "src/resources/icons";
  std::ifstream qrcFile(std::filesystem::path(TESSALY_SOURCE_DIR) / "src/resources/icons.qrc");
  ASSERT_TRUE(qrcFile.good());
  // The extra parentheses around the first argument are needed: without them the line would
  // declare a function instead of reading the file.
  const std::string qrc((std::istreambuf_iterator<char>(qrcFile)), std::istreambuf_iterator<char>());
  for (int id : {161, 156, 159, 163, 179, 204, 137}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(icons / (std::to_string(id) + ".svg"))) << id;
    for (int size : {16, 22, 32, 48}) {
      const std::string name = std::to_string(id) + "-" + std::to_string(size) + ".png";
      std::ifstream png(icons / "png" / name, std::ios::binary);
      // Zero-filled so that a missing or too short file leaves bytes that can't compare equal to
      // "PNG".
      char magic[8] = {};
      png.read(magic, sizeof magic);
      // A PNG signature has a non-ASCII byte first and the three letters after it, hence the
      // offset of 1.
      EXPECT_EQ(std::string(magic + 1, 3), "PNG") << name;
      EXPECT_NE(qrc.find("alias=\"" + name), std::string::npos) << name;
      // The closing "<" ties the match to the end of the element's text, so a longer path that
      // merely begins this way doesn't count.
      EXPECT_NE(qrc.find("icons/png/" + name + "<"), std::string::npos) << name;
    }
  }
}

TEST(Resources, HelpDocumentsExistInBothLanguages) {
  const std::filesystem::path help = std::filesystem::path(TESSALY_SOURCE_DIR) / "src/resources/help";
  for (const char* name : {"TessalyENG.html", "TessalyCHN.html"}) {
    std::ifstream file(help / name);
    ASSERT_TRUE(file.good()) << name;
    std::stringstream text;
    text << file.rdbuf();
    // Each explains the tray states, the sheet and the command-line front end.
    EXPECT_NE(text.str().find("tessalyctl"), std::string::npos) << name;
    EXPECT_NE(text.str().find("<html"), std::string::npos) << name;
    for (int icon : {161, 156, 159, 163, 179, 204}) {
      // The hyphen ends the icon number but leaves the size open, so a page may show the icon at
      // whichever size suits it.
      EXPECT_NE(text.str().find("icons/png/" + std::to_string(icon) + "-"), std::string::npos) << name << ' ' << icon;
    }
  }
}

TEST(Resources, DialogTemplatesCarryTheirTextsInBothLanguages) {
  const DialogTemplate* select = FindDialogTemplate(kSelectCardDialog);
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->caption.Text(Language::English), "Select wireless lan card");
  std::vector<std::string> labels;
  for (const DialogText& text : select->controls) {
    // Several labels share this one control number, so they can't be looked up singly; they are
    // gathered in template order and compared as a list.
    if (text.control == kUnaddressedLabel) labels.push_back(text.Text(Language::English));
    // A control with no English text needs no Chinese one, so only filled entries are checked.
    if (*text.english != '\0') {
      EXPECT_NE(*text.chinese, '\0') << text.english;
    }
  }
  const std::vector<std::string> expected{
      "Select wireless lan card", "Friendly Name : ",        "Device Description : ",
      "Hardware ID : ",           "Location Infoamation : ", "Manufactory : "};
  EXPECT_EQ(labels, expected);

  const DialogTemplate* otp = FindDialogTemplate(kOneTimePasswordDialog);
  ASSERT_NE(otp, nullptr);
  EXPECT_EQ(otp->caption.Text(Language::English), "Peap Setting - One Time Password");
  // The size must be confirmed before the third control is indexed below.
  ASSERT_EQ(otp->controls.size(), 5u);
  EXPECT_EQ(otp->controls[2].control, 1153);
  EXPECT_EQ(otp->controls[2].Text(Language::English), "Tunnel Password");
  EXPECT_EQ(FindDialogTemplate(149), nullptr);

  EXPECT_EQ(FixedMessageText(FixedMessage::MustInputIdentity, Language::English), "Must input Identity");
  EXPECT_EQ(FixedMessageText(FixedMessage::MustInputPassword, Language::English), "Must input Password");
  EXPECT_EQ(FixedMessageText(FixedMessage::EepromMismatch, Language::English),
            "Information : EEPROM version doesn't match.\n ");
  for (auto message : {FixedMessage::MustInputIdentity, FixedMessage::MustInputPassword,
                       FixedMessage::InternalCodeFormat, FixedMessage::EepromMismatch}) {
    EXPECT_EQ(Conversions(FixedMessageText(message, Language::TraditionalChinese)),
              Conversions(FixedMessageText(message, Language::English)));
    // A message without conversions would pass the comparison above even if its translation were
    // empty.
    EXPECT_FALSE(FixedMessageText(message, Language::TraditionalChinese).empty());
  }
}

}  // namespace
}  // namespace tessaly::resources
