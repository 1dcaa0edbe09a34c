/*
 * Keeps a whole supplicant library in memory: a test sets the adapters and scripted answers
 * beforehand and reads the recorded calls and counters afterwards. Contexts are numbered entries
 * in live_. New adds them, ContextRelease erases them, and operations that take a handle look it
 * up there, so a released or unknown handle gives kNoContext, 0 or false. Adapters are reached
 * through a global context, then an iterator made from it, then one context per step.
 * Configuration and authentication calls answer with a success status for any live target, while
 * AdapterQuery plays back queryAnswers.
 */
#pragma once
// A supplicant library that records every call and keeps count of the
// contexts it handed out, so tests can see that each one is released once.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dot1x/supplicant_library.h"

namespace tessaly::testing {

class FakeSupplicantLibrary final : public dot1x::SupplicantLibrary {
 public:
  struct Adapter {
    dot1x::MacAddress mac{};
    std::int32_t macStatus = dot1x::AcStatusSuccess;
    int visibleFromOpen = 1;  // the global open (1st, 2nd, ...) from which it is listed
  };
  // One answer of AdapterQuery: a credentials request of a kind, or a status.
  struct QueryAnswer {
    // Decides how number is read: true makes it the credentials kind of a request context, false
    // the number of a plain status.
    bool request = false;
    std::int32_t number = 0;
    std::int32_t requestStatus = 0;  // the status number a request carries
  };
  // One credentials call as the library received it.
  struct CredentialsCall {
    std::string form;  // LEAP, MD5, PEAP, TTLS, TLS
    dot1x::AcContext target = dot1x::kNoContext;
    // Looked up when the call arrives, because the target may be released before the test examines
    // the record.
    std::int32_t targetType = 0;
    std::string identity, user, password, serverName;
    // nullopt means the caller passed a null pointer; an empty vector means a thumbprint without
    // bytes.
    std::optional<std::vector<std::uint8_t>> serverPrint, clientPrint;
    // Fields a form does not have keep their defaults: LEAP and MD5 fill only user and password,
    // and TLS leaves innerMethod at 0.
    std::int32_t innerMethod = 0, flagA = 0, flagB = 0;
  };
  struct WpaExCall {
    // nullopt when no passphrase was passed, which stays distinct from an empty one.
    std::optional<std::string> passphrase;
    std::string ssid;
    std::vector<std::uint8_t> key;
  };

  // Adapter contexts store an index into this list, so removing or reordering entries while
  // contexts are live would make them name another adapter.
  std::vector<Adapter> adapters;
  // Used up from the front, one per AdapterQuery on a live adapter; once empty, the query returns
  // kNoContext.
  std::deque<QueryAnswer> queryAnswers;
  // Makes credentials calls return kNoContext, though they are still recorded first.
  bool failCredentials = false;
  std::int32_t globalType = dot1x::kAcContextGlobal;

  // Type and status lookups, releases, iterator steps, MAC reads and AdapterQuery leave no entry,
  // so polling does not disturb an expected sequence.
  std::vector<std::string> calls;  // operation names in order, with small arguments
  std::vector<CredentialsCall> credentials;
  std::vector<WpaExCall> wpaEx;
  std::vector<std::int32_t> resumptionModes;
  std::vector<std::int32_t> wpaFlags;
  int globalOpens = 0;
  // Counts releases of ids that are not live, such as a second release of the same context.
  int badReleases = 0;

  // Status and iterator contexts count too, so zero means the caller released everything it was
  // given.
  std::size_t LiveContexts() const { return live_.size(); }
  std::size_t LiveOfType(std::int32_t type) const {
    std::size_t n = 0;
    for (const auto& [id, context] : live_) n += context.type == type ? 1 : 0;
    return n;
  }
  // Adapter contexts that were released, by adapter index.
  std::vector<int> releasedAdapters;

