// The graph forms: F9 lists the graph blocks of the script; the chosen block is read into the
// eleven forms, the user edits them, and on leaving the main form the block is written back
// from the fields. Lines of the block that no field stands for are kept and written back.
#pragma once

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
  // Writes the block back from the fields in place of its lines; false (and the block as it
  // was) when the script has no room for it.
  bool write_graph_block();

  // Every field back to its initial value, the current fields kept.
  void reset_forms() { reset_graph_forms(m_forms); }

  GraphFormSet& forms() { return m_forms; }
  int first_line() const { return m_first_line; }
  int last_line() const { return m_last_line; }
  // Lines of the block kept besides the Xtra form's five: blank lines, and unknown lines
  // beyond the fifth; written back after the Xtra lines.
  const std::vector<std::string>& kept_lines() const { return m_kept; }

 private:
  void read_line(const std::string& text);
  void unknown_line(const std::string& text);
  void store_xtra(const std::string& text);
  int count_graphs();
  FormEntry build_selection(int graphs) const;
  std::vector<std::string> block_lines();
  bool replace_block(const std::vector<std::string>& lines);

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
  int m_xtra_count = 0;
  std::vector<std::string> m_kept;
};

}  // namespace kvel
