#include "dot1x/rejection_texts.h"

namespace tessaly::dot1x {

namespace str = resources::str;

std::optional<RejectionTexts> RejectionTextsOf(AuthenticationVerdict verdict) {
  switch (verdict) {
    case AuthenticationVerdict::kPasswordRejected:
      return RejectionTexts{str::kPasswordRejected, str::kNetworkRejectedPassword};
    case AuthenticationVerdict::kIdentityRejected:
      return RejectionTexts{str::kIdentityRejected, str::kNetworkRejectedIdentity};
    case AuthenticationVerdict::kCertificateRejected:
      return RejectionTexts{str::kCertificateRejected, str::kNetworkRejectedCertificate};
    default:
      return std::nullopt;
  }
}

std::string RejectionMessage(AuthenticationVerdict verdict, std::string_view ssid, resources::Language language) {
  const std::optional<RejectionTexts> texts = RejectionTextsOf(verdict);
  if (!texts) return {};
  const std::string cannot = resources::FillSlot(resources::LoadString(str::kCannotConnectTo, language), ssid);
  const std::string why = resources::JoinSentences(cannot, resources::LoadString(texts->sentence, language), language);
  return resources::JoinSentences(why, resources::LoadString(str::kCheckAndConnectAgain, language), language);
}

}  // namespace tessaly::dot1x
