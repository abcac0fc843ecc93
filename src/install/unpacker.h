// PKUNZIP.EXE, the archive program on the first disk: `PKUNZIP.EXE ARCHIVE` unpacks the
// archive at that full path into the current directory. Its exit statuses, which vinstall
// reads; on failure it prints one line saying why.
#pragma once

namespace kvel::install::unpack_status {
inline constexpr int kDone = 0;
inline constexpr int kUsage = 1;          // not exactly one argument
inline constexpr int kNoArchive = 2;      // the archive is not there or cannot be read
inline constexpr int kDamaged = 3;        // not a zip archive, or its contents fail their check
inline constexpr int kUnsafeEntry = 4;    // an entry would land outside the current directory
inline constexpr int kWriteFailed = 5;    // a file could not be written (full, read-only, ...)
inline constexpr int kNoUnzip = 6;        // Debian's unzip could not be started
}  // namespace kvel::install::unpack_status

namespace kvel::install {
inline constexpr const char* kArchiveProgram = "PKUNZIP.EXE";
}  // namespace kvel::install
