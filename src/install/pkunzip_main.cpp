// PKUNZIP.EXE: unpacks the zip archive named by its only argument (a full path) into the
// current directory, with Debian's unzip run as a program (never through a shell). Before
// anything is written it lists the archive and refuses it whole when an entry has an absolute
// path, a `..` component or is a symbolic link, and tests every entry's check sum, so a
// damaged or hostile archive writes nothing. On failure it prints one line saying why and
// ends with one of the statuses of install/unpacker.h.
#include <cstdio>
#include <string>
#include <vector>

#include "install/unpacker.h"
#include "platform/disk.h"
#include "platform/system.h"

namespace {

namespace status = kvel::install::unpack_status;

constexpr const char* kUnzip = "unzip";

int fail(int code, const std::string& why) {
  std::printf("PKUNZIP: %s\n", why.c_str());
  return code;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// An entry that would be written outside the current directory.
bool unsafe_name(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  std::size_t pos = 0;
  while (pos <= name.size()) {
    std::size_t end = name.find_first_of("/\\", pos);
    if (end == std::string::npos) end = name.size();
    if (name.compare(pos, end - pos, "..") == 0 && end - pos == 2) return true;
    pos = end + 1;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail(status::kUsage, "usage: PKUNZIP.EXE ARCHIVE");
  std::string archive = argv[1];
  if (archive.empty() || archive[0] != '/') archive = "./" + archive;  // never read as an option
  kvel::platform::System system;
  kvel::platform::Disk disk;
  if (!disk.is_regular_file(archive)) return fail(status::kNoArchive, "no archive " + archive);

  // The entries' names, one a line.
  std::string names;
  auto listed = system.run_program({kUnzip, "-Z1", archive}, "", &names);
  if (listed.start_error != 0)
    return fail(status::kNoUnzip, "cannot run unzip: " + kvel::platform::Disk::reason(listed.start_error));
  if (listed.exit_status != 0) return fail(status::kDamaged, "not a readable zip archive");
  for (const std::string& name : lines_of(names))
    if (unsafe_name(name)) return fail(status::kUnsafeEntry, "refused entry " + name);

  // The long listing starts each entry with its permissions: `l` is a symbolic link.
  std::string long_list;
  auto described = system.run_program({kUnzip, "-Zs", archive}, "", &long_list);
  if (!described.succeeded()) return fail(status::kDamaged, "not a readable zip archive");
  for (const std::string& line : lines_of(long_list))
    if (!line.empty() && line[0] == 'l') return fail(status::kUnsafeEntry, "refused link in archive");

  std::string test_output;
  if (!system.run_program({kUnzip, "-tqq", archive}, "", &test_output).succeeded())
    return fail(status::kDamaged, "damaged archive");

  std::string output;
  auto unpacked = system.run_program({kUnzip, "-oqq", archive}, "", &output);
  if (!unpacked.succeeded()) {
    std::vector<std::string> why = lines_of(output);
    return fail(status::kWriteFailed, why.empty() ? std::string("could not write the files") : why.back());
  }
  return status::kDone;
}
