// velrun: KVEL without the editor, for batch use, pipes and tests. Loads a script, compiles and
// runs it with a scripted keyboard, and prints every message line on standard output. The
// drawing goes to the screen device with no display; `--png` writes the screen as a PNG file
// at the end, `-o FILE` writes the drawing as a PDF, SVG, EPS, PS or PNG file.
//
// The options stand in one table (`kOptions`), which drives the reading of the command line
// and the help text; the options that do not go together stand in another (`kConflicts`).
//
// Exit status, the same for every mode: 0 when the script ran (or the expression or text was
// worked) without a message, 1 when there were messages (or the file was too long to be loaded
// whole, or a run with -o was stopped with the abort key, which leaves no output file), 2 for
// a command line velrun does not take, a script it cannot read, a file it cannot write or a
// run that ended in the fatal abort (memory exhausted, a fatal signal; the script is rescued
// to a new abort.vel, abort1.vel, ...).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device/recording_device.h"
#include "main/batch_session.h"
#include "main/context.h"
#include "main/file_output.h"
#include "main/startup.h"
#include "platform/graphics_presenter.h"
#include "platform/standard_output.h"

#ifndef KVEL_VERSION
#define KVEL_VERSION "unknown"
#endif

namespace {

// What velrun says on standard output and standard error (printf formats, checked against
// their arguments where they are used), and why it refuses a command line.
namespace texts {
constexpr const char* kUsage =
    "usage: velrun [--records | --calls | --png PNGFILE | -o FILE [--format F] [--dpi N]]"
    " [--answer y|n] FILE\n"
    "       velrun --eval TEXT\n"
    "       velrun --typeset TEXT [--width W]\n"
    "       velrun --help | --version\n";
constexpr const char* kRefused = "velrun: %s\n";
constexpr const char* kHelpIntro =
    "Runs a KVEL script without the editor and prints its messages. FILE - reads the script\n"
    "from standard input (includes and data files are then found from the current\n"
    "directory); -o - writes the file to standard output, in the format of --format, and\n"
    "the messages go to standard error.\n\nOptions:\n";
constexpr const char* kHelpOption = "  %-22s %s\n";
constexpr const char* kHelpStatus =
    "\nExit status: 0 drawn without a message, 1 the script had messages, 2 a command line\n"
    "velrun does not take, a script it cannot read, a file it cannot write or a fatal abort.\n";
constexpr const char* kVersion = "velrun (KVEL) %s\n";
constexpr const char* kPngName = "--png needs a file name";
constexpr const char* kOutputName = "-o needs a file name";
constexpr const char* kDpiMissing = "--dpi needs a number";
constexpr const char* kDpiRange = "--dpi takes a whole number from 10 to 4800";
constexpr const char* kFormatMissing = "--format needs pdf, svg, eps, ps or png";
constexpr const char* kFormatValue = "--format takes pdf, svg, eps, ps or png";
constexpr const char* kEvalMissing = "--eval needs a text";
constexpr const char* kTypesetMissing = "--typeset needs a text";
constexpr const char* kWidthMissing = "--width needs a number";
constexpr const char* kWidthRange = "--width takes a number, 0 or more";
constexpr const char* kAnswerMissing = "--answer needs y or n";
constexpr const char* kAnswerValue = "--answer takes y or n";
constexpr const char* kUnknownOption = "unknown option ";
constexpr const char* kOneFile = "only one FILE";
constexpr const char* kTypesetAlone = "--typeset goes with --width only";
constexpr const char* kNoFile = "no FILE given";
constexpr const char* kPngAlone =
    "--png draws on the screen; it goes with neither --records, --calls nor --eval";
constexpr const char* kOutputAlone = "-o goes with neither --records, --calls, --eval nor --png";
constexpr const char* kDpiAlone = "--dpi goes with -o";
constexpr const char* kFormatAlone = "--format goes with -o";
constexpr const char* kStdoutFormat = "-o - needs --format";
constexpr const char* kCannotOpen = "velrun: cannot open %s: %s\n";
constexpr const char* kFileCut =
    "velrun: %s has too many lines; lines from %d on were not loaded\n";
constexpr const char* kCannotStart = "velrun: %s\n";
constexpr const char* kCannotWrite = "velrun: cannot write %s: %s\n";
constexpr const char* kStandardInputName = "standard input";
constexpr const char* kStandardOutputName = "standard output";
}  // namespace texts

// The name that stands for standard input (FILE) and standard output (-o).
constexpr std::string_view kStandardStream = "-";

// What the command line gave, one bit each, for the rules of what goes together.
enum Given : unsigned {
  kRecords = 1u << 0,
  kCalls = 1u << 1,
  kPng = 1u << 2,
  kOutput = 1u << 3,
  kDpi = 1u << 4,
  kEval = 1u << 5,
  kTypeset = 1u << 6,
  kWidth = 1u << 7,
  kAnswer = 1u << 8,
  kFile = 1u << 9,
  kFormat = 1u << 10,
  kHelp = 1u << 11,
  kVersionGiven = 1u << 12,
};

struct Options {
  unsigned given = 0;
  std::string typeset_text;
  double width = 0;
  std::string png;     // --png: where the screen is written
  std::string output;  // -o: the file the drawing is written to ("-": standard output)
  std::string format;  // --format: the output's format as an extension (".pdf"), or empty
  int dpi = kvel::OutputOptions::kDefaultDpi;
  std::string eval_text;
  char answer = 'n';
  std::string file;  // "-": standard input

