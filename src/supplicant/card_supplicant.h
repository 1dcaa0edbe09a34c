#pragma once
// The supplicant library the programs load: the supplicant library interface
// over the cards' control lines. Its adapters are the cards of the device
// tree (simulated ones and tessaly-wifid's alike); it turns a pre-shared key
// into the pairwise master key, collects 802.1X credentials, and hands both
// to the card, which decides (or has its supplicant decide) whether the port
// opens.
// AdapterQuery asks the card each time, so every poll reports where the
// handshake really stands.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cardline/port_credentials_codec.h"
#include "dot1x/supplicant_library.h"

namespace tessaly::supplicant {

// Status numbers of this library beyond the three the session acts on.
inline constexpr std::int32_t kStatusIdle = 20;  // no authentication running
inline constexpr std::int32_t kStatusInvalidParameter = 21;
inline constexpr std::int32_t kStatusCardUnreachable = 22;
inline constexpr std::int32_t kStatusAuthenticating = 40;  // associating or handshake under way

// How the library reaches the cards.
class CardLink {
 public:
  struct Card {
    std::string devicePath;
    std::string controlPath;  // the card's control socket
    dot1x::MacAddress mac{};
  };
  virtual ~CardLink() = default;
  virtual std::vector<Card> ListCards() = 0;
  // One "auth ..." control line to a card; the first line of its reply, or
  // nullopt when the card cannot be reached or refuses the line.
  virtual std::optional<std::string> Control(const Card& card, const std::string& line) = 0;
};

// The cards of the device tree under the system root: the MAC address is
// asked of each card's driver, control lines go to its control socket.
class SystemCardLink final : public CardLink {
 public:
  std::vector<Card> ListCards() override;
  std::optional<std::string> Control(const Card& card, const std::string& line) override;
};

class CardSupplicantLibrary final : public dot1x::SupplicantLibrary {
 public:
  explicit CardSupplicantLibrary(CardLink& link) : link_(link) {}

  dot1x::AcContext GlobalOpenContext(std::string_view modelName) override;
  std::int32_t ContextType(dot1x::AcContext context) override;
  bool ContextRelease(dot1x::AcContext context) override;
  dot1x::AcContext IterateAdapters(dot1x::AcContext global) override;
  dot1x::AcContext IterateAdaptersNext(dot1x::AcContext iterator) override;
  dot1x::AcContext AdapterGetMacAddress(dot1x::AcContext adapter, dot1x::MacAddress& mac) override;
  std::int32_t StatusNumber(dot1x::AcContext statusOrRequest) override;
  dot1x::AcContext ContextCopyHandle(dot1x::AcContext adapter) override;
  dot1x::AcContext AdapterSet8021xValues(dot1x::AcContext adapter, std::int32_t a, std::int32_t b, std::int32_t c,
                                         std::int32_t d) override;
  dot1x::AcContext ContextConfigWpa(dot1x::AcContext adapter, std::int32_t enable) override;
  dot1x::AcContext ContextConfigWpaEx(dot1x::AcContext adapter, std::int32_t enable,
                                      std::optional<std::string_view> passphrase, std::string_view ssid,
                                      std::span<const std::uint8_t> key) override;
  dot1x::AcContext ContextConfigResumption(dot1x::AcContext adapter, std::int32_t mode) override;
  dot1x::AcContext ContextConfigLeapCredentials(dot1x::AcContext context, std::string_view user,
                                                std::string_view password) override;
  dot1x::AcContext ContextConfigMd5Credentials(dot1x::AcContext context, std::string_view user,
                                               std::string_view password) override;
  dot1x::AcContext ContextConfigPeapCredentials(dot1x::AcContext context,
                                                const dot1x::AcTunnelCredentials& credentials) override;
  dot1x::AcContext ContextConfigTtlsCredentials(dot1x::AcContext context,
                                                const dot1x::AcTunnelCredentials& credentials) override;
  dot1x::AcContext ContextConfigTlsCredentials(dot1x::AcContext context,
                                               const dot1x::AcTlsCredentials& credentials) override;
  dot1x::AcContext AdapterAuthenticate(dot1x::AcContext adapter, std::int32_t flags) override;
  dot1x::AcContext AdapterAuthenticateStop(dot1x::AcContext adapter) override;
  dot1x::AcContext AdapterQuery(dot1x::AcContext adapter, std::int32_t flags) override;
  std::int32_t CredentialsNumber(dot1x::AcContext request) override;

  // Contexts handed out and not yet released.
  std::size_t LiveContexts() const { return contexts_.size(); }

 private:
  struct Adapter {
    CardLink::Card card;
    std::optional<cardline::PortCredentials> credentials;  // handed to the card with every query
    bool authenticating = false;
    bool wpa = false;
  };
  struct Context {
    std::int32_t type = dot1x::kAcContextNone;
    int adapter = -1;            // adapters and credentials requests
    std::vector<int> iteration;  // iterators: adapters still to hand out
    std::int32_t status = 0;     // statuses
    std::int32_t kind = 0;       // credentials requests
  };

  dot1x::AcContext New(Context context);
  dot1x::AcContext Status(std::int32_t number);
  // The adapter behind an adapter context (or, with `orRequest`, behind a
  // credentials request); nullptr for anything else.
  Adapter* AdapterOf(dot1x::AcContext context, bool orRequest = false);
  int AdapterIndexOf(const CardLink::Card& card);
  dot1x::AcContext ConfigureCredentials(dot1x::AcContext context, cardline::PortCredentials credentials);

  CardLink& link_;
  std::vector<Adapter> adapters_;  // every card ever seen, by first sighting
  std::map<dot1x::AcContext, Context> contexts_;
  dot1x::AcContext nextContext_ = 1;
};

}  // namespace tessaly::supplicant
