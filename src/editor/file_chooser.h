// The file chooser: lists the files that match a pattern four to a row in a form, lets
// the user pick one or type another pattern (a directory, a drive, a pattern), and
// makes the chosen directory current.
#pragma once

#include <string>
#include <vector>

#include "editor/forms.h"

namespace kvel {

class FormHost;
class GraphHelp;
namespace platform {
class FileSystem;
class System;
class TextScreen;
}  // namespace platform

class FileChooser : private FormCommands {
 public:
  static constexpr std::size_t kPatternLength = 79;
  static constexpr std::size_t kMaxNames = 70;        // names on one page of the chooser
  static constexpr std::size_t kMaxListed = 100000;   // names of one directory listed at most
  static constexpr int kPageButtonRow = 23;
  static constexpr int kNextColumn = 61;
  static constexpr int kMessageRow = 4;
  static constexpr int kNamesPerRow = 4;
  static constexpr int kNameColumnStep = 20;
  static constexpr int kFirstNameRow = 5;
  static constexpr int kNameWidth = 18;
  static constexpr int kPatternWidth = 30;
  static constexpr int kChangeDirFailureDelayMs = 3000;
  static constexpr const char* kDefaultPattern = "*.vel";

  FileChooser(FormRunner& runner, GraphHelp& help, platform::FileSystem& files,
              platform::System& system, platform::TextScreen& screen, FormHost& host)
      : m_runner(runner), m_help(help), m_files(files), m_system(system), m_screen(screen),
        m_host(host) {}

  // choose_file: the chosen name into `result`; 0 when a choice was made, 1 when the form was
  // left (`result` then holds the value of the field the cursor started on).
  int choose_file(std::string& result, const std::string& pattern);

  // The names of the last listing: the files, then the subdirectories (ending in "/"), each
  // part sorted without regard to case.
  const std::vector<std::string>& names() const { return m_names; }

 private:
  // Where each kind of field stands in the form of one page.
  struct PageLayout {
    int names = 0;             // fields 0 .. names - 1
    int pattern = 0;           // the Disk/Dir field
    int previous = -1, next = -1;  // the page buttons, -1 when absent
  };
  void list();
  FormEntry build_form(PageLayout& layout) const;
  void change_to_chosen_directory();
  // Makes `typed` the Disk/Dir value (a pattern added to a directory).
  void take_pattern(const std::string& typed);
  void enter_directory(const std::string& name);

  // The chooser's form keys: help on its fields; no file fields, buttons, F2 or F10.
  void help(const std::string& keyword) override;
  bool choose_file(std::string&) override { return false; }
  void open_form(int) override {}
  bool saves_and_draws() const override { return false; }
  void save() override {}
  void draw() override {}

  FormRunner& m_runner;
  GraphHelp& m_help;
  platform::FileSystem& m_files;
  platform::System& m_system;
  platform::TextScreen& m_screen;
  FormHost& m_host;
  std::string m_pattern;
  std::vector<std::string> m_names;
  std::size_t m_file_count = 0;  // the files at the front of m_names
  std::string m_list_error;  // why the directory could not be read, empty when it could
  std::size_t m_page = 0;
  int m_last_index = 0;  // the field chosen at the last run
};

}  // namespace kvel
