/*
 * Runs the client against a private dbus-daemon, with a small fake NetworkManager on a second
 * connection. The fixture starts the daemon and hands its address to both sides, so calls, replies
 * and signals travel over a real bus. The fake serves its connection from its own thread, and the
 * test thread reaches it only through atomic fields or through the client. Tests that wait for
 * signals call FollowChanges first and then poll the client's descriptor with a time limit.
 */
#include "platform/network_manager_client.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/test_root.h"

namespace tessaly::platform {
namespace {

using namespace std::chrono_literals;

constexpr char kDaemon[] = "/usr/bin/dbus-daemon";
// GetDevice returns this path and the device's properties are registered under it. The two must
// agree, or the client would ask an object that does not exist.
constexpr char kDevicePath[] = "/org/freedesktop/NetworkManager/Devices/3";

// A NetworkManager that knows one wireless interface: enough of its D-Bus
// face (GetDeviceByIpIface, the device's Managed and State) to stand in for
// it, served from a thread on its own connection to the test's bus.
class FakeNetworkManager {
 public:
  // Any failing step returns early with serving_ still false and no thread started, so a test has
  // to check serving() before it relies on the fake.
  FakeNetworkManager(const std::string& address, std::string interface) : interface_(std::move(interface)) {
    sd_bus* raw = nullptr;
    if (sd_bus_new(&raw) < 0) return;
    // Stored before the first step that may fail, so that the destructor releases the connection
    // after an early return too.
    bus_ = raw;
    // The address and the bus client mode must be set before the start. The name is requested
    // last, so whoever sees NetworkManager on the bus already finds its objects there.
    if (sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
        sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/NetworkManager", "org.freedesktop.NetworkManager",
                                 kManagerVtable, this) < 0 ||
        sd_bus_add_object_vtable(bus_, nullptr, kDevicePath, "org.freedesktop.NetworkManager.Device", kDeviceVtable,
                                 this) < 0 ||
        sd_bus_request_name(bus_, kNetworkManagerBusName, 0) < 0) {
      return;
    }
    serving_ = true;
    // From here until the join the connection belongs to this thread, as an sd-bus connection must
    // not be used from two threads at once. Other threads therefore leave a request in announce_
    // or stop_ instead of calling sd-bus.
    thread_ = std::thread([this] {
      while (!stop_) {
        // The exchange takes the request and clears it in one step, so it is signalled once. There
        // is one slot only: a second request made before this point replaces the first.
        if (const char* property = announce_.exchange(nullptr)) {
          sd_bus_emit_properties_changed(bus_, kDevicePath, "org.freedesktop.NetworkManager.Device", property, nullptr);
        }
        // A positive result means that a message was handled and more may be queued, so the loop
        // waits only when there is nothing left to do.
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        // The limit is in microseconds: 50 ms is about the longest a request from another thread
        // stays unnoticed on a quiet bus.
        sd_bus_wait(bus_, 50'000);
      }
    });
  }
  // The thread must have ended before the connection is touched here. Closing it also gives up the
  // bus name, which is how a test makes NetworkManager stop.
  ~FakeNetworkManager() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (bus_) sd_bus_flush_close_unref(bus_);
  }

  bool serving() const { return serving_; }
  bool managed() const { return managed_; }
  // Changed by someone else; NetworkManager announces it with `announce`.
  void set_managed(bool managed, bool announce = false) {
    // The flag is stored before the announcement, so a client that reads it again on the signal
    // gets the new value. Without announce the change is silent.
    managed_ = managed;
    if (announce) announce_ = "Managed";
  }
  // A change of another property of the device, announced.
  void change_autoconnect() { announce_ = "Autoconnect"; }

