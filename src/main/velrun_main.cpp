// velrun: KVEL without the editor, for batch use and tests. Loads a script, compiles and runs
// it with a scripted keyboard, and prints every message line on standard output. The drawing
// goes to the screen device with no display; `--png` writes the screen as a PNG file at the
// end.
//
//   velrun [--records | --calls | --png PNGFILE | -o FILE [--dpi N]] [--answer y|n] FILE
//   velrun --eval TEXT
//   velrun --typeset TEXT [--width W]
//
// `-o FILE` (`--output FILE`) writes the drawing as a PDF, SVG, EPS, PS or PNG file, chosen by
// the extension; `--dpi N` is the PNG's resolution.
//
// Exit status: 0 when no message was reported, 1 when some were (or the file was too long to be
// loaded whole), 2 when it cannot start (or the PNG or output file cannot be written).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "device/recording_device.h"
#include "main/batch_session.h"
#include "main/context.h"
#include "main/file_output.h"
#include "main/startup.h"
#include "platform/graphics_presenter.h"

namespace {

// What velrun says on standard error (printf formats, checked against their arguments where
// they are used), and why it refuses a command line.
namespace texts {
constexpr const char* kUsage =
    "velrun: %s\nusage: velrun [--records | --calls | --png PNGFILE | -o FILE [--dpi N]]"
    " [--answer y|n] FILE\n"
    "       velrun --eval TEXT\n"
    "       velrun --typeset TEXT [--width W]\n";
constexpr const char* kPngName = "--png needs a file name";
constexpr const char* kOutputName = "-o needs a file name";
constexpr const char* kDpiMissing = "--dpi needs a number";
constexpr const char* kDpiRange = "--dpi takes a whole number from 10 to 4800";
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
constexpr const char* kCannotOpen = "velrun: cannot open %s: %s\n";
constexpr const char* kFileCut =
    "velrun: %s has too many lines; lines from %d on were not loaded\n";
constexpr const char* kCannotStart = "velrun: %s\n";
constexpr const char* kCannotWrite = "velrun: cannot write %s: %s\n";
}  // namespace texts

struct Options {
  bool records = false;
  bool calls = false;
  bool eval = false;
  bool typeset = false;
  std::string typeset_text;
  double width = 0;
  std::string png;  // --png: where the screen is written
  std::string output;  // -o: the file the drawing is written to
  int dpi = kvel::OutputOptions::kDefaultDpi;
  bool dpi_given = false;
  std::string eval_text;
  char answer = 'n';
  std::string file;
};

int usage(const char* why) {
  std::fprintf(stderr, texts::kUsage, why);
  return 2;
}

// Prints each stored record: its index, a colon, then each word as an unsigned number.
void print_records(const kvel::Driver& driver) {
  for (int i = 1; i <= driver.line_count(); ++i) {
    std::string line = std::to_string(i) + ":";
    for (std::uint32_t word : driver.record(i)) line += " " + std::to_string(word);
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--records") {
      options.records = true;
    } else if (arg == "--calls") {
      options.calls = true;
    } else if (arg == "--png") {
      if (++i >= argc || argv[i][0] == '\0') return usage(texts::kPngName);
      options.png = argv[i];
    } else if (arg == "-o" || arg == "--output") {
      if (++i >= argc || argv[i][0] == '\0') return usage(texts::kOutputName);
      options.output = argv[i];
    } else if (arg == "--dpi") {
      if (++i >= argc) return usage(texts::kDpiMissing);
      char* end = nullptr;
      long dpi = std::strtol(argv[i], &end, 10);
      if (end == argv[i] || *end != '\0' || dpi < kvel::OutputOptions::kMinDpi ||
          dpi > kvel::OutputOptions::kMaxDpi)
        return usage(texts::kDpiRange);
      options.dpi = static_cast<int>(dpi);
      options.dpi_given = true;
    } else if (arg == "--eval") {
      if (++i >= argc) return usage(texts::kEvalMissing);
      options.eval = true;
      options.eval_text = argv[i];
    } else if (arg == "--typeset") {
      if (++i >= argc) return usage(texts::kTypesetMissing);
      options.typeset = true;
      options.typeset_text = argv[i];
    } else if (arg == "--width") {
      if (++i >= argc) return usage(texts::kWidthMissing);
      char* end = nullptr;
      options.width = std::strtod(argv[i], &end);
      if (end == argv[i] || *end != '\0' || !(options.width >= 0))
        return usage(texts::kWidthRange);
    } else if (arg == "--answer") {
      if (++i >= argc) return usage(texts::kAnswerMissing);
      std::string_view a = argv[i];
      if (a != "y" && a != "n" && a != "Y" && a != "N") return usage(texts::kAnswerValue);
      options.answer = a[0];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage((texts::kUnknownOption + std::string(arg)).c_str());
    } else if (options.file.empty()) {
      options.file = arg;
    } else {
      return usage(texts::kOneFile);
    }
  }
  if (options.typeset && (options.eval || !options.file.empty() || options.records ||
                          options.calls || !options.png.empty() || !options.output.empty()))
    return usage(texts::kTypesetAlone);
  if (options.file.empty() && !options.eval && !options.typeset) return usage(texts::kNoFile);
  if (!options.png.empty() && (options.records || options.calls || options.eval))
    return usage(texts::kPngAlone);
  if (!options.output.empty() &&
      (options.records || options.calls || options.eval || !options.png.empty()))
    return usage(texts::kOutputAlone);
  if (options.dpi_given && options.output.empty()) return usage(texts::kDpiAlone);

