// graph_wizard and ask_default.
#include "editor/graph_wizard.h"

#include <iterator>
#include <vector>

#include "editor/file_chooser.h"
#include "editor/form_host.h"
#include "editor/forms_texts.h"
#include "base/text_buffer.h"
#include "platform/text_screen.h"

namespace kvel {

namespace texts = forms_texts;

namespace {

// The markers the wizard gives datasets, in turn.
constexpr const char* kWizardMarkers[] = {"dot",      "square", "fcircle", "club", "diamond",
                                          "triangle", "snake",  "otimes",  "odot"};
// This text is both the default offered for the axis limits and the answer range_part looks for,
// so the two uses must stay the same.
constexpr const char* kAutoScale = "auto-scale";

// The number the answer starts with (its leading digits), at most `limit`.
int leading_number(const std::string& answer, int limit) {
  // Returning at the limit inside the loop also keeps the number from overflowing: with limit 100,
  // "250" goes 2, 25, 250 and comes back as 100. An answer that does not start with a digit gives
  // 0, and the loop that uses the count then does nothing.
  int number = 0;
  for (char c : answer) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    if (number >= limit) return limit;
  }
  return number;
}

// A plain positive number ("24", "10.5"), or for `whole` a count of digits only.
bool is_number(const std::string& answer, bool whole) {
  if (answer.empty() || answer.size() > 12) return false;
  bool digits = false, point = false;
  for (char c : answer) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point && !whole) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

bool is_yes(const std::string& answer) {
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// "min 3 " for an answer other than auto-scale; empty for auto-scale.
std::string range_part(const char* word, const std::string& answer) {
  // The match is exact, letter case included. Any other answer is copied as typed.
  if (answer == kAutoScale) return "";
  return std::string(word) + " " + answer + " ";
}

}  // namespace

int GraphWizard::ask_default(std::string& answer, const std::string& question,
                             const std::string& fallback) {
  answer.clear();
  int result = m_host.prompt_inline(answer, question + " [" + fallback + "] ", kAnswerLength);
  if (result == 0 && answer.empty()) answer = fallback;
  return result;
}

// The same for an answer that must be a number (a count when `whole`): asked again until it
// is one.
int GraphWizard::ask_number(std::string& answer, const std::string& question,
                            const std::string& fallback, bool whole) {
  for (;;) {
    int result = ask_default(answer, question, fallback);
    if (result != 0 || is_number(answer, whole)) return result;
    m_host.show_status(texts::kNotANumber);
  }
}

void GraphWizard::graph_wizard() {
  m_host.normal_colors();
  m_screen.set_window(1, 1, platform::TextScreen::kColumns, platform::TextScreen::kRows);
  m_screen.clear_window();
  m_screen.goto_xy(1, 1);
  m_buffer.append_line("amove 0 0");
  m_buffer.append_line("begin graph");
  m_screen.console_write(texts::kWizardIntro);
  m_screen.console_write(texts::kWizardDefaults);
  // The result is ignored on purpose of the block's shape: "begin graph" is already in the buffer,
  // so "end graph" must follow even after a cancel. The lines answered up to then stay in the
  // script.
  ask_questions();
  m_buffer.append_line("end graph");
}

// The questions in order; each answer's line is appended as soon as it is known. False when
// a question was cancelled.
bool GraphWizard::ask_questions() {
  std::string width, height;
  if (ask_number(width, texts::kAskWidth, "24", false) != 0) return false;
  if (ask_number(height, texts::kAskHeight, "18", false) != 0) return false;
  m_buffer.append_line("\tsize " + width + " " + height);

  std::string answer;
  if (ask_number(answer, texts::kAskFileCount, "1", true) != 0) return false;
  int files = leading_number(answer, kMaxDataFiles);
  for (int i = 0; i < files; ++i) {
    std::string name;
    if (ask_default(name, texts::kAskFileName, "*.dat") != 0) return false;
    if (name.find('*') != std::string::npos) {
      std::vector<platform::Cell> saved = m_screen.save_rect(platform::ScreenRect{});
      platform::ScreenRect window = m_screen.window();
      std::uint8_t attribute = m_screen.attribute();
      int x = m_screen.where_x(), y = m_screen.where_y();
      std::string chosen;
      bool picked = m_chooser.choose_file(chosen, name) == 0;
      m_screen.restore_rect(platform::ScreenRect{}, saved);
      m_screen.set_window(window.left, window.top, window.right, window.bottom);
      m_screen.set_attribute(attribute);
      m_screen.goto_xy(x, y);
      // A chooser left without a choice gives no data line: a pattern is no file.
      if (!picked) continue;
      name = chosen;
    }
    m_buffer.append_line("\tdata " + name);
  }

  for (const char* axis : {"xaxis", "yaxis"}) {
    std::string low, high;
    bool x = axis[0] == 'x';
    if (ask_default(low, x ? texts::kAskXMin : texts::kAskYMin, kAutoScale) != 0) return false;
    if (ask_default(high, x ? texts::kAskXMax : texts::kAskYMax, kAutoScale) != 0) return false;
    m_buffer.append_line("\t" + std::string(axis) + " " + range_part("min", low) + " " +
                         range_part("max", high) + " ");
  }

  if (ask_number(answer, texts::kAskDatasetCount, "1", true) != 0) return false;
  int datasets = leading_number(answer, kMaxDatasets);
  if (ask_default(answer, texts::kAskLines, "no") != 0) return false;
  std::string line_part = is_yes(answer) ? "lstyle 1" : "";
  if (ask_default(answer, texts::kAskMarkers, "yes") != 0) return false;
  bool markers = is_yes(answer);
  std::string marker_part = markers ? "marker" : "";
  for (int d = 1; d <= datasets; ++d) {
    std::string name =
        markers ? kWizardMarkers[static_cast<std::size_t>(d - 1) % std::size(kWizardMarkers)] : "";
    m_buffer.append_line("\td" + std::to_string(d) + " " + line_part + " " + marker_part + " " +
                         name);
  }
  return true;
}

}  // namespace kvel
