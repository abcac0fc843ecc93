// Adding the installation directory to the PATH of the user's shell start-up file
// (~/.profile), the Linux counterpart of AUTOEXEC.BAT. Every line is kept byte for byte; only
// the PATH rule changes anything:
//   - a line that starts at its first column with `PATH=` or `export PATH=` followed by one
//     plain shell word and nothing else, and that does not hold the directory yet, gets
//     `:'DIR'` appended to that word;
//   - when no line assigning PATH holds the directory and no line was changed, the line
//     `export PATH="$PATH":'DIR'` is added at the end.
// The directory is always written in single quotes, so no character of it can change what
// the shell runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvel::install {

struct StartupEdit {
  std::string text;          // the whole new file
  bool changed = false;      // false when a PATH line already held the directory
  std::string changed_line;  // the last line changed or added, without its line end
};

// `directory` in single quotes for the shell.
std::string shell_quote(std::string_view directory);

// Whether `directory` can stand on a PATH at all (no `:` and no line end in it).
bool fits_on_path(std::string_view directory);

// The start-up file `text` with `directory` on its PATH.
StartupEdit add_to_path(std::string_view text, std::string_view directory);

}  // namespace kvel::install
