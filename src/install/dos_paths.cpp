/*
 * Translates between DOS-style paths with drive letters and the Linux paths behind them. Typed
 * text goes through expand to become a full path, refusal gives the reason when that path cannot
 * be used, and to_linux or levels then maps it onto the disk; to_dos goes the other way. Paths
 * starting with `/` or `~` are accepted throughout and stay in Linux form. Drive roots come from
 * the environment and are looked up afresh on each call.
 */
#include "install/dos_paths.h"

#include <cctype>

#include "base/ascii.h"
#include "install/install_texts.h"
#include "platform/files.h"

namespace kvel::install {

namespace {

// The size test keeps "/" itself from becoming empty.
std::string without_final_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The components of a path, split at `\` and `/`, with `.` dropped and `..` taking one back.
std::vector<std::string> components(const std::string& path) {
  // `..` with nothing left to take back is ignored, so a path cannot climb above its root:
  // `\A\..\..\B` gives just `B`.
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : path) {
    if (is_separator(c))
      flush();
    else
      part += c;
  }
  // The last component has no separator after it to trigger this.
  flush();
  return parts;
}

// Whether a path has a component that `components` would drop or resolve: empty, `.`, `..`.
bool needs_resolving(const std::string& rest) {
  // Expects text that begins with a separator, as expand passes it; on empty text `size() - 1`
  // below would wrap.
  std::size_t start = 0;
  while (start < rest.size() && is_separator(rest[start])) ++start;
  std::string part;
  // Runs one step past the end so that the last component is tested too. The empty part after a
  // final separator is let through, since expand strips it.
  for (std::size_t i = start; i <= rest.size(); ++i) {
    if (i == rest.size() || is_separator(rest[i])) {
      bool last = i >= rest.size() - 1;
      if ((part.empty() && !last) || part == "." || part == "..") return true;
      part.clear();
    } else {
      part += rest[i];
    }
  }
  return false;
}

bool has_drive(const std::string& text) {
  return text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

// Avoids a double slash when the directory is the root.
std::string join_linux(const std::string& directory, const std::string& name) {
  return (directory == "/" ? "/" : directory + "/") + name;
}

}  // namespace

bool is_linux_form(const std::string& typed) {
  return !typed.empty() && (typed[0] == '/' || typed[0] == '~');
}

char separator_of(const std::string& path) { return is_linux_form(path) ? '/' : '\\'; }

std::optional<std::string> DosPaths::home() const {
  if (auto home = m_system.getenv("HOME"); home && !home->empty()) return without_final_slash(*home);
  return std::nullopt;
}

// A non-empty VEL_DRIVE_ variable wins over the built-in roots of C and Z; an empty one counts as
// unset. Other letters exist only through their variable.
std::optional<std::string> DosPaths::drive_root(char letter) const {
  char drive = ascii_upper(letter);
  if (drive < 'A' || drive > 'Z') return std::nullopt;
  if (auto set = m_system.getenv(std::string("VEL_DRIVE_") + drive); set && !set->empty())
    return without_final_slash(*set);
  if (drive == 'C') return home();
  if (drive == 'Z') return std::string("/");
  return std::nullopt;
}

// Only C and Z are ever produced. With C rooted at /home/u, /home/u/vel becomes C:\VEL and /etc
// becomes Z:\ETC. Upper-casing loses the original case, which to_linux recovers by searching the
// directories.
std::string DosPaths::to_dos(const std::string& linux_path) const {
  std::string path = without_final_slash(linux_path);
  std::string rest = path;
  char drive = 'Z';
  if (auto c_root = drive_root('C'); c_root && *c_root != "/") {
    if (path == *c_root) {
      rest = "";
      // Including the slash in the comparison keeps /home/u2 from being taken for something inside
      // /home/u.
      drive = 'C';
    } else if (path.compare(0, c_root->size() + 1, *c_root + "/") == 0) {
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

// Linux forms lose only their final slashes; `.` and `..` stay in them. For DOS forms in C:\VEL,
// `..\DOC` joins to `\VEL\..\DOC` and gives C:\DOC, and `C:` alone gives C:\VEL.
std::string DosPaths::expand(const std::string& typed) const {
  if (is_linux_form(typed)) return without_final_slash(typed);
  std::string current = to_dos(m_disk.current_directory());
  std::string drive = current.substr(0, 2);
  std::string rest = typed;
  if (has_drive(typed)) {
    drive = typed.substr(0, 2);
    rest = typed.substr(2);
  }
  bool absolute = !rest.empty() && is_separator(rest[0]);
  // An absolute path with nothing to resolve keeps its case and its kind of slashes as typed.
  if (absolute && !needs_resolving(rest)) {
    while (rest.size() > 1 && is_separator(rest.back())) rest.pop_back();
    return drive + rest;
  }
  // A relative path on the current drive starts from the current directory; on any other
  // drive from its root.
  bool same_drive = ascii_upper(drive[0]) == current[0];
  std::string base = !absolute && same_drive ? current.substr(2) : "";
  std::string dos = drive + "\\";
  for (const std::string& part : components(base + "\\" + rest)) {
    if (dos.back() != '\\') dos += '\\';
    dos += part;
  }
  return dos;
}

// An empty result means that the path is accepted.
std::string DosPaths::refusal(const std::string& full) const {
  if (is_linux_form(full)) {
    if (full.find('\\') != std::string::npos) return texts::kBackslashInLinuxPath;
    if (full[0] == '~' && full.size() > 1 && full[1] != '/') return texts::kOnlyYourHome;
    if (full[0] == '~' && !home()) return texts::kNoHome;
    return "";
  }
  if (!has_drive(full) || !drive_root(full[0])) {
    char drive = has_drive(full) ? ascii_upper(full[0]) : '?';
    std::string text = texts::kNoSuchDrive;
    // Ends because the replacement is a letter or `?`, never another `%`.
    for (std::size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, 1, drive);
    return text;
  }
  return "";
}

// Call refusal first: an empty result here does not say why, and `~bob` would be glued onto the
// home path.
std::string DosPaths::to_linux(const std::string& full) const {
  if (is_linux_form(full)) {
    if (full[0] == '/') return without_final_slash(full);
    std::optional<std::string> root = home();
    if (!root) return "";
    return without_final_slash(*root + full.substr(1));
  }
  if (!has_drive(full)) return "";
  std::optional<std::string> root = drive_root(full[0]);
  if (!root) return "";
  std::string path = *root;
  for (const std::string& part : components(full.substr(2))) {
    std::string candidate = join_linux(path, part);
    // An exact name wins; otherwise the first entry that differs only in case is taken. A
    // component found neither way is kept as written, so paths yet to be created also get a
    // result.
    if (!m_disk.is_directory(candidate) && !m_disk.is_regular_file(candidate)) {
      for (const std::string& entry : m_disk.entries(path)) {
        if (platform::names_equal_ignoring_case(entry, part)) {
          candidate = join_linux(path, entry);
          break;
        }
      }
    }
    path = candidate;
  }
  return path;
}

// Lists the path's prefixes from the outermost inwards, leaving out the root: C:\VEL\BIN gives
// C:\VEL, then C:\VEL\BIN.
std::vector<DosPaths::Level> DosPaths::levels(const std::string& full) const {
  std::vector<Level> levels;
  char separator = separator_of(full);
  // Where the first component starts: after "C:\", "/" or "~/".
  std::size_t start = is_linux_form(full) ? (full[0] == '~' ? 1 : 0) : 2;
  for (std::size_t i = start; i <= full.size(); ++i) {
    // DOS forms may still contain `/`, because expand can leave it as typed.
    bool end = i == full.size() || full[i] == separator || (!is_linux_form(full) && full[i] == '/');
    // Skips the root's own separator and the empty components between doubled or after final ones.
    if (!end || i == start || is_separator(full[i - 1])) continue;
    std::string shown = full.substr(0, i);
    levels.push_back({shown, to_linux(shown)});
  }
  return levels;
}

}  // namespace kvel::install