  bool has(unsigned bits) const { return (given & bits) != 0; }
};

// One option: its names, the value it takes (empty for none), its help, the text when its
// value is missing, and how the value is stored (a refusal's text, or nullptr).
struct OptionRow {
  std::string_view name;
  std::string_view alias;
  std::string_view value;
  std::string_view help;
  Given bit;
  const char* missing;
  const char* (*store)(Options& options, const char* value);
};

// A whole number or a number with nothing after it.
std::optional<long> whole_number(const char* text) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE) return std::nullopt;
  return value;
}
std::optional<double> plain_number(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != '\0') return std::nullopt;
  return value;
}

constexpr OptionRow kOptions[] = {
    {"--records", "", "", "compile only; print each stored command record", kRecords, nullptr,
     nullptr},
    {"--calls", "", "", "run on the recording device and print its calls", kCalls, nullptr,
     nullptr},
    {"--png", "", "PNGFILE", "draw on the screen and write it as a PNG file", kPng,
     texts::kPngName,
     [](Options& o, const char* v) -> const char* {
       if (*v == '\0') return texts::kPngName;
       o.png = v;
       return nullptr;
     }},
    {"-o", "--output", "FILE", "write the drawing as FILE (.pdf .svg .eps .ps .png; - stdout)",
     kOutput, texts::kOutputName,
     [](Options& o, const char* v) -> const char* {
       if (*v == '\0') return texts::kOutputName;
       o.output = v;
       return nullptr;
     }},
    {"--format", "", "F", "the format of -o: pdf, svg, eps, ps or png", kFormat,
     texts::kFormatMissing,
     [](Options& o, const char* v) -> const char* {
       std::string extension = "." + std::string(v);
       if (*v == '\0' || !kvel::format_for_file(extension)) return texts::kFormatValue;
       o.format = extension;
       return nullptr;
     }},
    {"--dpi", "", "N", "the resolution of a PNG output file (10 to 4800, default 300)", kDpi,
     texts::kDpiMissing,
     [](Options& o, const char* v) -> const char* {
       std::optional<long> dpi = whole_number(v);
       if (!dpi || *dpi < kvel::OutputOptions::kMinDpi || *dpi > kvel::OutputOptions::kMaxDpi)
         return texts::kDpiRange;
       o.dpi = static_cast<int>(*dpi);
       return nullptr;
     }},
    {"--answer", "", "y|n", "the answer to \"Abort (Y/N)\" after messages (default n)", kAnswer,
     texts::kAnswerMissing,
     [](Options& o, const char* v) -> const char* {
       std::string_view a = v;
       if (a != "y" && a != "n" && a != "Y" && a != "N") return texts::kAnswerValue;
       o.answer = a[0];
       return nullptr;
     }},
    {"--eval", "", "TEXT", "evaluate TEXT as one expression and print its value", kEval,
     texts::kEvalMissing,
     [](Options& o, const char* v) -> const char* {
       o.eval_text = v;
       return nullptr;
     }},
    {"--typeset", "", "TEXT", "typeset TEXT and print its laid-out p-code and box", kTypeset,
     texts::kTypesetMissing,
     [](Options& o, const char* v) -> const char* {
       o.typeset_text = v;
       return nullptr;
     }},
    {"--width", "", "W", "the line width of --typeset in cm (0: no breaking)", kWidth,
     texts::kWidthMissing,
     [](Options& o, const char* v) -> const char* {
       std::optional<double> width = plain_number(v);
       if (!width || !(*width >= 0)) return texts::kWidthRange;
       o.width = *width;
       return nullptr;
     }},
    {"--help", "", "", "print this help", kHelp, nullptr, nullptr},
    {"--version", "", "", "print the version", kVersionGiven, nullptr, nullptr},
};

