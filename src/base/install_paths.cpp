/*
 * Joins paths by plain concatenation, so the program directory must already end in a separator.
 */
#include "base/install_paths.h"

namespace kvel {

std::string InstallPaths::font_path(std::string_view name) const {
  return m_program_dir + "font/" + std::string(name);
}

std::string InstallPaths::exe_path(std::string_view name) const {
  return m_program_dir + "exe/" + std::string(name);
}

std::string InstallPaths::bgi_path() const {
  // A set variable is returned unchanged, with no slash added.
  if (auto value = m_system.getenv("VEL_BGI")) return *value;
  return exe_path("");
}

}  // namespace kvel
