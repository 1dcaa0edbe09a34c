// cardsetup-run: calls one entry point of libcardsetup.so the way an
// installation would, answering property reads, product states and questions
// from its command line and printing every message and trace line it gets,
// one per line, in order.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "installer/cardsetup_api.h"

namespace {

// Names are compared exactly, case included, and the accepted one is later looked up in the
// library as a symbol, so each string must equal an exported function's name.
constexpr const char* kEntryPoints[] = {"WLAN_Install",   "WLAN_ReInstall",         "WLAN_InitUninstall",
                                        "WLAN_Uninstall", "WLAN_UnInstallPrevious", "WLAN_Additional"};
// main stores these for --product and QueryProductState hands them back unchanged. kStateUnknown
// serves both a product given as absent and one never named.
constexpr int32_t kStateInstalled = 5;
constexpr int32_t kStateOtherUser = 2;
constexpr int32_t kStateUnknown = -1;

void Usage(std::FILE* out) {
  std::fputs(
      "usage: cardsetup-run ENTRY [--property NAME=VALUE]... [--os 98|me|2000|xp|2003]\n"
      "                     [--product CODE=installed|other-user|absent]... [--answer yes|no]\n"
      "                     [--library PATH]\n"
      "Calls ENTRY (WLAN_Install, WLAN_ReInstall, WLAN_InitUninstall, WLAN_Uninstall,\n"
      "WLAN_UnInstallPrevious or WLAN_Additional) of libcardsetup.so and prints each installer\n"
      "message, question and trace line it receives. State lives under $TESSALY_ROOT.\n",
      out);
}

// Passed to the library as the host's opaque context and returned to each callback, so it must
// outlive the entry point call. Callbacks change it as they run, and later reads see the effect.
struct Runner {
  std::map<std::string, std::string> properties;
  std::map<std::string, int32_t> products;
  bool answerYes = false;
};

Runner& Of(void* context) {
  return *static_cast<Runner*>(context);
}

// On entry *size is the buffer's capacity with room for the terminator; on return it is the
// value's length without it. For "abc" and a capacity of 3, 4 > 3 gives CARDSETUP_ERROR_MORE_DATA
// with *size set to 3, so the retry needs a capacity of 4.
int32_t GetProperty(void* context, const char* name, char* buffer, uint32_t* size) {
  const auto found = Of(context).properties.find(name);
  const std::string value = found == Of(context).properties.end() ? std::string() : found->second;
  if (value.size() + 1 > *size) {
    *size = static_cast<uint32_t>(value.size());
    return CARDSETUP_ERROR_MORE_DATA;
  }
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  *size = static_cast<uint32_t>(value.size());
  return 0;
}

// Storing the value lets a later GetProperty in the same run see what the library set, replacing
// any value from the command line.
int32_t SetProperty(void* context, const char* name, const char* value) {
  Of(context).properties[name] = value;
  std::printf("SETPROPERTY %s=%s\n", name, value);
  return 0;
}

// The whole type is compared, so a known kind with extra flag bits set prints as MESSAGE.
const char* MessageName(int32_t type) {
  switch (type) {
    case 0x08000000:
      return "ACTIONSTART";
    case 0x0A000000:
      return "PROGRESS";
    case 0x0B000000:
      return "COMMONDATA";
    default:
      return "MESSAGE";
  }
}

int32_t ProcessMessage(void*, int32_t type, const CardsetupField* fields, uint32_t count) {
  std::string line = MessageName(type);
  for (uint32_t i = 0; i < count; ++i) {
    if (fields[i].kind == CARDSETUP_FIELD_NUMBER) {
      line += " " + std::to_string(fields[i].number);
    } else {
      // An empty field still prints as a pair of quotes, which keeps the later fields in their
      // positions. A progress message with the numbers 2 and 25 and an empty field becomes:
      // PROGRESS 2 25 "".
      line += std::string(" \"") + (fields[i].kind == CARDSETUP_FIELD_TEXT ? fields[i].text : "") + "\"";
    }
  }
  std::printf("%s\n", line.c_str());
  return 0;
}

int32_t QueryProductState(void* context, const char* code) {
  const auto found = Of(context).products.find(code);
  return found == Of(context).products.end() ? kStateUnknown : found->second;
}

// Succeeds whatever level and state are asked for. Erasing the code makes the next
// QueryProductState for it answer kStateUnknown, as after a real removal.
uint32_t ConfigureProduct(void* context, const char* code, int32_t level, int32_t state) {
  std::printf("CONFIGUREPRODUCT %s %d %d\n", code, level, state);
  Of(context).products.erase(code);
  return 0;
}

// Only a type of exactly CARDSETUP_MB_YESNO takes the --answer setting, which is no unless given;
// other types are answered with OK. CARDSETUP_ID_NOBODY is never returned.
int32_t MessageBox(void* context, const char* text, const char* caption, uint32_t type) {
  const bool yesNo = type == CARDSETUP_MB_YESNO;
  const bool yes = Of(context).answerYes;
  std::printf("MESSAGEBOX \"%s\" \"%s\" %s\n", caption, text, yesNo ? (yes ? "yes" : "no") : "ok");
  return yesNo ? (yes ? CARDSETUP_ID_YES : CARDSETUP_ID_NO) : CARDSETUP_ID_OK;
}

void DebugOutput(void*, const char* line) {
  std::printf("TRACE %s\n", line);
}

// Prefers the library next to this executable. The bare name returned otherwise has no slash, so
// dlopen looks for it along its own search path.
std::string DefaultLibrary() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto beside = self.parent_path() / "libcardsetup.so";
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
  return "libcardsetup.so";
}

