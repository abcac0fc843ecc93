// The low layers of kvel for their own tests, without the rest of the program: the test
// system's platform (a fake system, files in a scratch directory, a scripted keyboard, the
// in-memory screen), the base layer (allocator, messages, abort, console, status line, script
// buffer, tokenizer) and the variables and expressions above it. The expressions' ports keep
// their stand-ins until a test connects its own.
#pragma once

#include <string>
#include <vector>

#include "base/abort.h"
#include "base/console.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/status_line.h"
#include "base/text_buffer.h"
#include "base/tokenizer.h"
#include "expr/expressions.h"
#include "expr/variables.h"
#include "test_system.h"

namespace kvel::testing {

struct LowLayers {
  LowLayers() {
    screen.set_console_echo(&console_sink);
  }
  LowLayers(const LowLayers&) = delete;
  LowLayers& operator=(const LowLayers&) = delete;

  // The stored message lines without the "=== " source echoes.
  std::vector<std::string> stored_messages() const {
    std::vector<std::string> lines;
    for (int i = 1; i <= messages.stored_count(); ++i) {
      std::string line(messages.stored_line(i));
      if (!line.starts_with("=== ")) lines.push_back(line);
    }
    return lines;
  }

  ScratchDirectory scratch;
  FakeSystem system;
  FaultyFileSystem files{scratch.path()};
  platform::ScriptedKeyboard keyboard;
  platform::TextScreen screen;
  int trace_flag = 0;
  // In the order the program builds them; the allocator goes last.
  Memory memory{system, messages, abort};
  Messages messages{memory, buffer, trace_flag};
  AbortControl abort{AbortServices{system, keyboard, screen, console, status_line, buffer}};
  Console console{screen, memory, system};
  StatusLine status_line{screen};
  TextBuffer buffer{TextBufferServices{memory, messages, status_line, console, abort, files,
                                       system, keyboard}};
  Tokenizer tokenizer{messages};
  Variables variables{memory, messages};
  Expressions expressions{messages, variables, tokenizer, system};
  // The console output printed so far.
  std::string console_text;
  StringSink console_sink{console_text};
};

}  // namespace kvel::testing
