// vinstall's main sequence: set-up, banner, paths, options, directories, unpacking, the
// start-up file, completion and the end. The last key read carries the decision to quit from
// step to step: once it is `Q`, every later step but the end is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <string>
#include <vector>

#include "install/dos_paths.h"
#include "install/install_screen.h"
#include "install/option_table.h"
#include "platform/disk.h"
#include "platform/system.h"

namespace kvel::install {

// What the installer needs to know of where it runs.
struct InstallerSetup {
  std::string program_path;  // vinstall's own path (the default source is its directory)
  bool monochrome = false;   // the screen shows no colours
};

class Installer {
 public:
  static constexpr int kLowSpaceWarning = 10000;  // bytes
  static constexpr std::size_t kStartupFileLimit = 1 << 20;

  Installer(InstallScreen& screen, platform::System& system, platform::Disk& disk,
            const InstallerSetup& setup);

  // Runs the whole sequence; the program's exit status (always 0).
  int run();

  // What the steps leave behind, for tests.
  const std::string& source() const { return m_source; }
  const std::string& destination() const { return m_destination; }
  std::int32_t free_space() const { return m_free_space; }
  int installed_count() const { return m_installed_count; }
  bool quitting() const { return m_last_key == 'Q'; }

 private:
  struct OptionState {
    bool selected = false;
    bool nothing_to_do = true;
  };

  void set_up();
  void banner();
  void paths();
  void options();
  void directories();
  void unpacking();
  void startup_file();
  void completion();
  void finish();

  // Paths.
  void draw_paths_box();
  bool finish_source_edit();
  bool finish_destination_edit();
  bool take_path(std::string& field, const std::string& expanded);
  // Beeps and shows `text` on the status line until a key is pressed.
  void complain(const char* text);
  bool confirm_paths();
  void read_free_space();
  std::string destination_linux(const std::string& suffix) const;
  std::string source_file(std::string_view name) const;

  // Options.
  void draw_options_box();
  void toggle(int number);
  bool confirm_options();   // true when the step ends
  bool none_selected();     // true when the step ends
  bool really_quit();       // true when the user quits
  // A box with one question over the screen it covers; waits for one of `keys`.
  int ask(const platform::ScreenRect& rect, const char* question,
          std::initializer_list<std::string_view> buttons, const char* hint,
          std::string_view keys);

  // Unpacking.
  void show_unarchiving();
  bool prepare_archive_program();
  bool applies(const ArchiveStep& step) const;
  const ArchiveStep* first_archive(const OptionRecord& option) const;
  bool unpack_option(const OptionRecord& option);
  bool unpack(const ArchiveStep& step);
  bool clear_directory(const std::string& directory);
  bool ask_for_next_disk();

  // The start-up file.
  std::string startup_file_path() const;
  std::string shown_name(const std::string& path) const;
  bool edit_startup_file(const std::string& path, std::string& reason);

  // Boxes.
  void fatal_box(const std::vector<std::string>& lines);
  void startup_error_box(const std::string& file, const std::string& reason);
  // Waits for one of `keys` (upper case), beeping at any other; returns it.
  int wait_for(std::string_view keys);
  void quit() { m_last_key = 'Q'; }

  InstallScreen& m_screen;
  platform::System& m_system;
  platform::Disk& m_disk;
  DosPaths m_paths;
  InstallerSetup m_setup;

  std::string m_source;       // DOS form, ends in `\`
  std::string m_destination;  // DOS form
  std::int32_t m_free_space = 0;
  std::int32_t m_space_used = 0;
  std::array<OptionState, kOptionCount> m_options{};
  int m_selection_count = 0;
  int m_installed_count = 0;
  int m_last_key = 0;
  bool m_copied_archive_program = false;
  std::uint8_t m_attribute_at_start = 0;
};

}  // namespace kvel::install
