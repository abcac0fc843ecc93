// choose_file: listing, the chooser's form, a new pattern and the directory change.
#include "editor/file_chooser.h"

#include <algorithm>
#include <cstring>

#include "editor/form_host.h"
#include "editor/forms_texts.h"
#include "editor/graph_help.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/text_screen.h"

namespace kvel {

namespace texts = forms_texts;

namespace {

constexpr int kLabelColumn = 5, kLabelRow = 1;
constexpr int kPatternColumn = 5, kPatternRow = 3;
constexpr std::string_view kDirectoryEnds = "]\\/:";
constexpr std::string_view kRootDirectory = "\\";

}  // namespace

void FileChooser::list() {
  int error = 0;
  m_names = m_files.find_files(m_pattern, kMaxNames, error);
  std::sort(m_names.begin(), m_names.end());
}

FormEntry FileChooser::build_form() const {
  FormEntry form;
  for (std::size_t k = 0; k < m_names.size(); ++k) {
    FormField field;
    field.x = 1 + kNameColumnStep * static_cast<int>(k % kNamesPerRow);
    field.y = kFirstNameRow + static_cast<int>(k / kNamesPerRow);
    field.width = kNameWidth;
    field.type = field.initial_type = kFieldChoice;
    field.value = m_names[k];
    form.fields.push_back(std::move(field));
  }
  FormField label;
  label.x = kLabelColumn;
  label.y = kLabelRow;
  label.label = texts::kChooserLabel;
  label.type = label.initial_type = kFieldLabel;
  form.fields.push_back(std::move(label));
  FormField pattern;
  pattern.x = kPatternColumn;
  pattern.y = kPatternRow;
  pattern.label = texts::kPatternLabel;
  pattern.width = kPatternWidth;
  pattern.type = pattern.initial_type = kFieldChoice;
  pattern.value = m_pattern;
  form.fields.push_back(std::move(pattern));
  return form;
}

int FileChooser::choose_file(std::string& result, const std::string& pattern) {
  m_pattern = pattern.substr(0, kPatternLength);
  bool changed = false;
  for (;;) {
    list();
    FormEntry form = build_form();
    int names = static_cast<int>(m_names.size());
    // The label after the names is no place to start on.
    int start = m_last_index >= names ? 0 : m_last_index;
    if (names == 0) start = 1;
    form.current = start;
    int outcome = m_runner.run_form(form, *this);
    m_last_index = form.current;
    result = form.fields[static_cast<std::size_t>(form.current)].value;
    const std::string& typed = form.fields.back().value;
    if (typed == m_pattern) {
      if (changed) change_to_chosen_directory();
      return outcome;
    }
    m_pattern = typed.substr(0, kPatternLength);
    if (m_pattern.find('*') == std::string::npos) {
      if (!m_pattern.empty() && m_pattern.back() == '\\')
        m_pattern += kDefaultPattern;
      else
        m_pattern += std::string("\\") + kDefaultPattern;
    }
    changed = true;
  }
}

// The directory part of the pattern becomes current: "C:\DATA\*.vel" makes drive C
// (drives are one on Linux) and "\DATA" current; "DATA\*.vel" the directory DATA; "C:\*.vel"
// and "\*.vel" the root.
void FileChooser::change_to_chosen_directory() {
  std::size_t cut = m_pattern.find_last_of(kDirectoryEnds);
  if (cut == std::string::npos) return;  // a pattern alone: the directory stays
  std::string rest = m_pattern.substr(0, cut);
  // "C:" and "C:\DATA" name a drive first; making it current changes nothing, since every
  // drive letter names the one file tree. A one-letter directory ("A\*.vel") is a directory.
  bool drive = rest.find(':') != std::string::npos || (rest.size() == 1 && m_pattern[cut] == ':');
  if (drive) {
    if (rest.size() <= 1) return;
    rest.erase(0, 2);
  }
  if (rest.empty()) rest = kRootDirectory;
  platform::FileResult changed = m_files.change_directory(rest);
  if (changed.ok()) return;
  std::string text = texts::kCannotChangeDir;
  text += ": ";
  text += std::strerror(changed.error);
  m_screen.write_at(1, FormRunner::kFormBottom, text, m_screen.attribute());
  m_screen.present();
  m_system.delay_ms(kChangeDirFailureDelayMs);
}

void FileChooser::help(const std::string& keyword) { m_help.graph_help(keyword); }

}  // namespace kvel
