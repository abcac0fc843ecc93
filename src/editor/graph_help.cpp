// graph_help: the topic mapping, the search for the heading and the paging of its text.
#include "editor/graph_help.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/key_reader.h"
#include "editor/form_host.h"
#include "editor/forms_texts.h"
#include "base/key_reader.h"
#include "platform/files.h"
#include "platform/text_screen.h"

namespace kvel {

namespace texts = forms_texts;
using platform::make_attribute;

namespace {

constexpr std::uint8_t kTitleAttribute = make_attribute(platform::kWhite, platform::kBlue);
constexpr std::uint8_t kTextAttribute = make_attribute(platform::kYellow, platform::kBlue);
constexpr int kTabWidth = 8;
constexpr char kTopicMark = '3', kSubtopicMark = '4';

// Topics that share the help of another: each with the topic it is shown under and, when
// set, the subtopic it is shown with.
struct TopicAlias {
  // The lookup compares this field with the topic word alone, so a subtopic in the request plays
  // no part in the match.
  const char* topic;
  const char* shown_as;
  const char* subtopic;
};
constexpr TopicAlias kTopicAliases[] = {
    {"yaxis", "xaxis", nullptr},     {"y2axis", "xaxis", nullptr},
    {"x2axis", "xaxis", nullptr},    {"ylabels", "xlabels", nullptr},
    {"y2labels", "xlabels", "off"},  {"x2labels", "xlabels", "off"},
    {"ynames", "xnames", nullptr},   {"y2names", "xnames", nullptr},
    {"x2names", "xnames", nullptr},  {"ytitle", "xtitle", nullptr},
    {"y2title", "xtitle", nullptr},  {"x2title", "xtitle", nullptr},
    {"title", "xtitle", nullptr},
};
constexpr const char* kDatasetTopic = "dn";
constexpr const char* kEditorTopic = "edt";  // the editor's own help (F1 in the editor)

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The second word of a heading line (words end at blanks and newlines).
std::string_view second_word(std::string_view line) {
  // With one word on the line, p reaches line.size() and the result is an empty view. The view
  // points into `line`, so a caller must copy it before reading the next line.
  std::size_t p = 0;
  auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r'; };
  while (p < line.size() && !blank(line[p])) ++p;
  while (p < line.size() && blank(line[p])) ++p;
  std::size_t end = p;
  while (end < line.size() && !blank(line[end])) ++end;
  return line.substr(p, end - p);
}

// One line of the help file, at most kLineLength characters (a longer one comes in pieces),
// without its newline; false at the end of the file.
bool read_line(std::FILE* file, std::string& line) {
  // The extra byte holds the terminator. A line of 100 characters comes as 89 and, on the next
  // call, the remaining 11.
  char buffer[GraphHelp::kLineLength + 1];
  if (!std::fgets(buffer, sizeof buffer, file)) return false;
  line.assign(buffer, std::strlen(buffer));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

std::string expand_tabs(std::string_view line) {
  std::string cells;
  for (char c : line) {
    if (c == '\t') {
      // The body runs before the test, so a tab adds at least one space: after 3 cells it fills up
      // to 8, and after 8 cells it goes on to 16.
      do cells += ' ';
      while (cells.size() % kTabWidth != 0);
    } else {
      cells += c;
    }
  }
  return cells;
}

}  // namespace

GraphHelp::Topic GraphHelp::map_topic(std::string_view topic_text) {
  Topic result;
  std::size_t blank = topic_text.find(' ');
  result.topic = std::string(topic_text.substr(0, blank));
  if (blank != std::string_view::npos) result.subtopic = std::string(topic_text.substr(blank + 1));
  if (result.topic.size() == 2 && result.topic[0] == 'd') result.topic = kDatasetTopic;
  for (const TopicAlias& alias : kTopicAliases) {
    if (result.topic != alias.topic) continue;
    result.topic = alias.shown_as;
    // The second axis's labels toggle ("x2labels on") is the first's "off"; its other words
    // (hei, dist, ...) are the first's words of the same name.
    if (alias.subtopic && (result.subtopic.empty() || result.subtopic == "on"))
      result.subtopic = alias.subtopic;
    break;
  }
  return result;
}

void GraphHelp::title(const Topic& topic) {
  char text[200];
  if (topic.topic == kEditorTopic && topic.subtopic.empty())
    std::snprintf(text, sizeof text, "%s", texts::kEditorHelpTitle);
  else
    std::snprintf(text, sizeof text, texts::kHelpTitleFormat, topic.topic.c_str(),
                  topic.subtopic.c_str());
  m_screen.write_at(1, 1, std::string_view(text).substr(0, platform::TextScreen::kColumns),
                    kTitleAttribute);
}

namespace {

// Reads the help file up to the heading of `topic`; false at the end of the file.
bool seek_heading(std::FILE* file, const GraphHelp::Topic& topic) {
  std::string line;
  std::string last_topic;
  while (read_line(file, line)) {
    if (line.empty()) continue;
    if (line[0] == kTopicMark) {
      last_topic = std::string(second_word(line));
      if (topic.subtopic.empty() && last_topic == topic.topic) return true;
    } else if (line[0] == kSubtopicMark && !topic.subtopic.empty() &&
               last_topic == topic.topic && second_word(line) == topic.subtopic) {
      return true;
    }
  }
  return false;
}

constexpr const char* kIndexTopic = "index";
constexpr int kOpenFailed = -1;  // what show gives when the help file cannot be read
constexpr const char* kNameKinds[] = {"command", "function", "set", "tex", "begin"};

std::string lower(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

}  // namespace

bool GraphHelp::has_topic(std::string_view topic_text) {
  int error = 0;
  platform::File file = m_files.open_read(m_host.help_file(), error);
  if (!file.is_open()) return false;
  const bool found = seek_heading(file.stream(), map_topic(topic_text));
  m_files.close(file);
  return found;
}

std::vector<std::string> GraphHelp::topics_for_name(std::string_view name) {
  std::string word = lower(name);
  while (!word.empty() && word.front() == ' ') word.erase(word.begin());
  while (!word.empty() && word.back() == ' ') word.pop_back();
  std::vector<std::string> topics;
  if (word.empty()) return topics;
  topics.push_back(word);
  if (word.find(' ') != std::string::npos) return topics;
  if (word[0] == '\\') word.erase(0, 1);
  for (const char* kind : kNameKinds) topics.push_back(std::string(kind) + " " + word);
  return topics;
}

void GraphHelp::graph_help(std::string_view topic_text) {
  m_host.show_status(texts::kHelpIndexHint);
  int key = show(map_topic(topic_text));
  while (key == kCmdHelp) key = index();
  if (key != kOpenFailed) m_host.restore_help_line();  // else the status line says why
}

int GraphHelp::index() {
  int key = show(Topic{kIndexTopic, ""});
  if (key == kOpenFailed || key == kCmdQuit) return key;
  std::string answer;
  m_screen.set_attribute(kTitleAttribute);
  m_screen.goto_xy(1, kNextScreenRow);
  if (m_host.prompt_inline(answer, texts::kHelpIndexQuestion, kWordLength) != 0) return 0;
  for (const std::string& candidate : topics_for_name(answer))
    if (has_topic(candidate)) return show(map_topic(candidate));
  if (answer.empty()) return 0;
  return show(map_topic(answer));  // says that there is no such topic
}

int GraphHelp::show(const Topic& topic) {
  m_screen.set_window(1, 1, platform::TextScreen::kColumns, kNextScreenRow);
  m_screen.set_attribute(kTitleAttribute);
  m_screen.clear_window();
  title(topic);

  int error = 0;
  platform::File file = m_files.open_read(m_host.help_file(), error);
  if (!file.is_open()) {
    std::string text = texts::kHelpOpenFailed;
    text += ": ";
    text += platform::error_text(error);
    m_host.show_status(text);
    return kOpenFailed;
  }
  if (!seek_heading(file.stream(), topic)) {
    m_files.close(file);
    m_screen.set_attribute(kTitleAttribute);
    m_screen.goto_xy(1, kNotFoundRow);
    m_screen.console_write(texts::kHelpNotFound);
    return m_host.read_key();
  }
  std::string line;
  int row = kFirstTextRow;
  for (;;) {
    bool more = read_line(file.stream(), line);
    if (!more || (!line.empty() && is_digit(line[0]))) {
      int end_row = std::min(row + 1, kNextScreenRow);
      m_screen.write_at(1, end_row, texts::kHelpEnd, kTitleAttribute);
      m_screen.goto_xy(1 + static_cast<int>(std::strlen(texts::kHelpEnd)), end_row);
      const int key = m_host.read_key();
      m_files.close(file);
      return key;
    }
    if (row > kLastTextRow) {
      m_screen.write_at(2, kNextScreenRow, texts::kHelpNextScreen, kTitleAttribute);
      const int key = m_host.read_key();
      if (key == kCmdQuit || key == kCmdHelp) {
        m_files.close(file);
        return key;
      }
      m_screen.set_attribute(kTitleAttribute);
      m_screen.clear_window();
      title(topic);
      row = kFirstTextRow;
    }
    m_screen.write_at(1, row, expand_tabs(line), kTextAttribute);
    ++row;
  }
}

}  // namespace kvel
