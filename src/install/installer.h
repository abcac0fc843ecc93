// vinstall's main sequence: set-up, banner, paths, options, directories, unpacking, the
// start-up file, completion and the end. The last key read carries the decision to quit from
// step to step: once it is `Q`, every later step but the end is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string_view>
#include <string>
#include <vector>

#include "install/archive_contents.h"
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
  static constexpr std::size_t kStartupFileLimit = 1 << 20;
  // What a file may take on the disk beyond its size: the rest of its last block.
  static constexpr std::int64_t kFileAllowance = 4096;
  // The archives are read for their directory only; the distribution's are far smaller.
  static constexpr std::size_t kArchiveReadLimit = 64u << 20;
  // Exit statuses: installed (or quit before anything was written), and failed or left
  // incomplete.
  static constexpr int kInstalled = 0, kNotInstalled = 1;

  Installer(InstallScreen& screen, platform::System& system, platform::Disk& disk,
            const InstallerSetup& setup);

  // Runs the whole sequence; the program's exit status.
  int run();

  // What the steps leave behind, for tests.
  const std::string& source() const { return m_source; }
  const std::string& destination() const { return m_destination; }
  std::int64_t free_space() const { return m_free_space; }
  int installed_count() const { return m_installed_count; }
  // Whether the disks hold option `number`'s archives.
  bool offered(int number) const { return m_offered[static_cast<std::size_t>(number - 1)]; }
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
  void complain(const std::string& text);
  // The Linux path a typed path stands for, as the user knows it ("~/VEL").
  std::string shown_linux(const std::string& path) const;
  bool confirm_paths();
  void read_free_space();
  std::string destination_linux(const std::string& suffix) const;
  std::string source_file(std::string_view name) const;

  // Options: which the disks hold and what they take.
  void take_inventory();
  bool known(std::string_view archive) const;
  bool may_apply(const ArchiveStep& step) const;
  ArchiveContents option_contents(const OptionRecord& option) const;
  ArchiveContents selected_contents() const;
  std::int64_t space_needed() const;
  std::string options_hint() const;
  bool enough_space();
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
  void incomplete_box();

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
  void fail() {
    m_failed = true;
    quit();
  }

  InstallScreen& m_screen;
  platform::System& m_system;
  platform::Disk& m_disk;
  DosPaths m_paths;
  InstallerSetup m_setup;

  std::string m_source;       // DOS form, ends in `\`
  std::string m_destination;  // DOS form
  std::int64_t m_free_space = 0;
  std::map<std::string, ArchiveContents> m_known;  // by upper-cased name: on these disks
  std::array<bool, kOptionCount> m_offered{};
  std::array<OptionState, kOptionCount> m_options{};
  int m_selection_count = 0;
  int m_installed_count = 0;
  int m_last_key = 0;
  bool m_copied_archive_program = false;
  bool m_failed = false;
  std::uint8_t m_attribute_at_start = 0;
};

}  // namespace kvel::install
