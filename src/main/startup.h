// Program entry: the command line, the installation directory, the script to edit, the memory
// check, and the hand-over to the editor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvel {

class Context;

struct StartupState {
  static constexpr std::int64_t kLowMemory = 120000;  // below this, the warning and simple fonts

  int trace_flag = 0;                // echo of source lines while compiling and running
  std::string program_dir;           // the program's own path cut after its last '/'
  std::string script_name = "test.vel";
};

// Examines the arguments after the program name as the command line does: upper-cases each,
// takes the options and the last file name; appends ".vel" to a name without a dot.
void read_command_line(StartupState& state, const std::vector<std::string>& arguments);

// The directory part of the program's path, ending in '/'; empty when the path has none.
std::string directory_of(const std::string& program_path);

// Start-up steps 1 to 9 of kvel: everything from the reserve block to the editor's return.
void kvel_start(Context& context, int argc, char** argv);

}  // namespace kvel