  dot1x::AcContext GlobalOpenContext(std::string_view modelName) override {
    calls.push_back("GlobalOpen " + std::string(modelName));
    // Raised before New, so the first context carries number 1, the base that visibleFromOpen
    // counts from.
    ++globalOpens;
    return New({globalType, globalOpens});
  }
  std::int32_t ContextType(dot1x::AcContext context) override {
    auto it = live_.find(context);
    return it == live_.end() ? 0 : it->second.type;
  }
  bool ContextRelease(dot1x::AcContext context) override {
    auto it = live_.find(context);
    if (it == live_.end()) {
      ++badReleases;
      return false;
    }
    // Noted before the erase, which invalidates the iterator. A copied handle carries the same
    // index, so releasing both the copy and the original lists the adapter twice.
    if (it->second.type == dot1x::kAcContextAdapter) releasedAdapters.push_back(it->second.value);
    live_.erase(it);
    return true;
  }
  dot1x::AcContext IterateAdapters(dot1x::AcContext global) override {
    calls.push_back("IterateAdapters");
    auto it = live_.find(global);
    if (it == live_.end()) return dot1x::kNoContext;
    Context iterator{dot1x::kAcContextAdapterIterator, 0};
    // The iterator keeps the number of the open it came from, so later opens do not change what it
    // lists.
    iterator.openNumber = it->second.value;
    return New(iterator);
  }
  dot1x::AcContext IterateAdaptersNext(dot1x::AcContext iterator) override {
    auto it = live_.find(iterator);
    if (it == live_.end()) return dot1x::kNoContext;
    // A reference, so the position advances in the stored entry and the next call continues from
    // there.
    Context& state = it->second;
    while (state.value < static_cast<int>(adapters.size())) {
      const int index = state.value++;
      // With visibleFromOpen 2, an iterator from open 1 skips the adapter (2 <= 1 is false), and
      // one from open 2 returns it.
      if (adapters[index].visibleFromOpen <= state.openNumber) return New({dot1x::kAcContextAdapter, index});
    }
    return dot1x::kNoContext;
  }
  dot1x::AcContext AdapterGetMacAddress(dot1x::AcContext adapter, dot1x::MacAddress& mac) override {
    auto it = live_.find(adapter);
    if (it == live_.end()) return dot1x::kNoContext;
    const Adapter& a = adapters[it->second.value];
    // The caller's mac is left untouched on failure; a status context comes back either way and
    // has to be released.
    if (a.macStatus == dot1x::AcStatusSuccess) mac = a.mac;
    return Status(a.macStatus);
  }
  std::int32_t StatusNumber(dot1x::AcContext context) override {
    auto it = live_.find(context);
    return it == live_.end() ? 0 : it->second.status;
  }
  dot1x::AcContext ContextCopyHandle(dot1x::AcContext adapter) override {
    auto it = live_.find(adapter);
    if (it == live_.end()) return dot1x::kNoContext;
    calls.push_back("CopyHandle " + std::to_string(it->second.value));
    // The copy gets its own id with the same contents, so copy and original are released
    // separately.
    return New(it->second);
  }
  dot1x::AcContext AdapterSet8021xValues(dot1x::AcContext adapter, std::int32_t a, std::int32_t b, std::int32_t c,
                                         std::int32_t d) override {
    // Logged before the target is looked up, as in the other configuration calls: a call on a dead
    // handle still appears in calls but returns kNoContext.
    calls.push_back("Set8021xValues " + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
                    std::to_string(d));
    return StatusFor(adapter);
  }
  dot1x::AcContext ContextConfigWpa(dot1x::AcContext adapter, std::int32_t enable) override {
    calls.push_back("ConfigWpa " + std::to_string(enable));
    wpaFlags.push_back(enable);
    return StatusFor(adapter);
  }
  dot1x::AcContext ContextConfigWpaEx(dot1x::AcContext adapter, std::int32_t enable,
                                      std::optional<std::string_view> passphrase, std::string_view ssid,
                                      std::span<const std::uint8_t> key) override {
    calls.push_back("ConfigWpaEx " + std::to_string(enable));
    WpaExCall call;
    // The views point into the caller's memory, so text and key are copied to outlive the call.
    if (passphrase) call.passphrase = std::string(*passphrase);
    call.ssid = std::string(ssid);
    call.key.assign(key.begin(), key.end());
    wpaEx.push_back(call);
    return StatusFor(adapter);
  }
  dot1x::AcContext ContextConfigResumption(dot1x::AcContext adapter, std::int32_t mode) override {
    calls.push_back("ConfigResumption " + std::to_string(mode));
    resumptionModes.push_back(mode);
    return StatusFor(adapter);
  }
  dot1x::AcContext ContextConfigLeapCredentials(dot1x::AcContext context, std::string_view user,
                                                std::string_view password) override {
    return Record(Simple("LEAP", context, user, password));
  }
  dot1x::AcContext ContextConfigMd5Credentials(dot1x::AcContext context, std::string_view user,
                                               std::string_view password) override {
    return Record(Simple("MD5", context, user, password));
  }
  dot1x::AcContext ContextConfigPeapCredentials(dot1x::AcContext context,
                                                const dot1x::AcTunnelCredentials& c) override {
    return Record(Tunnel("PEAP", context, c));
  }
  dot1x::AcContext ContextConfigTtlsCredentials(dot1x::AcContext context,
                                                const dot1x::AcTunnelCredentials& c) override {
    return Record(Tunnel("TTLS", context, c));
  }
  dot1x::AcContext ContextConfigTlsCredentials(dot1x::AcContext context, const dot1x::AcTlsCredentials& c) override {
    CredentialsCall call = Simple("TLS", context, "", "");
    call.identity = std::string(c.identity);
    call.serverName = std::string(c.serverName);
    call.serverPrint = Print(c.serverThumbprint);
    call.clientPrint = Print(c.clientThumbprint);
    call.flagA = c.flagA;
    call.flagB = c.flagB;
    return Record(call);
  }
  dot1x::AcContext AdapterAuthenticate(dot1x::AcContext adapter, std::int32_t flags) override {
    calls.push_back("Authenticate " + std::to_string(flags));
    return StatusFor(adapter);
  }
  dot1x::AcContext AdapterAuthenticateStop(dot1x::AcContext adapter) override {
    calls.push_back("AuthenticateStop");
    return StatusFor(adapter);
  }
  dot1x::AcContext AdapterQuery(dot1x::AcContext adapter, std::int32_t) override {
    // Neither a dead adapter nor an empty script consumes an answer.
    if (live_.count(adapter) == 0 || queryAnswers.empty()) return dot1x::kNoContext;
    QueryAnswer answer = queryAnswers.front();
    queryAnswers.pop_front();
    if (answer.request) {
      Context request{dot1x::kAcContextCredentialsRequest, 0};
      request.kind = answer.number;
      request.status = answer.requestStatus;
      return New(request);
    }
    return Status(answer.number);
  }
  std::int32_t CredentialsNumber(dot1x::AcContext request) override {
    auto it = live_.find(request);
    return it == live_.end() ? 0 : it->second.kind;
  }