// Options that do not go together, in the order they are looked at: a rule is broken when
// all of `when` was given and either something of `conflicts`, or nothing of `needs`.
struct Conflict {
  unsigned when;
  unsigned conflicts;
  unsigned needs;
  const char* why;
};
constexpr Conflict kConflicts[] = {
    {kTypeset, kEval | kFile | kRecords | kCalls | kPng | kOutput, 0, texts::kTypesetAlone},
    {0, 0, kFile | kEval | kTypeset, texts::kNoFile},
    {kPng, kRecords | kCalls | kEval, 0, texts::kPngAlone},
    {kOutput, kRecords | kCalls | kEval | kPng, 0, texts::kOutputAlone},
    {kDpi, 0, kOutput, texts::kDpiAlone},
    {kFormat, 0, kOutput, texts::kFormatAlone},
};

int refuse(const char* why) {
  std::fprintf(stderr, texts::kRefused, why);
  std::fputs(texts::kUsage, stderr);
  return 2;
}

void print_help() {
  std::fputs(texts::kUsage, stdout);
  std::fputs(texts::kHelpIntro, stdout);
  for (const OptionRow& row : kOptions) {
    std::string names(row.name);
    if (!row.alias.empty()) names += ", " + std::string(row.alias);
    if (!row.value.empty()) names += " " + std::string(row.value);
    std::printf(texts::kHelpOption, names.c_str(), std::string(row.help).c_str());
  }
  std::fputs(texts::kHelpStatus, stdout);
}

const OptionRow* find_option(std::string_view arg) {
  for (const OptionRow& row : kOptions)
    if (arg == row.name || (!row.alias.empty() && arg == row.alias)) return &row;
  return nullptr;
}

// Reads the command line into `options`; an exit status when velrun ends here (help,
// version, or a refused command line).
std::optional<int> read_command_line(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    const OptionRow* row = find_option(arg);
    if (row) {
      options.given |= row->bit;
      if (row->bit == kHelp) {
        print_help();
        return 0;
      }
      if (row->bit == kVersionGiven) {
        std::printf(texts::kVersion, KVEL_VERSION);
        return 0;
      }
      if (row->value.empty()) continue;
      if (++i >= argc) return refuse(row->missing);
      if (const char* why = row->store(options, argv[i])) return refuse(why);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return refuse((texts::kUnknownOption + std::string(arg)).c_str());
    } else if (!options.has(kFile)) {
      options.file = arg;
      options.given |= kFile;
    } else {
      return refuse(texts::kOneFile);
    }
  }
  for (const Conflict& rule : kConflicts) {
    if ((options.given & rule.when) != rule.when) continue;
    if (options.has(rule.conflicts) || (rule.needs != 0 && !options.has(rule.needs)))
      return refuse(rule.why);
  }
  if (options.output == kStandardStream && options.format.empty())
    return refuse(texts::kStdoutFormat);
  return std::nullopt;
}

// Prints each stored record: its index, a colon, then each word as an unsigned number.
void print_records(const kvel::Driver& driver) {
  for (int i = 1; i <= driver.line_count(); ++i) {
    std::string line = std::to_string(i) + ":";
    for (std::uint32_t word : driver.record(i)) line += " " + std::to_string(word);
    std::printf("%s\n", line.c_str());
  }
}

void print_line(std::string_view text) {
  std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
}

// The messages stored by a compile or an evaluation, each on its line.
void print_stored_messages(const kvel::Messages& messages) {
  for (int i = 1; i <= messages.stored_count(); ++i) print_line(messages.stored_line(i));
}

// velrun's system: the real system and disk, an in-memory screen whose console text is
// printed, a keyboard that answers Enter when it runs dry, and no display.
// Text copied to a standard stream, flushed after each piece when `flush`.
class StreamSink final : public kvel::platform::TextSink {
 public:
  StreamSink(std::FILE* stream, bool flush) : m_stream(stream), m_flush(flush) {}
  void write(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), m_stream);
    if (m_flush) std::fflush(m_stream);
  }

 private:
  std::FILE* m_stream;
  bool m_flush;
};

