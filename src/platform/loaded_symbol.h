#pragma once
// Binding a function of a library loaded with dlopen to a typed pointer.
#include <dlfcn.h>

namespace tessaly::platform {

// False when the library has no such symbol (then `slot` is null).
template <typename Call>
bool BindSymbol(void* library, const char* name, Call& slot) {
  slot = reinterpret_cast<Call>(::dlsym(library, name));
  return slot != nullptr;
}

}  // namespace tessaly::platform
