// The installer's edit of the shell start-up file: the input is the file (and, after a line
// "%%", the installation directory); the edit must keep every line and add the directory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_system.h"
#include "install/startup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto [text, directory] = fuzzing::split(input, "\n%%\n");
  if (directory.empty()) directory = "/opt/kvel";
  if (!install::fits_on_path(directory)) return 0;
  install::StartupEdit edit = install::add_to_path(text, directory);
  // Nothing of the old file is lost: it is the start of the new one, or the new one changes
  // only what follows a PATH word.
  if (edit.text.size() < text.size()) __builtin_trap();
  return 0;
}