class Batch {
 public:
  explicit Batch(const char* program)
      : keyboard(kvel::platform::ScriptedKeyboard::WhenEmpty::Enter),
        context({system, files, screen, keyboard, presenter, &batch_session}) {
    screen.set_console_echo(&console_echo);
    // The system's reason for a file that does not open goes to standard error, in every mode.
    context.console.set_error_output(&error_output);
    context.memory.allocate_reserve();
    context.startup.program_dir = kvel::directory_of(system.program_path(program));
    context.abort.install_signal_handlers();
    // A run that ends in the fatal abort (memory exhausted, a fatal signal) did not finish:
    // status 2, not the 1 of a script that had messages.
    context.abort.set_fatal_status(2);
    context.buffer.size_line_table(kvel::TextBuffer::kInitialCapacity);
  }

  int status() const { return context.messages.errors() > 0 ? 1 : 0; }

  StreamSink console_echo{stdout, true};
  StreamSink error_output{stderr, true};
  // --calls: message lines come through the device; other console text is printed as it is.
  StreamSink calls_echo{stdout, false};
  kvel::platform::System system;
  kvel::platform::FileSystem files;
  kvel::platform::TextScreen screen;
  kvel::platform::ScriptedKeyboard keyboard;
  kvel::platform::NullPresenter presenter;
  // velrun has no interactive drawing mode; messages shown in the status area of the screen
  // are printed as well.
  kvel::BatchDrawingSession batch_session{kvel::BatchDrawingSession::Messages::Printed};
  kvel::CallPrinter call_printer;
  kvel::Context context;
};

// --eval: the result comes first, then the messages the compile and evaluation reported.
int evaluate(Batch& batch, const Options& options) {
  batch.screen.set_console_echo(nullptr);
  // The tables a script's expressions see (the standard markers among them) are set up as a
  // compile sets them up.
  batch.context.parser.reset();
  kvel::EvalResult result = batch.context.expressions.evaluate_text(options.eval_text);
  std::printf("%s\n", result.formatted().c_str());
  print_stored_messages(batch.context.messages);
  return batch.status();
}

// --typeset: the laid-out p-code of the text, measured on a fresh system (font RM, height 1),
// then its box and the messages.
int typeset(Batch& batch, const Options& options) {
  batch.screen.set_console_echo(nullptr);
  kvel::Box box = batch.context.typesetter.measure_text(options.typeset_text, options.width);
  for (const std::string& line : kvel::describe_text_pcode(batch.context.typesetter.pcode()))
    std::printf("%s\n", line.c_str());
  auto g = [](double v) { return std::abs(v) < 1e-9 ? 0.0 : v; };
  std::printf("box %g %g %g %g\n", g(box.xmin), g(box.ymin), g(box.xmax), g(box.ymax));
  print_stored_messages(batch.context.messages);
  return batch.status();
}

// Loads the script into the buffer (from standard input for "-"); false (reported) when it
// cannot be read. `cut` tells whether it was too long to be loaded whole.
bool load_script(Batch& batch, const Options& options, bool& cut) {
  const char* name = options.file.c_str();
  if (options.file == kStandardStream) {
    name = texts::kStandardInputName;
    batch.context.buffer.load_stream(stdin, name);
  } else {
    if (!batch.files.exists(options.file)) {
      std::fprintf(stderr, texts::kCannotOpen, name, std::strerror(ENOENT));
      return false;
    }
    int error = 0;
    kvel::platform::File probe = batch.files.open_read(options.file, error);
    if (!probe.is_open()) {
      std::fprintf(stderr, texts::kCannotOpen, name, kvel::platform::error_text(error));
      return false;
    }
    batch.context.buffer.load_script(options.file);
  }
  // A file longer than the buffer holds is run as far as it was loaded, and says so.
  cut = batch.context.buffer.load_was_cut();
  if (cut) std::fprintf(stderr, texts::kFileCut, name, batch.context.buffer.cut_at_line());
  return true;
}

// --calls: the drawing goes to the recording device, whose calls are printed as they happen,
// each message as its plain line.
void record_calls(Batch& batch, kvel::RecordingDevice& recorder) {
  recorder.observe(&batch.call_printer);
  batch.screen.set_console_echo(&batch.calls_echo);
  batch.context.device = &recorder;
}

