// The installer's archive unpacker: the input is a zip archive, unpacked into an empty
// directory. Whatever it holds, nothing may land outside that directory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "install/unpacker.h"
#include "platform/disk.h"
#include "test_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  testing::ScratchDirectory scratch;
  scratch.write("a.zip", std::string(reinterpret_cast<const char*>(data), size));
  std::filesystem::create_directory(scratch.file("out"));
  platform::Disk disk;
  install::UnpackResult result = install::unpack_archive(disk, scratch.file("a.zip"), scratch.file("out"));
  // Only the archive and the output directory may be in the scratch directory afterwards.
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    std::string name = entry.path().filename().string();
    if (name != "a.zip" && name != "out") __builtin_trap();
  }
  (void)result;
  return 0;
}
