// PKUNZIP.EXE, the archive program on the first disk: `PKUNZIP.EXE ARCHIVE` unpacks the zip
// archive at that full path into the current directory. `unpack_archive` does the work (in
// the library kvel_unpacker, the only part of KVEL that links libzip) and can be called in
// process; the program's exit status is the result's status, and on failure it prints
// "PKUNZIP: " and the reason on one line, which vinstall shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvel::platform {
class Disk;
}

namespace kvel::install::unpack_status {
inline constexpr int kDone = 0;
inline constexpr int kUsage = 1;          // not exactly one argument
inline constexpr int kNoArchive = 2;      // the archive is not there or cannot be read
inline constexpr int kDamaged = 3;        // not a zip archive, or its contents fail their check
inline constexpr int kUnsafeEntry = 4;    // an entry would land outside the directory, or is
                                          // neither a plain file nor a directory
inline constexpr int kWriteFailed = 5;    // a file could not be written (full, read-only, ...)
}  // namespace kvel::install::unpack_status

namespace kvel::install {

inline constexpr const char* kArchiveProgram = "PKUNZIP.EXE";

// The limits of what is unpacked: larger archives and entries are refused before anything
// is written. The distribution's archives are well below a megabyte each.
inline constexpr std::size_t kMaxArchiveBytes = 64u << 20;
inline constexpr std::uint64_t kMaxEntryBytes = 64u << 20;
inline constexpr std::uint64_t kMaxUnpackedBytes = 256u << 20;
inline constexpr std::uint64_t kMaxEntries = 65535;
// An entry's path: at most this many names, each at most this many bytes.
inline constexpr std::size_t kMaxEntryDepth = 32;
inline constexpr std::size_t kMaxNameBytes = 255;

struct UnpackResult {
  int status = unpack_status::kDone;  // one of unpack_status
  std::string reason;                 // empty when done
  bool ok() const { return status == unpack_status::kDone; }
};

// Unpacks the zip archive at `archive` into the existing directory `directory`. Every entry
// is checked and read (its size, its check sum) before the first file is written; an entry
// with an absolute path, a drive, a `..` component, a symbolic link or anything else that is
// neither a plain file nor a directory refuses the whole archive, and so do two entries for
// one name (`x` and `x/y`, a directory and a file), a path deeper or a name longer than the
// limits, and a destination that holds a link or something else in an entry's way. Existing
// files of the same name are replaced; the files are written under new names first and
// renamed into place once all are written, and a failure takes back what was made.
UnpackResult unpack_archive(platform::Disk& disk, const std::string& archive,
                            const std::string& directory);

}  // namespace kvel::install
