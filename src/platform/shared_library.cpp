/*
 * Wraps dlopen and dlsym, keeping the loader's message from a failed call for the caller.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace kvel::platform {

namespace {
std::string loader_error(const std::string& fallback) {
  const char* why = dlerror();
  return why ? why : fallback;
}
}  // namespace

SharedLibrary::SharedLibrary(const std::string& name) {
  m_handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) m_error = loader_error(name + " could not be loaded");
}

void* SharedLibrary::symbol(const char* name) {
  if (!m_handle) return nullptr;
  // Discards any older message, so that the one read after a failed dlsym belongs to this lookup.
  dlerror();
  void* address = dlsym(m_handle, name);
  if (!address) m_error = loader_error(std::string(name) + " is missing");
  return address;
}

}  // namespace kvel::platform
