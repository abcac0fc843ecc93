// The help viewer: shows a topic or subtopic of graph.hlp on the text screen.
//
// graph.hlp is a text file read in lines of at most 89 characters. A line starting with "3"
// heads a topic, one starting with "4" a subtopic of the topic above it; the heading's second
// word is the name. Any line starting with a digit ends the text of the heading before it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvel {

class FormHost;
namespace platform {
class FileSystem;
class TextScreen;
}  // namespace platform

class GraphHelp {
 public:
  static constexpr std::size_t kLineLength = 89;  // characters of a help line
  static constexpr int kFirstTextRow = 3;
  static constexpr int kLastTextRow = 21;         // 19 lines of text on a screen
  static constexpr int kNotFoundRow = 9;
  static constexpr int kNextScreenRow = 24;

  GraphHelp(platform::TextScreen& screen, platform::FileSystem& files, FormHost& host)
      : m_screen(screen), m_files(files), m_host(host) {}

  static constexpr std::size_t kWordLength = 40;  // a word asked for on the index page

  // graph_help: the topic text is a topic, or a topic, a blank and a subtopic. F1 at the end
  // of a topic (or at a screen's end) shows the index of topics, which asks for a word to show
  // next; Esc, or any other key at the end, goes back to where the help was asked for.
  void graph_help(std::string_view topic_text);

  // Whether the help file has the topic (mapped as graph_help maps it).
  bool has_topic(std::string_view topic_text);

  // The topic texts under which a word typed on the index page is looked for, in order: the
  // word itself, then as a command, a function, a SET sub-command, a text control sequence
  // and a block.
  static std::vector<std::string> topics_for_name(std::string_view name);

  // The topic and subtopic that a topic text is looked up under.
  struct Topic {
    std::string topic, subtopic;
  };
  static Topic map_topic(std::string_view topic_text);

 private:
  void title(const Topic& topic);
  // Shows a topic page by page; the key that ended it, or -1 when the file cannot be read.
  int show(const Topic& topic);
  // The index of topics, then the word it asks for; the key that ended the last page shown.
  int index();

  platform::TextScreen& m_screen;
  platform::FileSystem& m_files;
  FormHost& m_host;
};

}  // namespace kvel