// -o: where the drawing is written, and for `-o -` the temporary file it is written to first
// (PDF, PostScript and PNG are not written front to back) and standard output set aside.
class OutputTarget {
 public:
  ~OutputTarget() {
    if (!m_temporary.empty()) m_files.remove(m_temporary);
  }
  OutputTarget(kvel::platform::FileSystem& files, kvel::platform::System& system)
      : m_files(files), m_system(system) {}

  // The file the device writes; empty (reported) when it cannot be made.
  std::string open(const Options& options) {
    if (options.output != kStandardStream) return options.output;
    int error = 0;
    if (!m_stdout.set_aside(error)) return report(texts::kStandardOutputName, error);
    std::optional<std::string> directory = m_system.getenv("TMPDIR");
    std::string prefix = (directory && !directory->empty() ? *directory : "/tmp") + "/velrun";
    kvel::platform::File file = m_files.create_unique(prefix, m_temporary, error);
    if (!file.is_open()) return report(prefix.c_str(), error);
    m_files.close(file);
    return m_temporary;
  }
  // The name the output is known by in a report.
  std::string name(const Options& options) const {
    return m_temporary.empty() ? options.output : texts::kStandardOutputName;
  }
  // Hands the written file to standard output (for `-o -`); false (reported) on failure.
  bool deliver(const std::string& written) {
    if (m_temporary.empty()) return true;
    int error = 0;
    bool copied = m_stdout.copy_file(written, error);
    m_files.remove(written);
    if (!copied) report(texts::kStandardOutputName, error);
    return copied;
  }

 private:
  std::string report(const char* what, int error) {
    std::fprintf(stderr, texts::kCannotWrite, what, std::strerror(error));
    return {};
  }
  kvel::platform::FileSystem& m_files;
  kvel::platform::System& m_system;
  kvel::platform::StandardOutput m_stdout;
  std::string m_temporary;
};

// Runs the script (or only compiles it, --records) on the device chosen by the options.
int run_script(Batch& batch, const Options& options) {
  kvel::Context& context = batch.context;
  OutputTarget target(batch.files, batch.system);
  std::string output_path;
  if (options.has(kOutput) && (output_path = target.open(options)).empty()) return 2;

  bool cut = false;
  if (!load_script(batch, options, cut)) return 2;

  kvel::RecordingDevice recorder;
  if (options.has(kCalls)) record_calls(batch, recorder);

  // -o: the drawing goes to the file device of the output file's format.
  std::unique_ptr<kvel::VectorDevice> output;
  if (options.has(kOutput)) {
    std::string why;
    kvel::OutputOptions output_options;
    output_options.dpi = options.dpi;
    output_options.title = kvel::document_title(options.file, options.output);
    output = kvel::make_output_device(context.output_services(), output_path, output_options, why, options.format);
    if (!output) {
      std::fprintf(stderr, texts::kCannotStart, why.c_str());
      return 2;
    }
    // A run stopped by the abort key (Ctrl-C, Esc) writes no file.
    output->set_stopped_check(&context.abort);
    context.device = output.get();
  }

  if (options.has(kRecords)) {
    context.driver.compile_pass();
    print_records(context.driver);
    context.driver.release_records();
  } else {
    batch.keyboard.push(kvel::platform::key_for_char(static_cast<std::uint8_t>(options.answer)));
    context.driver.compile_and_run();
  }
  if (output) {
    // A script that never opened its page still gets its empty default page.
    if (!output->opened()) {
      context.graphics.G_OPEN(kvel::GraphicsState::kDefaultPageSize,
                              kvel::GraphicsState::kDefaultPageSize);
      context.graphics.close_page();
    }
    context.device = &context.screen_device;
    if (output->stopped()) return 1;
    if (!output->written()) {
      std::fprintf(stderr, texts::kCannotWrite, target.name(options).c_str(),
                   output->failure().c_str());
      return 2;
    }
    if (!target.deliver(output_path)) return 2;
  }
  if (options.has(kPng)) {
    kvel::platform::PngResult written = context.screen_raster.write_screen(options.png);
    if (!written.ok) {
      std::fprintf(stderr, texts::kCannotWrite, options.png.c_str(), written.message.c_str());
      return 2;
    }
  }
  return batch.status() > 0 || cut ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (std::optional<int> status = read_command_line(argc, argv, options)) return *status;
  Batch batch(argv[0]);
  if (options.has(kEval)) return evaluate(batch, options);
  if (options.has(kTypeset)) return typeset(batch, options);
  return run_script(batch, options);
}
