// Which help topics a word of the script is looked up under, for F1 in the editor.
//
// The help file holds the graph words as topics of their own (`xaxis`, `dn` with its
// subtopics) and the reference's entries as subtopics of a topic per kind: `command arc`,
// `set hei`, `function sin`, `tex alpha`, `begin path`, `subroutines`. The word under the
// cursor, the line it stands in and the block around it decide the order in which the topics
// are tried; the viewer shows the first one the file has.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvel {

// The script's lines as the lookup reads them: the editor's buffer, or a test's script.
class HelpLines {
 public:
  virtual ~HelpLines() = default;
  // Line n (1-based), for n from 1 to the script's line count.
  virtual std::string line_text(int n) const = 0;
};

// The topic texts to try for the word at `column` (1-based) of line `line` (1-based) of a
// script of `line_count` lines, most likely first. Empty when the cursor is on no word.
std::vector<std::string> help_topics_for_word(const HelpLines& lines, int line_count, int line,
                                              int column);

}  // namespace kvel
