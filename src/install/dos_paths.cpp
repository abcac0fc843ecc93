/*
 * Translates between DOS paths and paths of the host file system. Both directions share a splitter
 * that resolves `.` and `..` by text alone and a drive lookup that reads the environment when
 * asked. Completing a typed path puts the current directory in DOS form first; the way back walks
 * the disk one component at a time, so that upper-cased names find their real spelling.
 */
#include "install/dos_paths.h"

#include <cctype>
#include <vector>

#include "base/ascii.h"
#include "platform/files.h"

namespace kvel::install {

namespace {

// The size test keeps the root: "//" becomes "/", not an empty string.
std::string without_final_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The components of a path, split at `\` and `/`, with `.` dropped and `..` taking one back.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      // A `..` at the root is dropped, so `\A\..\..\B` leaves only B.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : path) {
    if (c == '\\' || c == '/')
      flush();
    else
      part += c;
  }
  flush();
  return parts;
}

bool has_drive(const std::string& text) {
  return text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

}  // namespace

std::optional<std::string> DosPaths::drive_root(char letter) const {
  char drive = ascii_upper(letter);
  if (drive < 'A' || drive > 'Z') return std::nullopt;
  // A variable set to nothing counts as unset and falls through to the defaults for C and Z.
  if (auto set = m_system.getenv(std::string("VEL_DRIVE_") + drive); set && !set->empty())
    return without_final_slash(*set);
  if (drive == 'C') {
    if (auto home = m_system.getenv("HOME"); home && !home->empty()) return without_final_slash(*home);
    return std::nullopt;
  }
  if (drive == 'Z') return std::string("/");
  return std::nullopt;
}

std::string DosPaths::to_dos(const std::string& linux_path) const {
  std::string path = without_final_slash(linux_path);
  std::string rest = path;
  char drive = 'Z';
  if (auto c_root = drive_root('C'); c_root && *c_root != "/") {
    if (path == *c_root) {
      rest = "";
      drive = 'C';
    } else if (path.compare(0, c_root->size() + 1, *c_root + "/") == 0) {
      // The `/` in the comparison keeps /home/al from claiming /home/alice; /home/al/KVEL leaves
      // /KVEL and becomes C:\KVEL.
      rest = path.substr(c_root->size());
      drive = 'C';
    }
  }
  std::string dos = std::string(1, drive) + ":\\";
  for (const std::string& part : components(rest)) {
    if (dos.back() != '\\') dos += '\\';
    dos += part;
  }
  return ascii_upper(dos);
}

std::string DosPaths::expand(const std::string& typed) const {
  std::string current = to_dos(m_disk.current_directory());
  char drive = current[0];
  std::string rest = typed;
  if (has_drive(typed)) {
    drive = ascii_upper(typed[0]);
    // With C:\WORK current, `C:VEL` becomes C:\WORK\VEL, while `D:VEL` becomes D:\VEL.
    rest = typed.substr(2);
  }
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  // A relative path on the current drive starts from the current directory; on any other
  // drive from its root.
  std::string base = !absolute && drive == current[0] ? current.substr(2) : "";
  std::string dos = std::string(1, drive) + ":\\";
  for (const std::string& part : components(base + "\\" + rest)) {
    if (dos.back() != '\\') dos += '\\';
    dos += part;
  }
  return ascii_upper(dos);
}

std::string DosPaths::to_linux(const std::string& dos) const {
  if (!has_drive(dos)) return "";
  std::optional<std::string> root = drive_root(dos[0]);
  if (!root) return "";
  std::string path = *root;
  for (const std::string& part : components(dos.substr(2))) {
    std::string candidate = (path == "/" ? "/" : path + "/") + part;
    // The spelling as given wins when it exists; otherwise the first entry that matches without
    // regard to case does. With no match the component stays as given, so a path yet to be created
    // still gets a result.
    if (!m_disk.is_directory(candidate) && !m_disk.is_regular_file(candidate)) {
      for (const std::string& entry : m_disk.entries(path)) {
        if (platform::names_equal_ignoring_case(entry, part)) {
          candidate = (path == "/" ? "/" : path + "/") + entry;
          break;
        }
      }
    }
    path = candidate;
  }
  return path;
}

}  // namespace kvel::install
