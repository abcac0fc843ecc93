/*
 * Resolves the library's functions into one table on first use and keeps the outcome in a
 * function-local static. load_cairo and cairo_functions both read that single result, so a failure
 * is remembered and reported again rather than tried anew.
 */
#include "platform/cairo_library.h"

#include "platform/shared_library.h"

namespace kvel::platform {

const char* const kCairoLibrary = KVEL_CAIRO_LIBRARY;

namespace {

struct Loaded {
  CairoLibrary functions;
  std::string failure;
};

Loaded load() {
  Loaded loaded;
  SharedLibrary library(kCairoLibrary);
  bool found = library.loaded();
// After the first failed lookup the && skips the rest, which stay null.
#define KVEL_CAIRO_RESOLVE(name) found = found && library.resolve(loaded.functions.name, "cairo_" #name);
  KVEL_CAIRO_FUNCTIONS(KVEL_CAIRO_RESOLVE)
#undef KVEL_CAIRO_RESOLVE
  if (!found) loaded.failure = "cairo is not available (" + library.error() + ")";
  return loaded;
}

const Loaded& loaded_once() {
  static const Loaded loaded = load();
  return loaded;
}

}  // namespace

const CairoLibrary& cairo_functions() { return loaded_once().functions; }

const CairoLibrary* load_cairo(std::string& why) {
  const Loaded& loaded = loaded_once();
  if (!loaded.failure.empty()) {
    why = loaded.failure;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace kvel::platform
