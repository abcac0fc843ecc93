// The graph forms with the tools they come with: the form runner, the help viewer, the file
// chooser and the new-graph wizard, built together from the narrow services they use.
#pragma once

#include "editor/file_chooser.h"
#include "editor/forms.h"
#include "editor/graph_forms.h"
#include "editor/graph_help.h"
#include "editor/graph_wizard.h"

namespace kvel {

class GraphTools {
 public:
  GraphTools(TextBuffer& buffer, Tokenizer& tokenizer, platform::TextScreen& screen,
             platform::FileSystem& files, platform::System& system, FormHost& host)
      : m_runner(screen, host),
        m_help(screen, files, host),
        m_chooser(m_runner, m_help, files, system, screen, host),
        m_wizard(buffer, screen, host, m_chooser),
        m_forms(buffer, tokenizer, screen, host, m_runner, m_chooser, m_help, m_wizard) {}
  GraphTools(const GraphTools&) = delete;
  GraphTools& operator=(const GraphTools&) = delete;

  FormRunner& runner() { return m_runner; }
  GraphHelp& help() { return m_help; }
  FileChooser& chooser() { return m_chooser; }
  GraphWizard& wizard() { return m_wizard; }
  GraphForms& forms() { return m_forms; }

 private:
  FormRunner m_runner;
  GraphHelp m_help;
  FileChooser m_chooser;
  GraphWizard m_wizard;
  GraphForms m_forms;
};

}  // namespace kvel