 private:
  // A negative return makes sd-bus answer with an error. An unknown interface gets
  // NetworkManager's own error name, which the client has to turn into "no device".
  static int GetDevice(sd_bus_message* message, void* self, sd_bus_error* error) {
    const char* name = nullptr;
    if (sd_bus_message_read(message, "s", &name) < 0 || !name) return -EINVAL;
    if (static_cast<FakeNetworkManager*>(self)->interface_ != name) {
      return sd_bus_error_set(error, "org.freedesktop.NetworkManager.UnknownDevice", "No device found");
    }
    return sd_bus_reply_method_return(message, "o", kDevicePath);
  }
  static int GetManaged(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
                        sd_bus_error*) {
    // In sd-bus the type "b" is passed as an int, also when reading, so the bool is converted here
    // and SetManaged reads into an int.
    return sd_bus_message_append(reply, "b", static_cast<FakeNetworkManager*>(self)->managed_ ? 1 : 0);
  }
  static int SetManaged(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* self,
                        sd_bus_error*) {
    int managed = 0;
    const int read = sd_bus_message_read(value, "b", &managed);
    if (read < 0) return read;
    auto& manager = *static_cast<FakeNetworkManager*>(self);
    manager.managed_ = managed != 0;
    // The signal is left to the serving loop, which sends it on its next round, so a write through
    // the bus is announced like any other change.
    manager.announce_ = "Managed";
    return 0;
  }
  static int GetAutoconnect(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                            sd_bus_error*) {
    // The value never changes; only its change signal is of use, to check that the client ignores
    // properties other than Managed.
    return sd_bus_message_append(reply, "b", 1);
  }
  static int GetState(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
                      sd_bus_error*) {
    // The state is not stored but follows from the flag: activated while managed, 10 once
    // released.
    const bool managed = static_cast<FakeNetworkManager*>(self)->managed_;
    return sd_bus_message_append(reply, "u", managed ? kNetworkManagerDeviceActivated : 10u);
  }

  static constexpr sd_bus_vtable kManagerVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("GetDeviceByIpIface", "s", "o", GetDevice, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  // The offset 0 in each property means that the callbacks receive the registered pointer
  // unchanged, which is the fake object itself.
  static constexpr sd_bus_vtable kDeviceVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_WRITABLE_PROPERTY("Managed", "b", GetManaged, SetManaged, 0,
                               SD_BUS_VTABLE_UNPRIVILEGED | SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
      SD_BUS_PROPERTY("State", "u", GetState, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
      SD_BUS_PROPERTY("Autoconnect", "b", GetAutoconnect, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
      SD_BUS_VTABLE_END,
  };

  std::string interface_;
  sd_bus* bus_ = nullptr;
  bool serving_ = false;
  std::atomic<bool> managed_{true};
  std::atomic<const char*> announce_{nullptr};  // a property whose change is to be signalled
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A private bus of its own for each test.
class NetworkManagerClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kDaemon, X_OK) != 0) GTEST_SKIP() << "dbus-daemon is missing (Debian package dbus-daemon)";
    const std::string listen = "unix:path=" + (root / "bus").string();
    // With --nofork the started process is the daemon itself, so owning daemon_ means owning the
    // bus. With --print-address it writes the address as a line, which is read below before any
    // client connects.
    daemon_ = testing::Process::Start({kDaemon, "--session", "--nofork", "--print-address", "--address=" + listen});
    ASSERT_TRUE(daemon_);
    ASSERT_TRUE(daemon_->ReadLine(address_, 10s)) << "dbus-daemon gave no address";
  }

  std::unique_ptr<NetworkManagerClient> Client() {
    auto client = NetworkManagerClient::ConnectAddress(address_);
    // ASSERT cannot be used in a function that returns a value, so the tests assert the returned
    // pointer again before they use it.
    EXPECT_TRUE(client) << address_;
    return client;
  }

  // Waits on the client's bus, as the bridge does, until a signal says the
  // flag may have changed (bounded: false when none came).
  static bool ChangeSignalled(NetworkManagerClient& client) {
    // At most 100 rounds of 100 ms, about 10 seconds. The changes are taken before each wait
    // because a signal may already be in the client's queue, and then the descriptor would not
    // wake the poll.
    for (int round = 0; round < 100; ++round) {
      if (client.TakeChanges()) return true;
      const BusWait wait = client.NextWait();
      if (wait.fd < 0) return false;
      pollfd bus{wait.fd, wait.events, 0};
      ::poll(&bus, 1, 100);
    }
    return false;
  }
  // Waits (bounded) until the client's bus has something to read.
  static bool SomethingArrives(NetworkManagerClient& client) {
    const BusWait wait = client.NextWait();
    // Asks for POLLIN alone: a socket that is merely ready for writing would end the wait without
    // any signal having come.
    pollfd bus{wait.fd, POLLIN, 0};
    return wait.fd >= 0 && ::poll(&bus, 1, 10'000) == 1;
  }

  // Declared before daemon_ and therefore destroyed after it, since the bus socket lies in this
  // folder.
  testing::TestRoot root;
  std::unique_ptr<testing::Process> daemon_;
  std::string address_;
};

TEST_F(NetworkManagerClientTest, WithoutNetworkManagerNothingIsManagedAndNothingChanges) {
  auto client = Client();
  ASSERT_TRUE(client);
  EXPECT_FALSE(client->Running());
  // No answer is nullopt, not false: "not managed" would claim that a running NetworkManager had
  // released the card.
  EXPECT_EQ(client->Managed("wlan1"), std::nullopt);
  EXPECT_FALSE(client->SetManaged("wlan1", false));
  EXPECT_EQ(client->DeviceState("wlan1"), std::nullopt);
}

TEST_F(NetworkManagerClientTest, ReadsAndHandsOverTheCardsInterfaceOnly) {
  FakeNetworkManager manager(address_, "wlan1");
  ASSERT_TRUE(manager.serving());
  auto client = Client();
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->Running());
  EXPECT_EQ(client->Managed("wlan1"), true);
  EXPECT_EQ(client->DeviceState("wlan1"), kNetworkManagerDeviceActivated);

