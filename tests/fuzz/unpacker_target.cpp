// The installer's archive unpacker: the input is a zip archive, unpacked into a directory
// that already holds an earlier installation's files and links out of it (to a directory, to
// a file, and one that points nowhere). Whatever the archive holds, nothing may land outside
// that directory, no link may be followed or replaced, and an archive that is refused (or
// fails) leaves the whole scratch directory exactly as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "install/unpacker.h"
#include "platform/disk.h"
#include "test_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvel;
  namespace fs = std::filesystem;
  testing::ScratchDirectory scratch;
  scratch.write("a.zip", std::string(reinterpret_cast<const char*>(data), size));
  fs::create_directories(scratch.file("out/font"));
  fs::create_directories(scratch.file("elsewhere"));
  scratch.write("out/kvel", "old kvel");
  scratch.write("out/font/a.fnt", "old font");
  scratch.write("elsewhere/target", "outside");
  fs::create_directory_symlink("../elsewhere", scratch.file("out/d"));
  fs::create_symlink("../elsewhere/target", scratch.file("out/font/l"));
  fs::create_symlink("../nowhere", scratch.file("out/x"));
  const std::map<std::string, std::string> before = testing::tree_snapshot(scratch.path());

  platform::Disk disk;
  install::UnpackResult result = install::unpack_archive(disk, scratch.file("a.zip"), scratch.file("out"));
  const std::map<std::string, std::string> after = testing::tree_snapshot(scratch.path());
  if (!result.ok()) {
    if (after != before) __builtin_trap();
    return 0;
  }
  // Unpacked: everything outside `out`, and the links in it, are as they were.
  for (const auto& [path, what] : before) {
    bool outside = !path.starts_with("/out/");
    bool link = what.starts_with("link ");
    if (outside || link) {
      auto now = after.find(path);
      if (now == after.end() || now->second != what) __builtin_trap();
    }
  }
  for (const auto& [path, what] : after)
    if (!path.starts_with("/out/") && !before.count(path)) __builtin_trap();
  return 0;
}
