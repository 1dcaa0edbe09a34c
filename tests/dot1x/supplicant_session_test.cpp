/*
 * Runs a SupplicantSession against a fake library that logs calls as text and counts the contexts
 * it has handed out, so the tests see both what the session asks for and what it gives back. Most
 * tests first select the card's adapter, then start an authentication and compare the logged calls
 * or credentials; the polling tests also queue answers for the session to react to. The fixture
 * ends by destroying the session and requiring that no context is left and none was released
 * wrongly. Separate stubs supply the card's address and the one-time password, and a small driver
 * stub checks how the address is read through the OID channel.
 */
#include "dot1x/supplicant_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "dot1x/fake_supplicant_library.h"
#include "driver/oid_channel.h"
#include "platform/manual_clock.h"

namespace tessaly::dot1x {
namespace {

using testing::FakeSupplicantLibrary;

constexpr MacAddress kCardMac{0x00, 0x0d, 0x71, 0x12, 0x34, 0x56};
constexpr MacAddress kOtherMac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

class FixedCardAddress : public CardAddressSource {
 public:
  // When false, the read fails and the caller's address keeps its former value, as with a card
  // that does not answer.
  bool readable = true;
  bool ReadCardAddress(MacAddress& mac) override {
    if (readable) mac = kCardMac;
    return readable;
  }
};

// Stands in for the password dialog: it notes the identity each question started from and returns
// whatever answer the test has set at that moment.
class ScriptedPrompt : public OneTimePasswordPrompt {
 public:
  std::vector<std::string> askedWith;
  OneTimePasswordAnswer answer{"token-user", "123456"};
  OneTimePasswordAnswer Ask(std::string_view tunnelIdentity) override {
    askedWith.emplace_back(tunnelIdentity);
    return answer;
  }
};

class SupplicantSessionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The session must go first, because its destructor gives back what it still holds. Counting
    // before that would report the contexts of a session still in use.
    session.reset();
    // Whatever the test did, every context the session received is released
    // exactly once.
    EXPECT_EQ(library.LiveContexts(), 0u);
    EXPECT_EQ(library.badReleases, 0);
  }

  // Brings the session to the state most tests start from: global context open, card's adapter
  // selected. The call log is emptied last, so a test can compare the whole log with its own calls
  // alone. A failed assertion here leaves only this helper, not the test that called it.
  void SelectCard() {
    library.adapters = {{kCardMac}};
    session->OpenGlobal();
    ASSERT_TRUE(session->SelectAdapter());
    library.calls.clear();
  }

  // The outer and the tunnel identity differ on purpose, so a test can tell which of them reached
  // the library. No certificate flag is set, and the static password mode means no prompt is
  // expected.
  static profiles::ConnectRequest PeapRequest() {
    profiles::ConnectRequest request;
    request.authenType = profiles::AuthenticationMode::Wpa2;
    request.authenProtocol = profiles::Dot1xMethod::Peap;
    request.tunnelProtocol = profiles::TunnelMethod::MsChapV2;
    request.id = "outer";
    request.tunnelId = "alice";
    request.tunnelPassword = "wonderland";
    request.serverName = "radius.example";
    request.passwordMode = profiles::PasswordMode::StaticPassword;
    return request;
  }

  FakeSupplicantLibrary library;
  FixedCardAddress cardAddress;
  ScriptedPrompt prompt;
  // Declared last because it is built from the three members above and must be destroyed before
  // them.
  std::unique_ptr<SupplicantSession> session = std::make_unique<SupplicantSession>(library, cardAddress, prompt);
};