// Splits at the first equals sign, so A=b=c gives the value b=c and A= gives an empty value. An
// empty name is refused, and on false both outputs are left untouched.
bool SplitPair(std::string_view text, std::string& name, std::string& value) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  name = text.substr(0, eq);
  value = text.substr(eq + 1);
  return true;
}

}  // namespace

// Exits with 2 for a bad command line and 1 when the library or its symbol cannot be loaded. Once
// the entry point has returned the exit code is 0, and its own result appears only in the RESULT
// line.
int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const std::string_view entry = argv[1];
  if (entry == "--help" || entry == "-h") {
    Usage(stdout);
    return 0;
  }
  bool known = false;
  for (const char* name : kEntryPoints) known = known || entry == name;
  if (!known) {
    std::fprintf(stderr, "cardsetup-run: unknown entry point '%s'\n", argv[1]);
    Usage(stderr);
    return 2;
  }
  Runner runner;
  std::string library = DefaultLibrary();
  for (int i = 2; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      Usage(stdout);
      return 0;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "cardsetup-run: %s needs a value\n", argv[i]);
      return 2;
    }
    // Each option other than help takes exactly one value, consumed here; the error message below
    // relies on this when it prints argv[i - 1] and argv[i] as the pair.
    const std::string_view value = argv[++i];
    std::string name, setting;
    // A malformed value fails its own condition and falls through the chain to the bad option
    // error. Repeating a name overwrites the earlier setting.
    if (option == "--property" && SplitPair(value, name, setting)) {
      runner.properties[name] = setting;
    } else if (option == "--product" && SplitPair(value, name, setting) &&
               (setting == "installed" || setting == "other-user" || setting == "absent")) {
      runner.products[name] = setting == "installed"    ? kStateInstalled
                              : setting == "other-user" ? kStateOtherUser
                                                        : kStateUnknown;
    } else if (option == "--os" &&
               (value == "98" || value == "me" || value == "2000" || value == "xp" || value == "2003")) {
      ::setenv("TESSALY_OS_VERSION", std::string(value).c_str(), 1);
    } else if (option == "--answer" && (value == "yes" || value == "no")) {
      runner.answerYes = value == "yes";
    } else if (option == "--library") {
      library = value;
    } else {
      std::fprintf(stderr, "cardsetup-run: bad option %s %s\n", argv[i - 1], argv[i]);
      return 2;
    }
  }
  // Output to a pipe or file would otherwise be held in blocks; flushing at each line keeps the
  // finished lines if the library crashes. It has to come before the first output of the run.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // RTLD_NOW resolves the library's functions here, so a missing one is reported as a load failure
  // and not in the middle of the entry point.
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "cardsetup-run: cannot load %s: %s\n", library.c_str(), ::dlerror());
    return 1;
  }
  const auto call = reinterpret_cast<CardsetupEntryPoint>(::dlsym(handle, std::string(entry).c_str()));
  if (!call) {
    std::fprintf(stderr, "cardsetup-run: %s has no %s\n", library.c_str(), argv[1]);
    ::dlclose(handle);
    return 1;
  }
  // The initializers are positional and must follow the field order of CardsetupHost.
  CardsetupHost host{CARDSETUP_HOST_VERSION, &runner,          GetProperty, SetProperty, ProcessMessage,
                     QueryProductState,      ConfigureProduct, MessageBox,  DebugOutput};
  // The handle is the host's address held in an integer. Both host and runner are locals of main,
  // so they stay valid for the whole call.
  const unsigned int result = call(reinterpret_cast<CardsetupHandle>(&host));
  std::printf("RESULT %u\n", result);
  std::fflush(stdout);
  ::dlclose(handle);
  return 0;
}
