/*
 * Checks DeviceTree, which keeps one text file of key=value lines per device in a folder. Publish
 * writes or replaces an entry, Find reads one by id, and ListNetDevices gives the present ones in
 * id order. Files that do not parse are passed over, and ids or texts that would reach outside the
 * folder or add lines are refused. A tree made with Listing::kOnce reuses its first listing until
 * it changes the folder itself.
 */
#include "platform/device_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_root.h"

namespace tessaly::platform {
namespace {

DeviceEntry Card(std::string id) {
  DeviceEntry entry;
  entry.id = std::move(id);
  entry.hardwareIds = {"PCI\\VEN_7E55&DEV_4400&SUBSYS_00011234", "PCI\\VEN_7E55&DEV_4400"};
  // The equals sign inside the value checks that a line is split at its first one only.
  entry.friendlyName = "Wireless LAN Card = fast";
  entry.deviceDescription = "802.11b/g card";
  entry.location = "PCI bus 2, device 0";
  entry.manufacturer = "Maker";
  entry.driverKeyName = "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007";
  entry.netCfgInstanceId = "{11111111-2222-3333-4444-555555555555}";
  entry.devicePath = "/tmp/card.sock";
  return entry;
}

void Write(const std::filesystem::path& file, const std::string& content) {
  // The temporary stream closes at the end of the statement, so the content is on disk when the
  // function returns.
  std::ofstream(file, std::ios::binary) << content;
}

TEST(DeviceTree, PublishedEntryReadsBackWholeAndReplaces) {
  testing::TestRoot root;
  const DeviceTree tree = DeviceTree::ForSystemRoot();
  DeviceEntry card = Card("pci-0007");
  ASSERT_TRUE(tree.Publish(card));
  auto found = tree.Find("pci-0007");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->hardwareIds, card.hardwareIds);
  EXPECT_EQ(found->friendlyName, card.friendlyName);
  EXPECT_EQ(found->deviceDescription, card.deviceDescription);
  EXPECT_EQ(found->location, card.location);
  EXPECT_EQ(found->manufacturer, card.manufacturer);
  EXPECT_EQ(found->driverKeyName, card.driverKeyName);
  EXPECT_EQ(found->netCfgInstanceId, card.netCfgInstanceId);
  EXPECT_EQ(found->devicePath, card.devicePath);
  EXPECT_TRUE(found->present);

  card.present = false;
  ASSERT_TRUE(tree.Publish(card));
  // Find still returns an absent device; only the listing leaves it out.
  EXPECT_FALSE(tree.Find("pci-0007")->present);
  EXPECT_TRUE(tree.ListNetDevices().empty());  // absent devices are not listed
  // Only the entry itself is left: no temporary files behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "devices"), std::filesystem::directory_iterator()),
            1);
  EXPECT_TRUE(tree.Remove("pci-0007"));
  EXPECT_FALSE(tree.Find("pci-0007"));
}

TEST(DeviceTree, ListsPresentDevicesByIdAndSkipsGarbage) {
  testing::TestRoot root;
  const DeviceTree tree = DeviceTree::ForSystemRoot();
  // Published in reverse order, so the result below shows sorting by id and not the order of
  // arrival.
  ASSERT_TRUE(tree.Publish(Card("usb-2")));
  ASSERT_TRUE(tree.Publish(Card("pci-1")));
  const auto folder = root / "devices";
  // The literal is split because the E would otherwise be read as a further digit of the hex
  // escape. The length of 9 keeps the zero byte and what follows it.
  Write(folder / "binary", std::string("\x7f"
                                       "ELF\0\1\2=\n",
                                       9));
  // The first line is valid, so this shows that one bad line rules out the whole file.
  Write(folder / "no-equals", "hardware_id=PCI\\VEN_1\njust words\n");
  Write(folder / "bad-present", "hardware_id=X\npresent=maybe\n");
  Write(folder / "empty", "");
  Write(folder / "huge", std::string(200000, 'a') + "=b\n");
  // The content would do for a device; the leading dot alone keeps it out.
  Write(folder / ".hidden", "hardware_id=X\n");
  std::filesystem::create_directory(folder / "a-folder");

  const auto devices = tree.ListNetDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].id, "pci-1");
  EXPECT_EQ(devices[1].id, "usb-2");
}

// One command reads the folder once: another program's card that comes
// meanwhile shows only to a fresh listing, the tree's own changes at once.
TEST(DeviceTree, ListingOnceKeepsTheFirstListingUntilItChangesTheFolderItself) {
  testing::TestRoot root;
  const DeviceTree everyTime = DeviceTree::ForSystemRoot();
  const DeviceTree once = DeviceTree::ForSystemRoot(DeviceTree::Listing::kOnce);
  ASSERT_TRUE(everyTime.Publish(Card("pci-0001")));
  ASSERT_EQ(once.ListNetDevices().size(), 1u);

  ASSERT_TRUE(everyTime.Publish(Card("pci-0002")));
  EXPECT_EQ(once.ListNetDevices().size(), 1u);
  EXPECT_EQ(everyTime.ListNetDevices().size(), 2u);

  // Its own removal makes this tree read the folder again, so the card published by the other tree
  // shows up now: two cards less one.
  ASSERT_TRUE(once.Remove("pci-0001"));
  const std::vector<DeviceEntry> after = once.ListNetDevices();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.front().id, "pci-0002");
}

TEST(DeviceTree, RefusesIdsAndTextsThatWouldEscapeOrBreakTheFile) {
  testing::TestRoot root;
  const DeviceTree tree(root / "devices");
  // The ids are used as file names. A leading dot is refused as well, since the listing skips such
  // files and the card would never show.
  for (const char* id : {"", ".", "..", "../escape", "a/b", ".hidden"}) {
    EXPECT_FALSE(tree.Publish(Card(id))) << id;
    EXPECT_FALSE(tree.Find(id)) << id;
    EXPECT_FALSE(tree.Remove(id)) << id;
  }
  DeviceEntry injected = Card("x");
  // Written as it stands, this name would add a second line that marks the card as absent.
  injected.friendlyName = "name\npresent=0";
  EXPECT_FALSE(tree.Publish(injected));
  // This is where the id "../escape" would have landed, one level above the devices folder.
  EXPECT_FALSE(std::filesystem::exists(root / "escape"));
  EXPECT_TRUE(tree.ListNetDevices().empty());
}

}  // namespace
}  // namespace tessaly::platform
