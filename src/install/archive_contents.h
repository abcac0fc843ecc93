// What the distribution's archives unpack to, known before anything is unpacked: read from
// an archive's own zip directory when it is on the disk in the drive, and from the list of
// the whole set ("DISKS.LST" on the first disk) for archives on the other disks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kvel::install {

inline constexpr const char* kDiskList = "DISKS.LST";
inline constexpr std::size_t kDiskListLimit = 64 * 1024;
inline constexpr int kMaxDisks = 99;

struct ArchiveContents {
  std::uint64_t bytes = 0;  // the unpacked size of its files
  std::uint64_t files = 0;
};

// The contents of a zip archive (its whole bytes) as its central directory records them;
// nothing when the directory cannot be read (not a zip archive, cut short, zip64).
std::optional<ArchiveContents> zip_contents(std::string_view archive);

struct ListedArchive {
  int disk = 1;
  ArchiveContents contents;
};

// The disk list: one line per archive, "NAME DISK BYTES FILES"; `#` starts a comment line.
// Keys are the names upper-cased. Lines that do not read so are passed over.
std::map<std::string, ListedArchive> read_disk_list(std::string_view text);

}  // namespace kvel::install
