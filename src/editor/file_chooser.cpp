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
constexpr char kCutMark = '>';  // in the last column of a name cut to its field

// Orders names as a reader looks for them: letters in either case together, then by byte.
bool name_before(const std::string& a, const std::string& b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int x = lower(static_cast<unsigned char>(a[i])), y = lower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// A name as its field shows it: cut to the field with a mark in its last column.
std::string shown_name(const std::string& name) {
  if (name.size() <= static_cast<std::size_t>(FileChooser::kNameWidth)) return name;
  return name.substr(0, FileChooser::kNameWidth - 1) + kCutMark;
}

bool is_directory_name(const std::string& name) { return !name.empty() && name.back() == '/'; }

}  // namespace

// Every name of the directory, sorted; then shown a page at a time.
void FileChooser::list() {
  int error = 0;
  std::vector<std::string> directories = m_files.find_directories(m_pattern, kMaxListed, error);
  m_list_error.clear();
  if (error != 0) {
    m_list_error = texts::kCannotReadDir + std::string(": ") + std::strerror(error);
    m_names.clear();
    m_file_count = 0;
    return;
  }
  std::vector<std::string> files = m_files.find_files(m_pattern, kMaxListed, error);
  std::sort(directories.begin(), directories.end(), name_before);
  std::sort(files.begin(), files.end(), name_before);
  m_names = std::move(files);
  m_file_count = m_names.size();
  for (std::string& name : directories) m_names.push_back(name + "/");
  if (error != 0) m_list_error = texts::kCannotReadDir + std::string(": ") + std::strerror(error);
}

FormEntry FileChooser::build_form(PageLayout& layout) const {
  FormEntry form;
  auto choice = [&](int x, int y, int width, std::string value) {
    FormField field;
    field.x = x;
    field.y = y;
    field.width = width;
    field.type = field.initial_type = kFieldChoice;
    field.value = std::move(value);
    form.fields.push_back(std::move(field));
    return static_cast<int>(form.fields.size()) - 1;
  };
  auto label = [&](int x, int y, std::string text) {
    FormField field;
    field.x = x;
    field.y = y;
    field.label = std::move(text);
    field.type = field.initial_type = kFieldLabel;
    form.fields.push_back(std::move(field));
  };
  std::size_t first = m_page * kMaxNames;
  std::size_t count = std::min(kMaxNames, m_names.size() - std::min(first, m_names.size()));
  for (std::size_t k = 0; k < count; ++k)
    choice(1 + kNameColumnStep * static_cast<int>(k % kNamesPerRow),
           kFirstNameRow + static_cast<int>(k / kNamesPerRow), kNameWidth,
           shown_name(m_names[first + k]));
  layout.names = static_cast<int>(count);
  label(kLabelColumn, kLabelRow, texts::kChooserLabel);
  FormField pattern;
  pattern.x = kPatternColumn;
  pattern.y = kPatternRow;
  pattern.label = texts::kPatternLabel;
  pattern.width = kPatternWidth;
  pattern.type = pattern.initial_type = kFieldChoice;
  pattern.value = m_pattern;
  form.fields.push_back(std::move(pattern));
  layout.pattern = static_cast<int>(form.fields.size()) - 1;
  layout.previous = layout.next = -1;
  auto width = [](const char* text) { return static_cast<int>(std::strlen(text)); };
  if (m_page > 0)
    layout.previous = choice(1, kPageButtonRow, width(texts::kPreviousPage), texts::kPreviousPage);
  if (first + count < m_names.size())
    layout.next = choice(kNextColumn, kPageButtonRow, width(texts::kNextPage), texts::kNextPage);
  if (!m_list_error.empty()) label(1, kMessageRow, m_list_error);
  return form;
}

// The chooser's loop: a page of names and the Disk/Dir field; Enter on a file chooses it, on a
// directory enters it, on the Disk/Dir field applies it, on a page button turns the page.
// A pattern is never the result.
int FileChooser::choose_file(std::string& result, const std::string& pattern) {
  m_pattern = pattern.substr(0, kPatternLength);
  m_page = 0;
  bool changed = false;
  bool relist = true;
  for (;;) {
    if (relist) list();
    relist = false;
    PageLayout layout;
    FormEntry form = build_form(layout);
    // The name chosen last, else the first name; the Disk/Dir field when no file is listed
    // (Enter there lists again, it never takes a directory by surprise).
    int start = m_last_index < layout.names ? m_last_index : 0;
    if (layout.names == 0 || (m_page == 0 && m_file_count == 0)) start = layout.pattern;
    form.current = start;
    int outcome = m_runner.run_form(form, *this);
    int chosen = form.current;
    const std::string typed = form.fields[static_cast<std::size_t>(layout.pattern)].value;
    result.clear();
    if (typed != m_pattern) {
      take_pattern(typed);
      changed = relist = true;
      continue;
    }
    if (outcome != 0) return outcome;
    if (chosen == layout.pattern) {
      relist = true;
      continue;
    }
    if (chosen == layout.previous || chosen == layout.next) {
      m_page += chosen == layout.next ? 1 : -1;
      m_last_index = 0;
      continue;
    }
    if (chosen < 0 || chosen >= layout.names) continue;
    m_last_index = chosen;
    const std::string name = m_names[m_page * kMaxNames + static_cast<std::size_t>(chosen)];
    if (is_directory_name(name)) {
      enter_directory(name);
      changed = relist = true;
      continue;
    }
    result = name;
    if (changed) change_to_chosen_directory();
    return outcome;
  }
}

// A typed Disk/Dir value: a directory (or drive) alone gets the default pattern.
void FileChooser::take_pattern(const std::string& typed) {
  m_pattern = typed.substr(0, kPatternLength);
  m_page = 0;
  m_last_index = 0;
  if (m_pattern.find_first_of("*?") == std::string::npos) {
    if (!m_pattern.empty() && (m_pattern.back() == '\\' || m_pattern.back() == '/'))
      m_pattern += kDefaultPattern;
    else
      m_pattern += std::string("\\") + kDefaultPattern;
  }
}

// A subdirectory chosen from the list: the same pattern in it.
void FileChooser::enter_directory(const std::string& name) {
  std::size_t cut = m_pattern.find_last_of(kDirectoryEnds);
  std::string head = cut == std::string::npos ? "" : m_pattern.substr(0, cut + 1);
  std::string tail = cut == std::string::npos ? m_pattern : m_pattern.substr(cut + 1);
  m_pattern = (head + name + tail).substr(0, kPatternLength);
  m_page = 0;
  m_last_index = 0;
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
