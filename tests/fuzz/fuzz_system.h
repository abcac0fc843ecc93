// A whole kvel system for one fuzz input, built as the tests build theirs, with three changes
// that keep a fuzzing run meaningful:
//   - a run budget: after a fixed number of polls of the keyboard the user "presses Esc", so
//     a script that loops for ever is stopped, not reported;
//   - the end of the program (the fatal abort) throws `ProgramEnded` instead of exiting, so
//     the target can tell an orderly fatal abort from a fault;
//   - a single heap request above `kLargestRequest` fails as an exhausted heap would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <filesystem>
#include <map>
#include <string_view>

#include "device/recording_device.h"
#include "font_fixture.h"
#include "main/context.h"
#include "platform/graphics_presenter.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "test_system.h"

namespace kvel::fuzzing {

struct ProgramEnded {
  int status = 0;
};

class FuzzHeapSystem : public testing::FakeSystem {
 public:
  static constexpr std::size_t kLargestRequest = 64u << 20;
  void* heap_alloc(std::size_t size) override {
    return size > kLargestRequest ? nullptr : FakeSystem::heap_alloc(size);
  }
  void* heap_zalloc(std::size_t size) override {
    return size > kLargestRequest ? nullptr : FakeSystem::heap_zalloc(size);
  }
  [[noreturn]] void exit_program(int status) override { throw ProgramEnded{status}; }
};

// The scripted keyboard with a budget of polls. Once the budget is spent, Esc is always
// waiting: a run stops at its next poll, and the questions after it are answered with Esc.
// With `end_when_spent`, a read then ends the input instead (the editor would otherwise be
// asked for keys for ever).
class BudgetKeyboard : public platform::Keyboard {
 public:
  static constexpr long kPolls = 3000;
  explicit BudgetKeyboard(platform::ScriptedKeyboard& keys) : m_keys(keys) {}
  platform::BiosKey read_key() override {
    if (!spent()) return m_keys.read_key();
    if (end_when_spent) throw platform::ScriptedKeyboard::Exhausted{};
    return platform::key_for_char(27);
  }
  bool key_waiting() override {
    ++m_polls;
    return spent() || m_keys.key_waiting();
  }
  platform::BiosKey peek_key() override {
    return spent() ? platform::key_for_char(27) : m_keys.peek_key();
  }
  std::uint8_t shift_state() override { return m_keys.shift_state(); }
  bool spent() const { return m_polls > kPolls; }
  bool end_when_spent = false;

 private:
  platform::ScriptedKeyboard& m_keys;
  long m_polls = 0;
};

struct FuzzSystem {
  FuzzSystem() : context({system, files, screen, keyboard, presenter}) {
    context.device = &recorder;
    // The device's log would grow with every call of a long run; nothing reads it here.
    recorder.observe(&log_limit);
    screen.set_console_echo(&console_sink);
  }
  testing::ScratchDirectory scratch;
  FuzzHeapSystem system;
  testing::FaultyFileSystem files{scratch.path()};
  platform::ScriptedKeyboard keys{platform::ScriptedKeyboard::WhenEmpty::Enter};
  BudgetKeyboard keyboard{keys};
  platform::TextScreen screen;
  platform::NullPresenter presenter;
  RecordingDevice recorder;
  // Keeps the recorder's log short.
  struct LogLimit : RecordingObserver {
    explicit LogLimit(RecordingDevice& recorder) : recorder(recorder) {}
    void recorded(std::string_view) override {
      if (recorder.lines().size() > 4096) recorder.clear();
    }
    RecordingDevice& recorder;
  } log_limit{recorder};
  Context context;
  std::string console;  // what was printed on the console (the start of it)
  testing::StringSink console_sink{console, 1 << 16};

  // A font directory whose fonts all share one small metric file and one vector file, so
  // that texts and markers are set instead of ending in the fatal abort of a missing font.
  void write_fonts() {
    using namespace testing;
    std::filesystem::create_directories(scratch.file("font"));
    std::string dat;
    for (const char* font : {"rm 1", "texsy 2", "rmi 3", "rmb 4", "ss 5", "tt 6", "pldr 83",
                             "plsr 84", "marker 50"})
      dat += std::string(font) + " f.fmt f.fve\n";
    scratch.write("font/font.dat", dat);
    Bytes metrics = testing::metric_file(0.3f, 0.1f, 0.1f, {{'A', {0.7f, 0, 0, 0.7f, 0.7f}},
                                                  {'f', {0.3f, 0, 0, 0.3f, 0.7f}}},
                                {{'f', {{'i', 12}}, {{'f', -0.02f}}}});
    scratch.write("font/f.fmt", std::string(metrics.begin(), metrics.end()));
    std::map<int, Bytes> glyphs;
    for (int c = 1; c < 128; ++c) glyphs[c] = {1, 0, 0, 2, 50, 50, 4, 5, 0};
    Bytes vectors = testing::vector_file(glyphs);
    scratch.write("font/f.fve", std::string(vectors.begin(), vectors.end()));
  }
};

// Runs `body`; a fatal abort is an orderly end unless its message shows a broken invariant
// of the program (a block that is not the allocator's, a line that does not exist), which is
// reported as a fault.
template <typename Body>
void run_guarded(FuzzSystem& sys, Body body) {
  try {
    body();
  } catch (const ProgramEnded&) {
    for (const char* broken : {"not mine", "linset zero"})
      if (sys.console.find(broken) != std::string::npos) __builtin_trap();
  } catch (const platform::ScriptedKeyboard::Exhausted&) {
  }
}

// Splits the input at the first occurrence of `separator`: the part before and the rest.
inline std::pair<std::string_view, std::string_view> split(std::string_view input,
                                                           std::string_view separator) {
  std::size_t at = input.find(separator);
  if (at == std::string_view::npos) return {input, {}};
  return {input.substr(0, at), input.substr(at + separator.size())};
}

}  // namespace kvel::fuzzing
