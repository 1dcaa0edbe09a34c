#pragma once
// A system library loaded with dlopen on first use, its calls bound to typed
// pointers: the one way the programs load a library they do not link.
#include <dlfcn.h>

#include <string>

namespace tessaly::platform {

// Binds calls of one loaded library by name, remembering the first it lacks
// (the rest are then left unbound).
class SymbolBinder {
 public:
  explicit SymbolBinder(void* library) : library_(library) {}

  template <typename Call>
  void operator()(const char* name, Call& slot) {
    if (missing_ != nullptr) return;
    slot = reinterpret_cast<Call>(::dlsym(library_, name));
    if (slot == nullptr) missing_ = name;
  }
  // The first call the library lacks; null when it had them all.
  const char* Missing() const { return missing_; }

 private:
  void* library_;
  const char* missing_ = nullptr;
};

// Loads `libraryName` for the life of the process and binds its calls with
// `bindAll(SymbolBinder&)`. Empty when every call was bound; otherwise why
// not, and the library is let go again.
template <typename BindAll>
std::string LoadLibraryCalls(const char* libraryName, BindAll&& bindAll) {
  void* library = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    return std::string(libraryName) + " cannot be loaded (" + (why ? why : "no reason given") + ")";
  }
  SymbolBinder bind(library);
  bindAll(bind);
  if (const char* missing = bind.Missing(); missing != nullptr) {
    ::dlclose(library);
    return std::string(libraryName) + " has no " + missing;
  }
  return {};
}

}  // namespace tessaly::platform