  kvel::platform::System system;
  kvel::platform::FileSystem files;
  kvel::platform::TextScreen screen;
  kvel::platform::ScriptedKeyboard keyboard(kvel::platform::ScriptedKeyboard::WhenEmpty::Enter);
  screen.set_console_echo([](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  });
  kvel::platform::NullPresenter presenter;  // no display: the screen stays off screen
  // velrun has no interactive drawing mode; messages shown in the status area of the screen
  // are printed as well.
  kvel::BatchDrawingSession batch_session(kvel::BatchDrawingSession::Messages::Printed);
  kvel::Context context({system, files, screen, keyboard, presenter, &batch_session});
  context.memory.allocate_reserve();
  context.startup.program_dir = kvel::directory_of(system.program_path(argv[0]));
  context.abort.install_signal_handlers();
  context.buffer.size_line_table(kvel::TextBuffer::kInitialCapacity);

  if (options.eval) {
    // The result comes first, then the messages the compile and evaluation reported.
    screen.set_console_echo(nullptr);
    // The tables a script's expressions see (the standard markers among them) are set up as
    // a compile sets them up.
    context.parser.reset();
    kvel::EvalResult result = context.expressions.evaluate_text(options.eval_text);
    std::printf("%s\n", result.formatted().c_str());
    for (int i = 1; i <= context.messages.stored_count(); ++i) {
      std::string_view line = context.messages.stored_line(i);
      std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    }
    return context.messages.errors() > 0 ? 1 : 0;
  }

  if (options.typeset) {
    // The laid-out p-code of the text, measured on a fresh system (font RM, height 1), then
    // its box and the messages.
    screen.set_console_echo(nullptr);
    kvel::Box box = context.typesetter.measure_text(options.typeset_text, options.width);
    for (const std::string& line : kvel::describe_text_pcode(context.typesetter.pcode()))
      std::printf("%s\n", line.c_str());
    auto g = [](double v) { return std::abs(v) < 1e-9 ? 0.0 : v; };
    std::printf("box %g %g %g %g\n", g(box.xmin), g(box.ymin), g(box.xmax), g(box.ymax));
    for (int i = 1; i <= context.messages.stored_count(); ++i) {
      std::string_view line = context.messages.stored_line(i);
      std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    }
    return context.messages.errors() > 0 ? 1 : 0;
  }

  if (!files.exists(options.file)) {
    std::fprintf(stderr, texts::kCannotOpen, options.file.c_str(), std::strerror(ENOENT));
    return 2;
  }
  int error = 0;
  {
    kvel::platform::File probe = files.open_read(options.file, error);
    if (!probe.is_open()) {
      std::fprintf(stderr, texts::kCannotOpen, options.file.c_str(), std::strerror(error));
      return 2;
    }
  }
  context.buffer.load_script(options.file);
  // A file longer than the buffer holds is run as far as it was loaded, and says so.
  bool cut = context.buffer.load_was_cut();
  if (cut)
    std::fprintf(stderr, texts::kFileCut, options.file.c_str(), context.buffer.cut_at_line());

  // --calls: the drawing goes to the recording device, whose calls are printed as they happen,
  // each message as its plain line.
  kvel::RecordingDevice recorder;
  kvel::CallPrinter call_printer;
  if (options.calls) {
    recorder.observe(&call_printer);
    screen.set_console_echo([](std::string_view text) {
      // Message lines come through the device; other console text is printed as it is.
      std::fwrite(text.data(), 1, text.size(), stdout);
    });
    context.device = &recorder;
  }

  // -o: the drawing goes to the file device of the output file's format.
  std::unique_ptr<kvel::VectorDevice> output;
  if (!options.output.empty()) {
    std::string why;
    kvel::OutputOptions output_options;
    output_options.dpi = options.dpi;
    output_options.title = kvel::document_title(options.file, options.output);
    output = kvel::make_output_device(context, options.output, output_options, why);
    if (!output) {
      std::fprintf(stderr, texts::kCannotStart, why.c_str());
      return 2;
    }
    context.device = output.get();
  }

  if (options.records) {
    context.driver.compile_pass();
    print_records(context.driver);
    context.driver.release_records();
  } else {
    keyboard.push(kvel::platform::key_for_char(static_cast<std::uint8_t>(options.answer)));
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
    if (!output->written()) {
      std::fprintf(stderr, texts::kCannotWrite, options.output.c_str(),
                   output->failure().c_str());
      return 2;
    }
  }
  if (!options.png.empty()) {
    kvel::platform::PngResult written = context.screen_raster.write_screen(options.png);
    if (!written.ok) {
      std::fprintf(stderr, texts::kCannotWrite, options.png.c_str(),
                   written.message.c_str());
      return 2;
    }
  }
  return context.messages.errors() > 0 || cut ? 1 : 0;
}
