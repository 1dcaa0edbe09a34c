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
  // The failure on a line of its own, the reason and the remedy below it:
  // a message box does not wrap a long line.
  const std::string cannot = resources::FillSlot(resources::LoadString(str::kCannotConnectTo, language), ssid);
  return cannot + "\n" +
         resources::JoinSentences(resources::LoadString(texts->sentence, language),
                                  resources::LoadString(str::kCheckAndConnectAgain, language), language);
}

}  // namespace tessaly::dot1x
