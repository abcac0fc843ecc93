// The new-graph wizard: a few questions on the text screen, answered or left at their
// defaults, and a simple graph block appended to the end of the script.
#pragma once

#include <cstddef>
#include <string>

namespace kvel {

class FileChooser;
class FormHost;
class TextBuffer;
namespace platform {
class TextScreen;
}

class GraphWizard {
 public:
  static constexpr std::size_t kAnswerLength = 79;
  // Counts beyond these are taken as these: a graph has dataset numbers up to 100.
  static constexpr int kMaxDataFiles = 100;
  static constexpr int kMaxDatasets = 100;

  GraphWizard(TextBuffer& buffer, platform::TextScreen& screen, FormHost& host,
              FileChooser& chooser)
      : m_buffer(buffer), m_screen(screen), m_host(host), m_chooser(chooser) {}

  void graph_wizard();

  // ask_default: the question with " [default] ", the answer edited after it; an empty answer
  // becomes the default. 0 confirmed, 1 cancelled.
  int ask_default(std::string& answer, const std::string& question, const std::string& fallback);
  int ask_number(std::string& answer, const std::string& question, const std::string& fallback,
                 bool whole);

 private:
  bool ask_questions();

  TextBuffer& m_buffer;
  platform::TextScreen& m_screen;
  FormHost& m_host;
  FileChooser& m_chooser;
};

}  // namespace kvel
