// The card selection and one-time password dialogs, answered through a
// scripted dialog runner and a recording prompt service.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "adapter/ui/select_card_dlg.h"
#include "dot1x/ui/otp_dlg.h"
#include "ui/ui_fakes.h"

namespace tessaly::ui {
namespace {

using testing::Control;
using testing::RecordingPrompts;
using testing::ScriptedRunner;

// ---------------------------------------------------------------------------
// Card selection

platform::DeviceEntry Card(std::string friendly, std::string description, std::string hardwareId, std::string location,
                           std::string manufacturer) {
  platform::DeviceEntry entry;
  entry.friendlyName = std::move(friendly);
  entry.deviceDescription = std::move(description);
  // Each card gets the same second hardware id. The expected fields hold only the first, so the
  // dialog must not show or join the others.
  entry.hardwareIds = {std::move(hardwareId), "PCI\\VEN_1814"};
  entry.location = std::move(location);
  entry.manufacturer = std::move(manufacturer);
  return entry;
}

class CardChoiceTest : public ::testing::Test {
 protected:
  // Position 0 is not a candidate; candidates in the order discovery found them.
  std::vector<platform::DeviceEntry> devices{
      Card("Wired", "Wired Ethernet", "PCI\\VEN_8086", "bus 0", "Intel"),
      Card("", "KW4400 USB Adapter", "USB\\VID_0ACE&PID_1215", "", "Keywave"),
      Card("Office card", "KW4400 PCI Adapter", "PCI\\VEN_1814&DEV_0201", "PCI bus 2, device 4", "Keywave"),
  };
  // Positions in devices, not cards: list item 0 stands for device 2 and item 1 for device 1. The
  // order differs from that of devices, so a mix-up of item and position shows up.
  std::vector<std::size_t> candidates{2, 1};
};

TEST_F(CardChoiceTest, ListsCandidatesInOrderAndDescribesTheSelectedOne) {
  std::vector<QStringList> seen;
  // The script runs inside Choose, while the dialog is open. A failed ASSERT here leaves only the
  // lambda, not the test, so the size of seen is checked again afterwards.
  ScriptedRunner runner([&](QDialog& dialog) {
    auto* list = Control<QComboBox>(dialog, 1094);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    // A card without a friendly name is listed by its description.
    EXPECT_EQ(list->itemText(0), "Office card");
    EXPECT_EQ(list->itemText(1), "KW4400 USB Adapter");
    // The fields are read after each change of the selection, which shows that they follow the
    // list and are not filled just once.
    for (int item : {0, 1}) {
      list->setCurrentIndex(item);
      QStringList fields;
      // In this order the fields hold the description, first hardware id, location and
      // manufacturer.
      for (int id : {1095, 1097, 1098, 1099}) fields << Control<QLineEdit>(dialog, id)->text();
      seen.push_back(fields);
    }
    dialog.reject();
  });
  DialogCardChooser chooser(runner, resources::Language::English);
  // Item 1 is still selected when the dialog is rejected, yet no position comes back: a selection
  // counts only with OK.
  EXPECT_EQ(chooser.Choose(devices, candidates), std::nullopt);  // closed without OK
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (QStringList{"KW4400 PCI Adapter", "PCI\\VEN_1814&DEV_0201", "PCI bus 2, device 4", "Keywave"}));
  // No location information: an empty field.
  EXPECT_EQ(seen[1], (QStringList{"KW4400 USB Adapter", "USB\\VID_0ACE&PID_1215", "", "Keywave"}));
}

TEST_F(CardChoiceTest, OkGivesTheDevicePositionOfTheSelectedCandidate) {
  struct Case {
    int item;
    std::size_t expected;
  };
  // Item 0 must give 2 and item 1 must give 1. Returning the item number itself would pass for the
  // second case but fail for the first.
  for (const Case& c : {Case{0, 2}, Case{1, 1}}) {
    ScriptedRunner runner([&](QDialog& dialog) {
      Control<QComboBox>(dialog, 1094)->setCurrentIndex(c.item);
      Control<QPushButton>(dialog, 1)->click();
    });
    DialogCardChooser chooser(runner, resources::Language::English);
    EXPECT_EQ(chooser.Choose(devices, candidates), std::optional<std::size_t>(c.expected)) << "item " << c.item;
    EXPECT_EQ(runner.runs, 1);
  }
}

// ---------------------------------------------------------------------------
// One-time password

struct OtpCase {
  const char* identity;
  const char* password;
  const char* message;  // nullptr: accepted
};

// Identity is checked first, so with both fields empty only the identity message appears, and a
// password alone does not change that.
TEST(OtpDialogTest, OkChecksIdentityThenPasswordAndStaysOpenOnAGap) {
  const OtpCase cases[] = {
      {"", "", "Must input Identity"},
      {"", "123456", "Must input Identity"},
      {"alice", "", "Must input Password"},
      {"alice", "123456", nullptr},
  };
  for (const OtpCase& c : cases) {
    RecordingPrompts prompts;
    COtpDlg dialog("", prompts, resources::Language::English);
    // Neither Accepted (1) nor Rejected (0), so an unchanged -1 afterwards proves that the click
    // did not finish the dialog in either way.
    dialog.setResult(-1);
    Control<QLineEdit>(dialog, 1135)->setText(c.identity);
    Control<QLineEdit>(dialog, 1136)->setText(c.password);
    Control<QPushButton>(dialog, 1)->click();
    if (c.message) {
      // Asserted, not just expected, because the next check reads messages[0]. It also rules out a
      // second message for the same click.
      ASSERT_EQ(prompts.messages.size(), 1u) << c.identity << "/" << c.password;
      EXPECT_EQ(prompts.messages[0], c.message);
      EXPECT_EQ(dialog.result(), -1) << "the dialog must stay open";
    } else {
      EXPECT_TRUE(prompts.messages.empty());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
  }
}

TEST(OtpDialogTest, PromptStartsWithTheTunnelIdentityAndReturnsBothTexts) {
  RecordingPrompts prompts;
  ScriptedRunner runner([&](QDialog& dialog) {
    auto* identity = Control<QLineEdit>(dialog, 1135);
    auto* password = Control<QLineEdit>(dialog, 1136);
    EXPECT_EQ(identity->text(), "bob@example");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Control<QLabel>(dialog, 1153)->text(), "Tunnel Password");
    // The refusal leaves the dialog usable: the same run goes on to fill in the password, and the
    // second click is accepted.
    Control<QPushButton>(dialog, 1)->click();  // no password yet: refused
    password->setText("774411");
    Control<QPushButton>(dialog, 1)->click();
  });
  DialogOtpPrompt prompt(runner, prompts, resources::Language::English);
  const dot1x::OneTimePasswordAnswer answer = prompt.Ask("bob@example");
  EXPECT_EQ(answer.tunnelIdentity, "bob@example");
  EXPECT_EQ(answer.tunnelPassword, "774411");
  // Exactly one message: the first click caused it and the second added none.
  EXPECT_EQ(prompts.messages, std::vector<std::string>{"Must input Password"});
}

// Ask returns the field texts however the dialog was closed. Here the typed "carol" replaces the
// initial "bob" in spite of the reject, and the untouched password comes back empty.
TEST(OtpDialogTest, ClosedAnotherWayStillGivesWhatTheFieldsHold) {
  RecordingPrompts prompts;
  ScriptedRunner runner([&](QDialog& dialog) {
    Control<QLineEdit>(dialog, 1135)->setText("carol");
    dialog.reject();
  });
  DialogOtpPrompt prompt(runner, prompts, resources::Language::English);
  const dot1x::OneTimePasswordAnswer answer = prompt.Ask("bob");
  EXPECT_EQ(answer.tunnelIdentity, "carol");
  EXPECT_EQ(answer.tunnelPassword, "");
}

}  // namespace
}  // namespace tessaly::ui
