// The installer's paths are typed in DOS form ("C:\VEL") or in Linux form ("/opt/kvel",
// "~/kvel"). In DOS form drive C: is the user's home directory and Z: the root of the file
// system; `VEL_DRIVE_<letter>` names the directory of any drive (and overrides these two).
// Existing names of a DOS path match case-insensitively, so `C:\DIST\DISK1` finds
// `~/Dist/disk1`; a name made new keeps the case it was typed in. A Linux path names exactly
// what it says. A path is kept as it was typed: blanks, dashes and case included.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/system.h"

namespace kvel::install {

inline constexpr int kPathFieldWidth = 40;

// Whether a typed path is in Linux form: from the root ("/...") or the home ("~", "~/...").
bool is_linux_form(const std::string& typed);
// The separator of a path's form: `/` or `\`.
char separator_of(const std::string& path);

class DosPaths {
 public:
  DosPaths(platform::System& system, platform::Disk& disk) : m_system(system), m_disk(disk) {}

  // The directory drive `letter` stands for, when it stands for one.
  std::optional<std::string> drive_root(char letter) const;
  // A Linux path in DOS form, upper-cased: below drive C:'s directory as "C:\...", else
  // "Z:\...".
  std::string to_dos(const std::string& linux_path) const;
  // The full form of a typed path. A DOS path gets the drive and the current directory filled
  // in when they are missing, and `.` and `..` resolved when it has them; a full DOS path
  // without them, and any Linux path, stay as typed. No separator at the end but at the root
  // ("C:\", "/").
  std::string expand(const std::string& typed) const;
  // Why a full path cannot be taken (a drive that stands for nothing, a `\` in a Linux
  // path, `~name`), or empty when it can.
  std::string refusal(const std::string& full) const;
  // The Linux path a full path stands for (without a final `/`, "/" for the file system's
  // root), each DOS component matched case-insensitively against what exists; empty when
  // its drive stands for nothing.
  std::string to_linux(const std::string& full) const;

  // One directory on the way to a full path: as the user typed it, and on Linux.
  struct Level {
    std::string shown;
    std::string linux_path;
  };
  // Every directory below the drive's (or the file system's, or the home's) root down to
  // `full` itself, in order.
  std::vector<Level> levels(const std::string& full) const;

 private:
  std::optional<std::string> home() const;

  platform::System& m_system;
  platform::Disk& m_disk;
};

}  // namespace kvel::install