  ASSERT_TRUE(client->SetManaged("wlan1", false));
  EXPECT_FALSE(manager.managed());
  EXPECT_EQ(client->Managed("wlan1"), false);
  EXPECT_TRUE(client->Running()) << "releasing the card leaves NetworkManager running";

  ASSERT_TRUE(client->SetManaged("wlan1", true));
  EXPECT_TRUE(manager.managed());
  manager.set_managed(false);  // changed by someone else: read fresh every time
  EXPECT_EQ(client->Managed("wlan1"), false);
}

TEST_F(NetworkManagerClientTest, UnknownOrImplausibleInterfacesAreRefused) {
  FakeNetworkManager manager(address_, "wlan1");
  ASSERT_TRUE(manager.serving());
  auto client = Client();
  ASSERT_TRUE(client);
  // The first name is well formed but unknown to the fake. The others cannot name a Linux
  // interface: one is empty, one exceeds the 15 characters allowed and one holds a slash.
  for (const char* name : {"wlan9", "", "a-name-longer-than-15", "wl/an1"}) {
    EXPECT_EQ(client->Managed(name), std::nullopt) << name;
    EXPECT_FALSE(client->SetManaged(name, false)) << name;
  }
  EXPECT_TRUE(manager.managed());
}

// The bridge follows the flag by NetworkManager's signals: it reads it again
// only when one names it, and never asks while nothing happens.
TEST_F(NetworkManagerClientTest, AChangeOfTheManagedFlagIsSignalledWithoutAsking) {
  FakeNetworkManager manager(address_, "wlan1");
  ASSERT_TRUE(manager.serving());
  auto client = Client();
  ASSERT_TRUE(client);
  // Following starts before the first read, so a change between the two could not slip by
  // unnoticed.
  ASSERT_TRUE(client->FollowChanges());
  EXPECT_EQ(client->Managed("wlan1"), true);
  EXPECT_FALSE(client->TakeChanges()) << "nothing happened yet";

  manager.change_autoconnect();
  // Without this wait the next check could pass simply because the signal had not arrived yet.
  ASSERT_TRUE(SomethingArrives(*client));
  EXPECT_FALSE(client->TakeChanges()) << "another property changed: Managed reads the same";

  manager.set_managed(false, true);
  ASSERT_TRUE(ChangeSignalled(*client));
  EXPECT_EQ(client->Managed("wlan1"), false);

  // A hand-back through the client itself comes back as a signal too.
  ASSERT_TRUE(client->SetManaged("wlan1", true));
  ASSERT_TRUE(ChangeSignalled(*client));
  EXPECT_EQ(client->Managed("wlan1"), true);
}

TEST_F(NetworkManagerClientTest, NetworkManagerStoppingIsSignalled) {
  // Held by a pointer so that the fake can be destroyed in the middle of the test, while the
  // client stays connected.
  auto manager = std::make_unique<FakeNetworkManager>(address_, "wlan1");
  ASSERT_TRUE(manager->serving());
  auto client = Client();
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->FollowChanges());
  EXPECT_EQ(client->Managed("wlan1"), true);
  manager.reset();
  ASSERT_TRUE(ChangeSignalled(*client));
  // The last value read was true, so this shows that the client does not go on answering from it.
  EXPECT_EQ(client->Managed("wlan1"), std::nullopt);
}

TEST_F(NetworkManagerClientTest, ABusThatIsNotThereGivesNoClient) {
  // The first address is well formed but nobody listens there; the second cannot be parsed. Both
  // give a null client.
  EXPECT_FALSE(NetworkManagerClient::ConnectAddress("unix:path=" + (root / "nobody").string()));
  EXPECT_FALSE(NetworkManagerClient::ConnectAddress("not an address"));
}

}  // namespace
}  // namespace tessaly::platform
