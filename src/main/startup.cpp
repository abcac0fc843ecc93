/*
 * Brings the program from its raw arguments to the running editor. The default script name is set
 * first and the command line may replace it; the buffer is then named, sized and loaded before the
 * editor takes control. What is found on the way is kept in the context's start-up state, where
 * other parts can read it.
 */
#include "main/startup.h"

#include <cctype>

#include "base/abort.h"
#include "base/ascii.h"
#include "editor/editor.h"
#include "main/context.h"

namespace kvel {

namespace {

// What the start-up says.
namespace texts {
constexpr const char* kNoProgramDirectory = "Unable to locate files AGRV[0] wrong";
// Shown when the system has less free memory than StartupState::kLowMemory.
constexpr const char* kLowMemory[] = {
    "\n\nThere is not enough memory for VEL to run properly, follow these guidlines\n",
    "to free up more memory.\n",
    "\t1) Don't run VEL from inside editors/file utilities.\n",
    "\t2) Don't run VEL at the same time as disk servers like:\n",
    "\t\tNOVELL, PCSA, VDISK, RAF etc...\n",
    "\t3) Remove any extra's from CONFIG.SYS and AUTOEXEC.BAT\n",
    "\t\t(after taking coppies of them)\n\n",
    "\t(VEL will attempt to continue by not using any complex fonts)\n",
    "Press any key to continue",
};
}  // namespace texts

// The option words of the command line; each is accepted, and only /TRACE has an effect.
struct OptionWord {
  const char* word;
  bool sets_trace;
};
constexpr OptionWord kOptionWords[] = {
    {"/TRACE", true}, {"/DEBUG", false}, {"/PRINT", false}, {"/MENU", false},
    {"/EPS", false},  {"/FILL", false},  {"/FONT", false},  {"/COLOR", false},
};
constexpr const char* kOutputPrefix = "/OUT";  // "/OUT..." is accepted and not used

}  // namespace

// Takes the arguments in order, so the last file name wins. Names are stored in upper case: `plot
// /trace` sets the trace flag and gives `PLOT.vel`.
void read_command_line(StartupState& state, const std::vector<std::string>& arguments) {
  for (const std::string& typed : arguments) {
    std::string argument = ascii_upper(typed);
    bool matched = false;
    for (const OptionWord& option : kOptionWords) {
      if (argument == option.word) {
        if (option.sets_trace) state.trace_flag = 1;
        matched = true;
        break;
      }
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // `/OUTPUT` is skipped, too.
    if (matched || argument.rfind(kOutputPrefix, 0) == 0) continue;
    // An argument that starts with neither a letter nor a digit is ignored without a message. The
    // cast is needed because isalnum is undefined for negative char values.
    if (!argument.empty() && std::isalnum(static_cast<unsigned char>(argument[0])))
      state.script_name = argument;
  }
  // The default name already has its dot and passes unchanged.
  if (state.script_name.find('.') == std::string::npos) state.script_name += ".vel";
}

std::string directory_of(const std::string& program_path) {
  std::size_t slash = program_path.find_last_of('/');
  if (slash == std::string::npos) return {};
  // The slash is kept so that a file name can be appended directly: `/usr/bin/kvel` gives
  // `/usr/bin/`.
  return program_path.substr(0, slash + 1);
}

void kvel_start(Context& context, int argc, char** argv) {
  StartupState& state = context.startup;
  state.script_name = "test.vel";
  context.memory.allocate_reserve();

  // With an argc of 0, argv[0] is a null pointer, so an empty string is passed instead.
  std::string program_path = context.system.program_path(argc > 0 ? argv[0] : "");
  state.program_dir = directory_of(program_path);
  if (state.program_dir.empty()) context.abort.fatal_abort(texts::kNoProgramDirectory);

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  read_command_line(state, arguments);

  context.abort.install_signal_handlers();

  context.buffer.set_file_name(state.script_name);
  context.buffer.size_line_table(TextBuffer::kInitialCapacity);
  context.buffer.load_script(state.script_name);

  // Low memory does not stop the program: it warns, switches to simple fonts and waits for a key,
  // so the text can be read before the editor starts.
  if (context.system.free_memory() < StartupState::kLowMemory) {
    Console& console = context.console;
    for (const char* line : texts::kLowMemory) console.print(line);
    context.fonts.set_simple_fonts();
    context.keyboard.read_key();
  }

  context.editor.editor_main();
}

}  // namespace kvel
