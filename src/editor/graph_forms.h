// The graph forms: F9 lists the graph blocks of the script; the chosen block is read into the
// eleven forms, the user edits them, and on leaving the main form the block is written back
// from the fields. Lines of the block that no field stands for are kept and written back.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "editor/form_tables.h"
#include "editor/forms.h"
#include "base/tokenizer.h"

namespace kvel {

class FileChooser;
class FormHost;
class GraphHelp;
class GraphWizard;
class TextBuffer;
namespace platform {
class TextScreen;
}

// The pair that reads a graph line's quoted word as the text it draws and writes a text back
// as such a word, by the quoting rules of the graph line reader (the tokenizer's words, a
// leading quote and the last character dropped). False when the text cannot be one word
// (a blank or `!` between an inner pair of quotes): it is then written without its quotes.
std::string read_graph_text(std::string_view word);
bool write_graph_text(const std::string& text, std::string& word);

class GraphForms : private FormCommands {
 public:
  static constexpr int kXtraLines = 5;          // the fields of the Xtra form
  // Written lines stay within the length a graph line is read with when the script runs.
  static constexpr std::size_t kLineLimit = 199;
  // The selection form lists this many graphs: three columns of eight choices.
  static constexpr int kChoiceRows = 8;
  static constexpr int kChoiceColumns = 3;
  static constexpr int kMaxListedGraphs = kChoiceRows * kChoiceColumns - 1;

  GraphForms(TextBuffer& buffer, Tokenizer& tokenizer, platform::TextScreen& screen,
             FormHost& host, FormRunner& runner, FileChooser& chooser, GraphHelp& help,
             GraphWizard& wizard);

  // F9: the selection form, then the forms of the chosen block or the wizard.
  void graph_forms();

  // Reads graph block n (1-based) into the fields.
  void read_graph_block(int n);
  // Writes what the user changed back into the block: a block whose fields are as they were
  // read is left alone; a changed field changes only its own words (or its own line), so
  // every other line and word stays as the user wrote it. False (and the block as it was)
  // when the script has no room for it.
  bool write_graph_block();

  // Every field back to its initial value, the current fields kept.
  void reset_forms() { reset_graph_forms(m_forms); }

  GraphFormSet& forms() { return m_forms; }
  int first_line() const { return m_first_line; }
  int last_line() const { return m_last_line; }
  // Whether any field differs from what the block gave it.
  bool fields_changed() const;

 private:
  // Where a field's value was read from: a line of the block (0-based, -1 none) and its
  // tokens first .. last (1-based; 0 for the whole line).
  struct Origin {
    int line = -1;
    int first = 0, last = 0;
  };
  // What the block gave a field.
  struct ReadState {
    int type = 0;
    std::string value;
    Origin origin;
  };
  // A line between "begin graph" and "end graph", and the word its fields are of ("" when
  // none of its words went into a field).
  struct BlockLine {
    std::string text;
    std::string word;
    int last_field = -1;  // the greatest field order read from it
    // Words added after its last word would be read otherwise: that word runs in quotes to
    // the line's end, or it is a word that lacks its value.
    bool closed = false;
  };
  static bool differs(const FormField& field, const ReadState& was);
  void read_line(int index);
  void unknown_line(int index);
  void store_xtra(int index, const std::string& text);
  void take(FormField& field, int order, Origin origin, std::string value);
  int count_graphs();
  FormEntry build_selection(int graphs) const;
  bool apply_changes();
  ReadState& read_state(int form, std::size_t field) {
    return m_read[static_cast<std::size_t>(form)][field];
  }

  // The form keys.
  void help(const std::string& keyword) override;
  bool choose_file(std::string& name) override;
  void open_form(int number) override;
  bool saves_and_draws() const override { return true; }
  void save() override;
  void draw() override;

  TextBuffer& m_buffer;
  Tokenizer& m_tokenizer;
  platform::TextScreen& m_screen;
  FormHost& m_host;
  FormRunner& m_runner;
  FileChooser& m_chooser;
  GraphHelp& m_help;
  GraphWizard& m_wizard;

  GraphFormSet m_forms;
  TokenTable m_tokens;
  int m_first_line = 0, m_last_line = 0;  // the block being edited; 0, 0 when none
  int m_begin_line = 0;                   // its "begin graph" line
  bool m_amove_in_block = false;          // the line before it is the block's amove line
  int m_block_number = 0;
  int m_xtra_count = 0;
  bool m_quiet = false;                   // reading again after a write: no warnings
  std::vector<BlockLine> m_block;
  std::array<std::vector<ReadState>, kGraphFormCount> m_read;
};

}  // namespace kvel