TEST_F(SupplicantSessionTest, SelectsTheCardAmongTwoAdaptersAndReleasesTheOther) {
  // The fake names adapters by their position in this list, so the card is adapter 1 in the calls
  // checked below.
  library.adapters = {{kOtherMac}, {kCardMac}};
  session->OpenGlobal();
  EXPECT_EQ(session->CipherLevel(), 0);

  EXPECT_TRUE(session->SelectAdapter());
  EXPECT_TRUE(session->IsAvailable());
  EXPECT_EQ(session->CipherLevel(), 6);
  // The handle is copied for the matching adapter alone, and only once. The copy is what the
  // session keeps after the enumerated adapters are released.
  EXPECT_EQ(std::count(library.calls.begin(), library.calls.end(), "CopyHandle 1"), 1);
  EXPECT_EQ(std::count(library.calls.begin(), library.calls.end(), "CopyHandle 0"), 0);
  // The other adapter was released; only global and our own copy remain.
  EXPECT_NE(std::find(library.releasedAdapters.begin(), library.releasedAdapters.end(), 0),
            library.releasedAdapters.end());
  // Two contexts stay alive: the global one and the copied adapter. A third would mean that an
  // enumerated adapter was kept.
  EXPECT_EQ(library.LiveContexts(), 2u);
  EXPECT_EQ(library.LiveOfType(kAcContextAdapter), 1u);

  // The adapter is given up before the global context it was found through, and losing it alone
  // already makes the session unavailable.
  session->ReleaseAdapter();
  EXPECT_FALSE(session->IsAvailable());
  EXPECT_EQ(session->CipherLevel(), 0);
  session->ReleaseGlobal();
  EXPECT_EQ(library.LiveContexts(), 0u);
}

TEST_F(SupplicantSessionTest, CardKnownOnlyAfterReopenIsAvailableOnePollLater) {
  // The card's adapter shows up only from the second opening of the global context, so the first
  // enumeration sees just the other adapter.
  library.adapters = {{kOtherMac}, {kCardMac, AcStatusSuccess, /*visibleFromOpen=*/2}};
  session->OpenGlobal();

  EXPECT_FALSE(session->SelectAdapter());
  EXPECT_FALSE(session->IsAvailable());
  // Finding no match made the session open the global context anew, which brings the count from 1
  // to 2. The old context was released on the way, so one remains. The call still reports failure,
  // as the new context is searched only at the next poll.
  EXPECT_EQ(library.globalOpens, 2);
  EXPECT_EQ(library.LiveOfType(kAcContextGlobal), 1u);

  EXPECT_TRUE(session->SelectAdapter());  // the next poll
  EXPECT_TRUE(session->IsAvailable());
  // The card was found in the context already reopened, so a successful selection adds no further
  // opening.
  EXPECT_EQ(library.globalOpens, 2);
  EXPECT_EQ(library.LiveOfType(kAcContextAdapter), 1u);
}

