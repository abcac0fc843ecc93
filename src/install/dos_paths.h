// The installer's paths are typed in DOS form ("C:\VEL"). Drive C: is the user's home
// directory and Z: the root of the file system; `VEL_DRIVE_<letter>` names the directory of
// any drive (and overrides these two). Existing names match case-insensitively, so the
// upper-cased text of a field finds `~/Dist/disk1`; a name made new keeps the case it was
// typed in.
#pragma once

#include <optional>
#include <string>

#include "platform/disk.h"
#include "platform/system.h"

namespace kvel::install {

inline constexpr int kPathFieldWidth = 40;

class DosPaths {
 public:
  DosPaths(platform::System& system, platform::Disk& disk) : m_system(system), m_disk(disk) {}

  // The directory drive `letter` stands for, when it stands for one.
  std::optional<std::string> drive_root(char letter) const;
  // A Linux path in DOS form, upper-cased: below drive C:'s directory as "C:\...", else
  // "Z:\...".
  std::string to_dos(const std::string& linux_path) const;
  // The full DOS form of a typed path: the drive and the current directory filled in, `.`
  // and `..` resolved, upper-cased, no `\` at the end but at a drive's root ("C:\").
  std::string expand(const std::string& typed) const;
  // The Linux path a full DOS path stands for (without a final `/`, "/" for the file
  // system's root), each component matched case-insensitively against what exists; empty
  // when its drive stands for nothing.
  std::string to_linux(const std::string& dos) const;

 private:
  platform::System& m_system;
  platform::Disk& m_disk;
};

}  // namespace kvel::install