 private:
  // One shape serves every kind of context; fields that a kind does not use stay 0, which is also
  // what StatusNumber and CredentialsNumber then report.
  struct Context {
    std::int32_t type = 0;
    int value = 0;  // adapter index, iterator position or open number
    int openNumber = 0;
    std::int32_t status = 0;
    std::int32_t kind = 0;
  };

  dot1x::AcContext New(Context context) {
    // Ids only count upwards and are not reused, so a stale handle cannot reach a newer context.
    const dot1x::AcContext id = nextId_++;
    live_[id] = context;
    return id;
  }
  dot1x::AcContext Status(std::int32_t number) {
    // Status contexts have type 100 here, so LiveOfType(100) counts those not yet released.
    Context status{100, 0};
    status.status = number;
    return New(status);
  }
  dot1x::AcContext StatusFor(dot1x::AcContext target) {
    return live_.count(target) ? Status(dot1x::AcStatusSuccess) : dot1x::kNoContext;
  }
  static std::optional<std::vector<std::uint8_t>> Print(const dot1x::AcThumbprint* print) {
    if (print == nullptr) return std::nullopt;
    auto bytes = print->view();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  CredentialsCall Simple(const char* form, dot1x::AcContext context, std::string_view user, std::string_view password) {
    CredentialsCall call;
    call.form = form;
    call.target = context;
    call.targetType = ContextType(context);
    call.user = std::string(user);
    call.password = std::string(password);
    return call;
  }
  CredentialsCall Tunnel(const char* form, dot1x::AcContext context, const dot1x::AcTunnelCredentials& c) {
    CredentialsCall call = Simple(form, context, c.tunnelUser, c.tunnelPassword);
    call.identity = std::string(c.identity);
    call.serverName = std::string(c.serverName);
    call.serverPrint = Print(c.serverThumbprint);
    call.clientPrint = Print(c.clientThumbprint);
    call.innerMethod = c.innerMethod;
    call.flagA = c.flagA;
    call.flagB = c.flagB;
    return call;
  }
  dot1x::AcContext Record(const CredentialsCall& call) {
    calls.push_back("Credentials " + call.form);
    credentials.push_back(call);
    // Checked after recording, so a test of the failure path can still see what was sent.
    if (failCredentials) return dot1x::kNoContext;
    return StatusFor(call.target);
  }

  std::map<dot1x::AcContext, Context> live_;
  dot1x::AcContext nextId_ = 1;
};

}  // namespace tessaly::testing
