// The help viewer: shows a topic or subtopic of graph.hlp on the text screen.
//
// graph.hlp is a text file read in lines of at most 89 characters. A line starting with "3"
// heads a topic, one starting with "4" a subtopic of the topic above it; the heading's second
// word is the name. Any line starting with a digit ends the text of the heading before it.
#pragma once

#include <string>
#include <string_view>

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

  // graph_help: the topic text is a topic, or a topic, a blank and a subtopic.
  void graph_help(std::string_view topic_text);

  // The topic and subtopic that a topic text is looked up under.
  struct Topic {
    std::string topic, subtopic;
  };
  static Topic map_topic(std::string_view topic_text);

 private:
  void title(const Topic& topic);

  platform::TextScreen& m_screen;
  platform::FileSystem& m_files;
  FormHost& m_host;
};

}  // namespace kvel
