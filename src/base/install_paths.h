// Where the installation's files are: the font directory and the exe directory beside the
// program, and the BGI directory (VEL_BGI when set). The program directory is the one start-up
// found; it is read each time, so setting it later takes effect.
#pragma once

#include <string>
#include <string_view>

#include "platform/system.h"

namespace kvel {

class InstallPaths {
 public:
  InstallPaths(const std::string& program_dir, platform::System& system)
      : m_program_dir(program_dir), m_system(system) {}

  // program_dir + "font/" + name, program_dir + "exe/" + name.
  std::string font_path(std::string_view name) const;
  std::string exe_path(std::string_view name) const;
  // VEL_BGI when set, else the exe directory.
  std::string bgi_path() const;

 private:
  const std::string& m_program_dir;
  platform::System& m_system;
};

}  // namespace kvel