TEST_F(SupplicantSessionTest, NoMatchingAdapterLeavesNothingSelected) {
  struct Case {
    const char* name;
    std::vector<FakeSupplicantLibrary::Adapter> adapters;
    bool cardReadable;
  };
  // Each case breaks a different condition for a match: the address differs, the address is right
  // but its status is not success, or the card's address could not be read. In the last case an
  // adapter reporting all zeros must not match an address that was never filled in.
  const Case cases[] = {
      {"other card only", {{kOtherMac}}, true},
      {"mac status not success", {{kCardMac, 31}}, true},
      {"card mac unreadable, library reports zeros", {{MacAddress{}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A library of its own for each case keeps the counts apart from the fixture's library and
    // from the case before.
    FakeSupplicantLibrary lib;
    lib.adapters = c.adapters;
    cardAddress.readable = c.cardReadable;
    {
      // The inner scope ends the session before the final counts are taken, so the contexts its
      // destructor releases are included.
      SupplicantSession s(lib, cardAddress, prompt);
      s.OpenGlobal();
      EXPECT_FALSE(s.SelectAdapter());
      // The second attempt covers the poll after a reopen: a card that is still absent must stay
      // unselected, with no adapter context left behind.
      EXPECT_FALSE(s.SelectAdapter());
      EXPECT_FALSE(s.IsAvailable());
      EXPECT_EQ(lib.LiveOfType(kAcContextAdapter), 0u);
    }
    EXPECT_EQ(lib.LiveContexts(), 0u);
    EXPECT_EQ(lib.badReleases, 0);
  }
}

// The library has a matching adapter, so the failure comes only from the missing OpenGlobal.
// Selection must notice that by itself, without asking the library.
TEST_F(SupplicantSessionTest, WithoutGlobalContextSelectionFailsWithoutCalls) {
  library.adapters = {{kCardMac}};
  EXPECT_FALSE(session->SelectAdapter());
  EXPECT_TRUE(library.calls.empty());
}

TEST_F(SupplicantSessionTest, StopAuthenticationDisablesResumptionStopsAndTurnsWpaOff) {
  SelectCard();
  session->StopAuthentication();
  // Mode 1 is the disabled resumption mode. The order matters as much as the calls: resumption is
  // disabled before the stop, and WPA is turned off only after it.
  EXPECT_EQ(library.calls, (std::vector<std::string>{"ConfigResumption 1", "AuthenticateStop", "ConfigWpa 0"}));
}

TEST_F(SupplicantSessionTest, PeapStartConfiguresResumptionWpaCredentialsAndAuthenticates) {
  SelectCard();
  profiles::ConnectRequest request = PeapRequest();
  request.sessionResumption = profiles::SessionResumption::Roaming;
  session->Start8021xSession(request);

  // Everything is configured before Authenticate, which comes last. Roaming resumption arrives as
  // mode 3, and WPA is on because the request asks for Wpa2.
  EXPECT_EQ(library.calls, (std::vector<std::string>{"ConfigResumption 3", "ConfigWpa 1", "Credentials PEAP",
                                                     "Set8021xValues 5,10,5,7", "Authenticate 0"}));
  ASSERT_EQ(library.credentials.size(), 1u);
  const auto& call = library.credentials[0];
  EXPECT_EQ(call.targetType, kAcContextAdapter);
  // The outer identity and the tunnel user travel in separate fields, and the password belongs to
  // the tunnel user.
  EXPECT_EQ(call.identity, "outer");
  EXPECT_EQ(call.user, "alice");
  EXPECT_EQ(call.password, "wonderland");
  EXPECT_EQ(call.serverName, "radius.example");
  EXPECT_EQ(call.innerMethod, 3);
  EXPECT_EQ(call.flagA, 1);
  EXPECT_EQ(call.flagB, 1);
  EXPECT_FALSE(prompt.askedWith.size());
}

// A session serves one authentication after another, so certificates of an earlier TLS start must
// not show up in a later PEAP start that uses none.
TEST_F(SupplicantSessionTest, PeapWithoutCertificatesAfterTlsWithBothPassesNoThumbprint) {
  SelectCard();
  profiles::ConnectRequest tls;
  tls.authenType = profiles::AuthenticationMode::Wpa;
  tls.authenProtocol = profiles::Dot1xMethod::Tls;
  tls.id = "bob";
  tls.useClientCert = 1;
  tls.clientCertLen = 20;
  // The whole buffer is filled, yet only the 20 bytes named by the length are expected at the
  // library.
  tls.clientCertData.fill(0xC1);
  tls.useServerCert = 1;
  tls.serverCertLen = 20;
  tls.serverCertData.fill(0x5E);
  session->Start8021xSession(tls);
  ASSERT_EQ(library.credentials.size(), 1u);
  EXPECT_EQ(library.credentials[0].form, "TLS");
  EXPECT_EQ(library.credentials[0].clientPrint, std::vector<std::uint8_t>(20, 0xC1));
  EXPECT_EQ(library.credentials[0].serverPrint, std::vector<std::uint8_t>(20, 0x5E));
  EXPECT_EQ(library.credentials[0].flagA, 0);
  EXPECT_EQ(library.credentials[0].flagB, 1);

  session->StopAuthentication();
  profiles::ConnectRequest peap = PeapRequest();
  // Stale data behind a cleared flag must not be sent.
  peap.serverCertLen = 20;
  peap.serverCertData.fill(0x77);
  session->Start8021xSession(peap);
  ASSERT_EQ(library.credentials.size(), 2u);
  EXPECT_EQ(library.credentials[1].form, "PEAP");
  // No thumbprint at all is a missing value, which differs from a thumbprint of zero bytes. Both
  // flags are clear in this request, so both values must be missing.
  EXPECT_FALSE(library.credentials[1].clientPrint.has_value());
  EXPECT_FALSE(library.credentials[1].serverPrint.has_value());
}

// The flag decides whether a server thumbprint is passed, and the length only how many bytes it
// has. Flag 1 with length 0 therefore gives a value that is present but empty, while a cleared
// flag gives none.
TEST_F(SupplicantSessionTest, AnyTrustedRootIsAnEmptyServerThumbprintNotNone) {
  SelectCard();
  profiles::ConnectRequest request = PeapRequest();
  request.useServerCert = 1;
  request.serverCertLen = 0;
  request.serverName = "radius.corp";
  session->Start8021xSession(request);
  ASSERT_EQ(library.credentials.size(), 1u);
  ASSERT_TRUE(library.credentials[0].serverPrint.has_value());
  EXPECT_TRUE(library.credentials[0].serverPrint->empty());
  EXPECT_EQ(library.credentials[0].serverName, "radius.corp");
}

TEST_F(SupplicantSessionTest, OverlongThumbprintLengthIsBoundedByTheBuffer) {
  SelectCard();
  profiles::ConnectRequest request = PeapRequest();
  request.useServerCert = 1;
  // The largest 32-bit length stands for a damaged profile. It must be cut to kMaxThumbprintBytes
  // before copying, or the copy would read far past the stored data.
  request.serverCertLen = 0xFFFFFFFFu;
  request.serverCertData.fill(0xAB);
  session->Start8021xSession(request);
  ASSERT_EQ(library.credentials.size(), 1u);
  ASSERT_TRUE(library.credentials[0].serverPrint.has_value());
  EXPECT_EQ(library.credentials[0].serverPrint->size(), kMaxThumbprintBytes);
}

// MD5 has no tunnel, so user and password come from the outer identity and the plain password, and
// the tunnel identity is set only to prove it is not used. No ConfigResumption call is expected,
// and WPA is turned off because the mode is Open.
TEST_F(SupplicantSessionTest, Md5UsesIdentityAndPasswordAndNoResumption) {
  SelectCard();
  profiles::ConnectRequest request;
  request.authenType = profiles::AuthenticationMode::Open;
  request.use8021x = 1;
  request.authenProtocol = profiles::Dot1xMethod::Md5Challenge;
  request.id = "carol";
  request.password = "secret";
  request.tunnelId = "ignored";
  session->Start8021xSession(request);
  EXPECT_EQ(library.calls,
            (std::vector<std::string>{"ConfigWpa 0", "Credentials MD5", "Set8021xValues 5,10,5,7", "Authenticate 0"}));
  EXPECT_EQ(library.credentials[0].user, "carol");
  EXPECT_EQ(library.credentials[0].password, "secret");
}

TEST_F(SupplicantSessionTest, PreSharedKeyFormsReachTheLibrary) {
  SelectCard();
  // Sixty-four hex digits, lower case in the first half and upper case in the second, so both
  // spellings must be accepted as a key.
  const std::string hexKey = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
  struct Case {
    std::string key;
    std::optional<std::string> passphrase;
    std::size_t keyBytes;
  };
  // The length selects the form. Sixty-four hex digits become 32 key bytes with no passphrase,
  // while 12 or 63 characters are passed on unchanged as a passphrase with no key bytes. The
  // 63-character case sits just below the length of a hex key.
  const Case cases[] = {
      {hexKey, std::nullopt, 32},
      {"tessaly-home", std::string("tessaly-home"), 0},
      {std::string(63, 'p'), std::string(63, 'p'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The session is started once per case without a new selection, so the record is emptied to
    // leave exactly one entry to check.
    library.wpaEx.clear();
    profiles::ConnectRequest request;
    request.authenType = profiles::AuthenticationMode::Wpa2Psk;
    request.ssid = driver::SsidFromText("HomeWPA");
    request.wpaPsk = c.key;
    request.preSharedKeyLength = static_cast<std::uint32_t>(c.key.size());
    session->StartPskSession(request);
    ASSERT_EQ(library.wpaEx.size(), 1u);
    EXPECT_EQ(library.wpaEx[0].passphrase, c.passphrase);
    EXPECT_EQ(library.wpaEx[0].ssid, "HomeWPA");
    EXPECT_EQ(library.wpaEx[0].key.size(), c.keyBytes);
  }
  EXPECT_EQ(library.wpaEx.size(), 1u);
  EXPECT_EQ(library.calls.back(), "Authenticate 0");
  // A pre-shared key session ends like an 802.1X one: the timing values are set directly before
  // Authenticate.
  EXPECT_EQ(library.calls[library.calls.size() - 2], "Set8021xValues 5,10,5,7");
}

TEST_F(SupplicantSessionTest, SixtyFourDigitKeyIsDecodedToThirtyTwoBytes) {
  SelectCard();
  profiles::ConnectRequest request;
  request.ssid = driver::SsidFromText("HomeWPA");
  request.wpaPsk = std::string(64, '0');
  // Only the last two digits differ from zero. They form the last of the 32 bytes with the first
  // digit as the high half, so 'f' and '1' give 0xF1 at index 31, which shows up swapped halves or
  // a shifted position.
  request.wpaPsk[62] = 'f';
  request.wpaPsk[63] = '1';
  request.preSharedKeyLength = 64;
  session->StartPskSession(request);
  ASSERT_EQ(library.wpaEx.size(), 1u);
  std::vector<std::uint8_t> expected(32, 0);
  expected[31] = 0xF1;
  EXPECT_EQ(library.wpaEx[0].key, expected);
  EXPECT_FALSE(library.wpaEx[0].passphrase.has_value());
}

TEST_F(SupplicantSessionTest, IdentityRequestSwitchesToLeapFormUntilNextActivation) {
  SelectCard();
  session->Start8021xSession(PeapRequest());
  // The start itself has already sent credentials once, so the record is emptied to count only
  // those sent by the polls.
  library.credentials.clear();

  // Each poll takes one answer from the front: first a request for an identity, then a plain
  // status saying the password was refused.
  library.queryAnswers = {{true, kAcCredentialsIdentity}, {false, AcStatus8021xClientPasswordRejected}};
  PollOutcome first = session->PollSupplicant();
  EXPECT_TRUE(first.credentialsRequest);
  // An identity request changes the method of the running authentication, not just this one
  // answer. Both credentials calls go to the request's context and carry the tunnel user and
  // password.
  EXPECT_EQ(session->method(), EapMethod::kLeap);
  ASSERT_EQ(library.credentials.size(), 2u);
  for (const auto& call : library.credentials) {
    EXPECT_EQ(call.form, "LEAP");
    EXPECT_EQ(call.targetType, kAcContextCredentialsRequest);
    EXPECT_EQ(call.user, "alice");
    EXPECT_EQ(call.password, "wonderland");
  }

  PollOutcome second = session->PollSupplicant();
  EXPECT_EQ(second.statusNumber, AcStatus8021xClientPasswordRejected);
  ASSERT_EQ(library.credentials.size(), 3u);
  // The refusal is answered once, on the adapter this time, and still in LEAP form, because the
  // switch outlasts the poll that caused it.
  EXPECT_EQ(library.credentials[2].form, "LEAP");
  EXPECT_EQ(library.credentials[2].targetType, kAcContextAdapter);

  session->StopAuthentication();
  session->Start8021xSession(PeapRequest());
  // A new start takes its method from the request again, so the switch to LEAP does not carry
  // over.
  EXPECT_EQ(session->method(), EapMethod::kPeap);
  EXPECT_EQ(library.credentials.back().form, "PEAP");
}

TEST_F(SupplicantSessionTest, PollAnswersByKindAndStatus) {
  SelectCard();
  session->Start8021xSession(PeapRequest());
  struct Case {
    FakeSupplicantLibrary::QueryAnswer answer;
    std::size_t credentialCalls;
    std::int32_t targetType;
  };
  // What the poll answers depends on the kind of answer. PEAP and LEAP requests get two
  // credentials calls and a TLS request one, all on the request's context. A refused identity or
  // password gets one call on the adapter. Success and the number 45 get none, so their target
  // type of 0 is never compared.
  const Case cases[] = {
      {{true, kAcCredentialsPeap}, 2, kAcContextCredentialsRequest},
      {{true, kAcCredentialsLeap}, 2, kAcContextCredentialsRequest},
      {{true, kAcCredentialsTls}, 1, kAcContextCredentialsRequest},
      {{false, AcStatus8021xClientIdentityRejected}, 1, kAcContextAdapter},
      {{false, AcStatus8021xClientPasswordRejected}, 1, kAcContextAdapter},
      {{false, AcStatusSuccess}, 0, 0},
      {{false, 45}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.number);
    library.credentials.clear();
    library.queryAnswers = {c.answer};
    session->PollSupplicant();
    EXPECT_EQ(library.credentials.size(), c.credentialCalls);
    for (const auto& call : library.credentials) {
      // The form follows the method the session was started with, so even a LEAP or TLS request is
      // answered in PEAP form here.
      EXPECT_EQ(call.form, "PEAP");
      EXPECT_EQ(call.targetType, c.targetType);
    }
    // The context that came with a request is released within the same poll, whether it took one
    // credentials call or two.
    EXPECT_EQ(library.LiveOfType(kAcContextCredentialsRequest), 0u);
  }
}

// What a poll's answer says of the authentication, for the command line, the
// tray and the Site Survey page alike; the session keeps the latest word on
// its latest authentication.
TEST_F(SupplicantSessionTest, EachPollSaysWhatItsAnswerMeansForTheAuthentication) {
  SelectCard();
  profiles::ConnectRequest tls = PeapRequest();
  // Only the outer method differs from the PEAP request, so the same status number can be compared
  // under both: a refused password becomes a refused certificate when the method is TLS.
  tls.authenProtocol = profiles::Dot1xMethod::Tls;
  struct Case {
    const char* name;
    profiles::ConnectRequest request;
    FakeSupplicantLibrary::QueryAnswer answer;
    AuthenticationVerdict verdict;
  };
  // A verdict comes from a plain status and the method in use. The last case carries the
  // refused-password status inside a request, and its verdict must still be none.
  const Case cases[] = {
      {"accepted", PeapRequest(), {false, AcStatusSuccess}, AuthenticationVerdict::kAccepted},
      {"identity refused",
       PeapRequest(),
       {false, AcStatus8021xClientIdentityRejected},
       AuthenticationVerdict::kIdentityRejected},
      {"password refused",
       PeapRequest(),
       {false, AcStatus8021xClientPasswordRejected},
       AuthenticationVerdict::kPasswordRejected},
      {"TLS sends no password: the certificate",
       tls,
       {false, AcStatus8021xClientPasswordRejected},
       AuthenticationVerdict::kCertificateRejected},
      {"credentials too long",
       PeapRequest(),
       {false, kAcStatusCredentialsTooLong},
       AuthenticationVerdict::kCredentialsTooLong},
      {"method not carried",
       PeapRequest(),
       {false, kAcStatusMethodNotCarried},
       AuthenticationVerdict::kMethodNotCarried},
      {"client certificate missing",
       tls,
       {false, kAcStatusClientCertificateMissing},
       AuthenticationVerdict::kClientCertificateMissing},
      {"a number that ends nothing", PeapRequest(), {false, 45}, AuthenticationVerdict::kNone},
      {"a request is answered, not judged",
       PeapRequest(),
       {true, kAcCredentialsPeap, AcStatus8021xClientPasswordRejected},
       AuthenticationVerdict::kNone},
  };
  // The count is read first and then raised by one for each start, so the test relies on the step
  // between authentications and not on where the numbering begins.
  std::uint64_t started = session->LastReport().authentication;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session->Start8021xSession(c.request);
    ++started;
    EXPECT_EQ(session->LastReport().authentication, started);
    // The verdict of the previous case must be gone as soon as a new authentication starts, or a
    // refusal would be taken for an answer to the new attempt.
    EXPECT_EQ(session->LastReport().verdict, AuthenticationVerdict::kNone) << "a new authentication has no word yet";
    library.queryAnswers = {c.answer};
    EXPECT_EQ(session->PollSupplicant().verdict, c.verdict);
    EXPECT_EQ(session->LastReport().verdict, c.verdict);
    // A poll with nothing to say keeps the word of the one before.
    library.queryAnswers = {{false, 45}};
    // The poll's own result describes this answer alone, while the last report holds the verdict
    // until the next start. A reader who looks only now and then thus still sees the refusal.
    EXPECT_EQ(session->PollSupplicant().verdict, AuthenticationVerdict::kNone);
    EXPECT_EQ(session->LastReport().verdict, c.verdict);
  }
  // A refused certificate counts as refused credentials, but a method that is not carried does
  // not, as it says nothing about what the user supplied.
  EXPECT_TRUE(IsCredentialRejection(AuthenticationVerdict::kCertificateRejected));
  EXPECT_FALSE(IsCredentialRejection(AuthenticationVerdict::kMethodNotCarried));
}

TEST_F(SupplicantSessionTest, RejectionCarriedByARequestIsAnsweredOnTheAdapterToo) {
  SelectCard();
  session->Start8021xSession(PeapRequest());
  struct Case {
    bool failCredentials;
    std::vector<std::int32_t> targetTypes;  // of the credentials calls, in order
  };
  // When all goes well, the request gets its two calls and the refusal it carries then gets a
  // third on the adapter. When credentials fail, the two calls on the request are still made and
  // recorded, but the one on the adapter is left out.
  const Case cases[] = {
      {false, {kAcContextCredentialsRequest, kAcContextCredentialsRequest, kAcContextAdapter}},
      // A request that could not be answered ends the poll.
      {true, {kAcContextCredentialsRequest, kAcContextCredentialsRequest}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failCredentials);
    library.credentials.clear();
    library.failCredentials = c.failCredentials;
    library.queryAnswers = {{true, kAcCredentialsPeap, AcStatus8021xClientPasswordRejected}};
    session->PollSupplicant();
    std::vector<std::int32_t> targetTypes;
    for (const auto& call : library.credentials) targetTypes.push_back(call.targetType);
    EXPECT_EQ(targetTypes, c.targetTypes);
  }
}

// The early way out of a poll must release the request's context as well, or each failed answer
// would leave one more alive.
TEST_F(SupplicantSessionTest, FailedCredentialsOnARequestStillReleaseIt) {
  SelectCard();
  session->Start8021xSession(PeapRequest());
  library.failCredentials = true;
  library.queryAnswers = {{true, kAcCredentialsPeapTokenPassword}};
  session->PollSupplicant();
  EXPECT_EQ(library.LiveOfType(kAcContextCredentialsRequest), 0u);
}

TEST_F(SupplicantSessionTest, PskSessionHasNoCredentialsToAnswerWith) {
  SelectCard();
  profiles::ConnectRequest request;
  request.ssid = driver::SsidFromText("HomeWPA");
  request.wpaPsk = "tessaly-home";
  // Matches the 12 characters of the passphrase; the length is kept beside the text and has to be
  // set with it.
  request.preSharedKeyLength = 12;
  session->StartPskSession(request);
  library.queryAnswers = {{true, kAcCredentialsUnspecified}};
  session->PollSupplicant();
  EXPECT_TRUE(library.credentials.empty());
  // A pre-shared key start leaves no 802.1X method to build credentials from, so a direct call
  // must report failure, just as the poll above sends nothing.
  EXPECT_FALSE(session->ConfigureCredentials(1));
}

// In soft token mode the prompt's answer replaces both the user and the password of the request.
// It holds for one activation only, so each start asks again.
TEST_F(SupplicantSessionTest, SoftTokenPeapAsksTheOneTimePasswordAtEveryActivation) {
  SelectCard();
  profiles::ConnectRequest request = PeapRequest();
  request.tunnelProtocol = profiles::TunnelMethod::GenericTokenCard;
  request.passwordMode = profiles::PasswordMode::SoftToken;
  request.tunnelPassword = "";

  session->Start8021xSession(request);
  ASSERT_EQ(prompt.askedWith, (std::vector<std::string>{"alice"}));
  EXPECT_EQ(library.credentials.back().user, "token-user");
  EXPECT_EQ(library.credentials.back().password, "123456");

  // The new answer differs from the first, so a password kept from the earlier activation would be
  // noticed.
  prompt.answer = {"alice", "654321"};
  session->StopAuthentication();
  session->Start8021xSession(request);
  // Asked again, starting from the profile's identity, not the last answer.
  EXPECT_EQ(prompt.askedWith, (std::vector<std::string>{"alice", "alice"}));
  EXPECT_EQ(library.credentials.back().password, "654321");

  request.passwordMode = profiles::PasswordMode::StaticPassword;  // no prompt
  request.tunnelPassword = "static";
  session->Start8021xSession(request);
  // The count stays at 2 because a static password is taken from the request without asking.
  EXPECT_EQ(prompt.askedWith.size(), 2u);
  EXPECT_EQ(library.credentials.back().password, "static");
}

TEST_F(SupplicantSessionTest, LongTextsAreCutToTheSessionBuffers) {
  SelectCard();
  profiles::ConnectRequest request = PeapRequest();
  // Three hundred letters go in and exactly kSessionTextCapacity are expected at the library, so
  // an overlong identity is shortened and the start still goes ahead.
  request.tunnelId = std::string(300, 'u');
  session->Start8021xSession(request);
  EXPECT_EQ(library.credentials.back().user.size(), kSessionTextCapacity);
}

TEST_F(SupplicantSessionTest, WithoutAdapterNothingReachesTheLibrary) {
  // The global context does open here, so the later calls are held back by the missing adapter
  // alone. The log is emptied after the selection attempt, which makes calls of its own.
  library.adapters = {};
  session->OpenGlobal();
  session->SelectAdapter();
  library.calls.clear();
  session->StopAuthentication();
  session->Set8021xValues();
  session->Start8021xSession(PeapRequest());
  profiles::ConnectRequest psk;
  psk.wpaPsk = "tessaly-home";
  psk.preSharedKeyLength = 12;
  session->StartPskSession(psk);
  // The poll reports that it asked nothing, which lets a caller tell this apart from an answer
  // without meaning.
  EXPECT_FALSE(session->PollSupplicant().queried);
  EXPECT_TRUE(library.calls.empty());
}

// Opening again must first release the context already held. Otherwise its only reference would be
// overwritten and two would be alive.
TEST_F(SupplicantSessionTest, SecondOpenDoesNotLeakTheFirstGlobalContext) {
  session->OpenGlobal();
  session->OpenGlobal();
  EXPECT_EQ(library.LiveOfType(kAcContextGlobal), 1u);
}

// A driver that answers every query with the card's address, cut to `answered` bytes.
class AddressDriver final : public platform::DeviceTransport, public platform::DeviceConnection {
 public:
  // May be changed while a connection is open, because the connection passes each request on to
  // this object and the value is read anew every time.
  std::uint32_t answered = kMacAddressSize;
  std::unique_ptr<platform::DeviceConnection> Open(const std::string&) override {
    // The caller owns and destroys what it gets, so it receives a small forwarding object while
    // the driver itself stays on the test's stack. The path is ignored.
    return std::unique_ptr<platform::DeviceConnection>(new Forward(*this));
  }
  bool Request(std::uint32_t, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
    // The copy is limited by the payload as well as by the chosen count, so it cannot write past
    // the caller's buffer. The count reported back is the chosen one, even when fewer bytes
    // fitted.
    std::copy_n(kCardMac.begin(), std::min<std::size_t>(answered, payload.size()), payload.begin());
    bytesReturned = answered;
    return true;
  }

 private:
  struct Forward final : platform::DeviceConnection {
    explicit Forward(AddressDriver& driver) : driver(driver) {}
    bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& returned) override {
      return driver.Request(oid, payload, returned);
    }
    // A reference, so the driver must outlive each connection it hands out.
    AddressDriver& driver;
  };
};

TEST(OidChannelCardAddressTest, OnlyAWholeAddressIsTheCards) {
  AddressDriver driver;
  platform::ManualClock clock;
  driver::OidChannel channel(driver, clock);
  channel.SetDevicePath("/run/card.sock");
  OidChannelCardAddress source(channel);
  // Starts as zeros, so the comparison below holds only if the address was really written.
  MacAddress mac{};
  EXPECT_TRUE(source.ReadCardAddress(mac));
  EXPECT_EQ(mac, kCardMac);
  // The request itself still succeeds but returns 3 bytes of the address. The source must judge by
  // the count, as half an address could be matched against the wrong adapter.
  driver.answered = 3;
  EXPECT_FALSE(source.ReadCardAddress(mac));
}

// The values 0, 1 and 4 each map to the next higher mode, while 5 is past the range and falls back
// to mode 1. The largest 32-bit value needs that range check too: simply adding one would wrap it
// round to 0.
TEST_F(SupplicantSessionTest, ResumptionModesMapWithUnknownAsDisabled) {
  EXPECT_EQ(ResumptionMode(profiles::SessionResumption{0}), 1);
  EXPECT_EQ(ResumptionMode(profiles::SessionResumption{1}), 2);
  EXPECT_EQ(ResumptionMode(profiles::SessionResumption{4}), 5);
  EXPECT_EQ(ResumptionMode(profiles::SessionResumption{5}), 1);
  EXPECT_EQ(ResumptionMode(profiles::SessionResumption{0xFFFFFFFFu}), 1);
}

}  // namespace
}  // namespace tessaly::dot1x
