/*
 * Walks a user through an installation on a text screen: it takes a source and a destination in
 * DOS form, lets options be switched on and off, runs the archive program for the archives that
 * apply, and offers to add the destination to PATH. The steps pass their results on through
 * members: paths() settles m_source and m_destination, options() the selection and its byte
 * counts, and directories() makes what unpacking() fills. A fatal error ends the sequence the same
 * way as an answer of Q, because fatal_box() calls quit(). Saved screen 0 is the plain background
 * that steps restore before drawing; saved screen 1 holds what a question covers.
 */
#include "install/installer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "base/ascii.h"
#include "install/install_texts.h"
#include "install/startup_file.h"
#include "install/unpacker.h"
#include "platform/files.h"

namespace kvel::install {

using platform::ScreenRect;

namespace {

// Where the boxes stand (absolute columns and rows, frame included).
constexpr ScreenRect kBannerBox{15, 6, 65, 16};
constexpr ScreenRect kPathsBox{6, 6, 74, 14};
constexpr ScreenRect kPathsConfirmBox{6, 8, 74, 18};
constexpr ScreenRect kOptionsBox{5, 3, 75, 22};
constexpr ScreenRect kOptionsConfirmBox{10, 5, 70, 21};
constexpr ScreenRect kNoneSelectedBox{12, 8, 68, 15};
constexpr ScreenRect kQuitBox{15, 9, 65, 16};
constexpr ScreenRect kFatalBox{5, 6, 75, 19};
constexpr ScreenRect kDiskBox{8, 4, 72, 22};
constexpr ScreenRect kPathQuestionBox{8, 8, 72, 15};
constexpr ScreenRect kSuccessBox{12, 9, 68, 14};
constexpr ScreenRect kCompleteBox{3, 4, 77, 18};

// Rows and columns inside the boxes (window-relative).
constexpr int kFieldColumn = 22;
constexpr int kSourceRow = 3, kDestinationRow = 5;
// Eight options starting at row 3 fill rows 3 to 10, so row 11 stays blank above the line with the
// space used.
constexpr int kFirstOptionRow = 3, kSpaceRow = 12, kWarningRow = 14, kOptionButtonsRow = 17;

// Only the first %s is replaced, and as plain text rather than through printf, so a percent sign
// in the name is harmless. A format without %s comes back unchanged.
std::string with_name(const char* format, const std::string& name) {
  std::string text = format;
  std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

// An empty directory gives the bare name, and one that already ends in a slash gets no second
// slash: `/home/u/` and `.profile` give `/home/u/.profile`.
std::string join(const std::string& directory, std::string_view name) {
  if (directory.empty() || directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

std::string first_line(const std::string& text) {
  // Without a newline find returns npos and the whole text is taken. The cut at 60 characters
  // below bounds what a failed unpacking can put on one row of the error box.
  std::string line = text.substr(0, text.find('\n'));
  return line.substr(0, 60);
}

// The directory of a DOS path: what is left of it before its last `\` (the root keeps it).
std::string dos_parent(const std::string& dos) {
  // `C:\VEL` has its last backslash at index 2, so its first three characters, `C:\`, are
  // returned. `C:\APPS\VEL` has it at index 7 and gives `C:\APPS`. A path with no backslash is
  // returned whole.
  std::size_t slash = dos.rfind('\\');
  if (slash == std::string::npos) return dos;
  if (slash <= 2) return dos.substr(0, 3);
  return dos.substr(0, slash);
}

}  // namespace

// The screen, the system and the disk are kept as references and must outlive the installer; the
// setup is copied.
Installer::Installer(InstallScreen& screen, platform::System& system, platform::Disk& disk,
                     const InstallerSetup& setup)
    : m_screen(screen), m_system(system), m_disk(disk), m_paths(system, disk), m_setup(setup) {}

// Each guard looks at m_last_key, so a key that merely dismisses a message must not stay there as
// a Q; banner() resets it for that reason. finish() has no guard, because the clean-up and the
// return of the screen are needed after a quit too.
int Installer::run() {
  set_up();
  if (!quitting()) banner();
  if (!quitting()) paths();
  if (!quitting()) options();
  if (!quitting()) directories();
  if (!quitting()) unpacking();
  if (!quitting()) startup_file();
  if (!quitting()) completion();
  finish();
  return 0;
}

// 1. The colours are chosen by main (they depend on the terminal); here the option table,
// the paths and the background.
void Installer::set_up() {
  // Taken before anything is drawn, so that finish() can hand back the attribute the screen had.
  m_attribute_at_start = m_screen.text().attribute();
  for (OptionState& o : m_options) o = OptionState{};
  // Option 1 starts selected and still to be unpacked. The count and the space set next must agree
  // with this, 1 option and 792576 bytes, because toggle() only adds to them and subtracts from
  // them.
  m_options[0] = {true, false};
  m_selection_count = 1;
  m_space_used = kOptions[0].size;
  m_destination = "C:\\VEL";
  // When the program path has no slash, rfind gives npos and adding 1 wraps to 0, so the directory
  // is empty and the current directory is used instead. `/opt/v/vinstall` gives `/opt/v/`.
  std::string program_dir = m_setup.program_path.substr(0, m_setup.program_path.rfind('/') + 1);
  std::string source = m_paths.to_dos(program_dir.empty() ? m_disk.current_directory() : program_dir);
  if (source.back() != '\\') source += '\\';
  // A source too long for the field starts out empty, which keeps to the limit that take_path()
  // applies to edited paths.
  m_source = static_cast<int>(source.size()) <= kPathFieldWidth ? source : std::string();
  m_screen.draw_background();
  m_screen.save(0);
}

// 2. The banner.
void Installer::banner() {
  m_screen.restore(0);
  m_screen.open_box(kBannerBox, BoxKind::Main);
  m_screen.centred_line(2, texts::kBannerName);
  int row = 4;
  for (const char* line : texts::kBannerCredits) m_screen.centred_line(row++, line);
  m_screen.status_line(texts::kPressAnyKey);
  m_last_key = m_screen.read_key();
  if (m_last_key == 'Q') m_last_key = 0;  // any key continues
}

// 3. The paths: state 1 edits the source, state 2 the destination, state 3 asks.
void Installer::paths() {
  int state = 1;
  for (;;) {
    // State 3 draws no paths box of its own: its question opens over the one that state 1 or 2
    // left on the screen.
    if (state == 1 || state == 2) {
      m_screen.restore(0);
      draw_paths_box();
    }
    if (state == 1) {
      m_screen.status_line(texts::kSourceHint);
      int k = m_screen.edit_field(kFieldColumn, kSourceRow, kPathFieldWidth, FieldKind::Path, m_source);
      // A refused path leaves the state at 1, so the same field is offered again.
      if (!finish_source_edit()) continue;
      // Esc goes straight to the question and leaves the destination as it stands; any other key
      // that ends the edit moves on to the destination.
      state = k == key::kEsc ? 3 : 2;
    } else if (state == 2) {
      m_screen.status_line(texts::kDestinationHint);
      int k = m_screen.edit_field(kFieldColumn, kDestinationRow, kPathFieldWidth, FieldKind::Path,
                                  m_destination);
      if (!finish_destination_edit()) continue;
      // With just two fields, Up and Down both lead back to the source.
      state = k == key::kUp || k == key::kDown ? 1 : 3;
    } else {
      // True for Q as well as Y, since both end this loop and run() then sees the Q. The check of
      // the source directory is limited to Y so that a missing directory cannot hold up a quit.
      bool accepted = confirm_paths();
      // Measured again after every answer, because the destination may have moved to another disk
      // since the last round.
      read_free_space();
      if (accepted && m_last_key == 'Y' && !m_disk.is_directory(m_paths.to_linux(m_source))) {
        // No disk in the drive, or a path typed wrong: say so and edit the paths again.
        complain(texts::kNoSourceDirectory);
        accepted = false;
      }
      if (accepted) break;
      state = 1;
    }
  }
  // Both paths confirmed: the destination loses a final `\` (but at a drive's root).
  if (m_destination.size() > 3 && m_destination.back() == '\\') m_destination.pop_back();
}

void Installer::draw_paths_box() {
  m_screen.open_box(kPathsBox, BoxKind::Main);
  m_screen.centred_line(1, texts::kPathsTitle);
  m_screen.line_at(3, kSourceRow, texts::kSourceLabel);
  m_screen.line_at(3, kDestinationRow, texts::kDestinationLabel);
  // Each path is padded with a field's width of blanks and cut back to that width, so the input
  // colour covers the whole field even when the path is short or empty. write_at() takes screen
  // positions, hence the window's corner plus the 1-based column or row, less one.
  std::string source = m_source, destination = m_destination;
  // Shown in the input colours even when not being edited, so both fields stand out.
  m_screen.text().write_at(m_screen.text().window().left + kFieldColumn - 1,
                           m_screen.text().window().top + kSourceRow - 1,
                           (source + std::string(kPathFieldWidth, ' ')).substr(0, kPathFieldWidth),
                           m_screen.colors().input);
  m_screen.text().write_at(m_screen.text().window().left + kFieldColumn - 1,
                           m_screen.text().window().top + kDestinationRow - 1,
                           (destination + std::string(kPathFieldWidth, ' ')).substr(0, kPathFieldWidth),
                           m_screen.colors().input);
}

// The source as a full path ending in `\`; a bare drive letter is that drive's root.
bool Installer::finish_source_edit() {
  // A single character skips expand() so that the lines below can turn it into a root: `A` becomes
  // `A:\`. Other text is made a full path and gets a final backslash if it has none, which
  // source_file() relies on when it appends a file name directly.
  std::string expanded = m_source.size() == 1 ? m_source : m_paths.expand(m_source);
  if (expanded.size() == 1)
    expanded += ":\\";
  else if (expanded.back() != '\\')
    expanded += '\\';
  return take_path(m_source, expanded);
}

// Unlike the source, the destination gets no backslash added here, and a single letter goes
// through expand() like other text.
bool Installer::finish_destination_edit() { return take_path(m_destination, m_paths.expand(m_destination)); }

// A full path replaces the field's text when it fits the field.
bool Installer::take_path(std::string& field, const std::string& expanded) {
  // The limit applies to the expanded text, so a short relative entry is refused when its full
  // path is too long. The field is then not replaced.
  if (static_cast<int>(expanded.size()) > kPathFieldWidth) {
    complain(texts::kPathTooLong);
    return false;
  }
  field = expanded;
  return true;
}

void Installer::complain(const char* text) {
  m_screen.beep();
  m_screen.status_line(text);
  // The key is dropped rather than stored in m_last_key, so pressing Q to dismiss the message does
  // not quit the installation.
  m_screen.read_key();
}

bool Installer::confirm_paths() {
  m_screen.save(1);
  m_screen.open_box(kPathsConfirmBox, BoxKind::Alert);
  m_screen.centred_line(1, texts::kPathsQuestion);
  m_screen.line_at(3, 3, texts::kSourceIs + m_source);
  m_screen.line_at(3, 4, texts::kDestinationIs + m_destination);
  m_screen.buttons(7, {texts::kYes, texts::kNo, texts::kQuit});
  m_screen.status_line(texts::kPathsConfirmHint);
  m_last_key = wait_for("YNQ");
  m_screen.restore(1);
  return m_last_key != 'N';
}

void Installer::read_free_space() {
  std::string target = destination_linux("");
  // A destination with no Linux path counts as having no free space. The next line clamps the
  // 64-bit figure before narrowing it: 5 GB free is recorded as 2147483647 and a negative result
  // as 0, where a bare cast could give a meaningless number.
  std::int64_t bytes = target.empty() ? 0 : m_disk.free_bytes(target);
  m_free_space = static_cast<std::int32_t>(std::clamp<std::int64_t>(bytes, 0, INT32_MAX));
}

std::string Installer::destination_linux(const std::string& suffix) const {
  std::string dos = m_destination;
  // The suffixes begin with a backslash, so one at the end of the destination is dropped first:
  // `C:\` and `\font` give `C:\font`. Without a suffix nothing is dropped, so a drive's root keeps
  // its backslash.
  if (!suffix.empty() && !dos.empty() && dos.back() == '\\') dos.pop_back();
  return m_paths.to_linux(dos + suffix);
}

// The Linux path of a file of the source directory, matched whatever its case.
std::string Installer::source_file(std::string_view name) const {
  return m_paths.to_linux(m_source + std::string(name));
}

// 4. The options.
void Installer::options() {
  // From here on m_free_space is what would be left after installing. The measured figure does not
  // yet allow for option 1, which is already counted in m_space_used. The result may be negative.
  m_free_space -= m_space_used;
  for (;;) {
    m_screen.restore(0);
    draw_options_box();
    int k = m_screen.read_key();
    // The key range has to match kOptionCount, since toggle() uses the number as an index without
    // checking it. Subtracting '0' turns the key '3' into option 3.
    if (k >= '1' && k <= '8') {
      toggle(k - '0');
    } else if (k == 'C' || k == key::kEnter) {
      // Either call returns true to end the step, on Q too; run() tells going on from quitting by
      // m_last_key.
      bool done = m_selection_count > 0 ? confirm_options() : none_selected();
      if (done) return;
    } else if (k == 'Q') {
      // The Q typed here is held only in k. The question writes its own answer to m_last_key, so a
      // user who chooses to stay leaves a C there.
      if (really_quit()) return;
    } else {
      m_screen.beep();
    }
  }
}

void Installer::draw_options_box() {
  m_screen.open_box(kOptionsBox, BoxKind::Main);
  m_screen.centred_line(1, texts::kOptionsTitle);
  for (const OptionRecord& option : kOptions) {
    // Numbers start at 1 and the states at index 0. The static_assert in option_table.h guarantees
    // that number - 1 is the option's place in the table.
    bool selected = m_options[static_cast<std::size_t>(option.number - 1)].selected;
    std::string line = "    " + std::to_string(option.number) + ".  (" +
                       std::string(1, selected ? '\xFE' : ' ') + ")  " +
                       std::string(option.description);
    m_screen.line_at(1, kFirstOptionRow + option.number - 1, line);
  }
  m_screen.line_at(1, kSpaceRow, texts::kSpaceUsed + std::to_string(m_space_used));
  // This is only a notice, and the user can still continue. With 800000 bytes free and option 1
  // selected, 7424 remain, which is below 10000, so it is shown.
  if (m_free_space < kLowSpaceWarning) m_screen.centred_line(kWarningRow, texts::kNotEnoughSpace);
  m_screen.buttons(kOptionButtonsRow, {texts::kContinue, texts::kQuit});
  m_screen.status_line(texts::kOptionsHint);
}

// The space used and the space left move by the same amount in opposite directions, so their sum
// stays at the measured free space. Adding option 7 to option 1 raises the space used from 792576
// to 929340.
void Installer::toggle(int number) {
  OptionState& o = m_options[static_cast<std::size_t>(number - 1)];
  std::int32_t size = kOptions[static_cast<std::size_t>(number - 1)].size;
  if (o.selected) {
    o = {false, true};
    m_space_used -= size;
    m_free_space += size;
    --m_selection_count;
  } else {
    o = {true, false};
    m_space_used += size;
    m_free_space -= size;
    ++m_selection_count;
  }
}

bool Installer::confirm_options() {
  m_screen.save(1);
  m_screen.open_box(kOptionsConfirmBox, BoxKind::Alert);
  m_screen.centred_line(1, texts::kOptionsQuestion);
  // All eight descriptions would fill rows 3 to 10, clear of the buttons at row 13.
  int row = 3;
  for (const OptionRecord& option : kOptions)
    if (m_options[static_cast<std::size_t>(option.number - 1)].selected)
      m_screen.centred_line(row++, option.description);
  m_screen.buttons(13, {texts::kYes, texts::kNo, texts::kQuit});
  m_screen.status_line(texts::kOptionsConfirmHint);
  m_last_key = wait_for("YNQ");
  m_screen.restore(1);
  return m_last_key != 'N';
}

// S returns false and the list is shown again. Q returns true, and because ask() has stored it,
// the installation ends as well.
bool Installer::none_selected() {
  return ask(kNoneSelectedBox, texts::kNoneSelected, {texts::kSelect, texts::kQuit},
             texts::kNoneSelectedHint, "SQ") == 'Q';
}

bool Installer::really_quit() {
  return ask(kQuitBox, texts::kQuitQuestion, {texts::kQuit, texts::kContinue}, texts::kQuitHint,
             "QC") == 'Q';
}

// The answer is stored in m_last_key as well as returned, which is how a Q given here reaches
// run(). Saved screen 1 is overwritten, so this must not be called while another question still
// needs it.
int Installer::ask(const ScreenRect& rect, const char* question,
                   std::initializer_list<std::string_view> buttons, const char* hint,
                   std::string_view keys) {
  m_screen.save(1);
  m_screen.open_box(rect, BoxKind::Alert);
  m_screen.centred_line(2, question);
  m_screen.buttons(5, buttons);
  m_screen.status_line(hint);
  m_last_key = wait_for(keys);
  m_screen.restore(1);
  return m_last_key;
}

// 5. The destination, its `font` and its `exe` directory: each made when it is not there.
void Installer::directories() {
  struct Level {
    const char* suffix;  // made
    const char* shown;   // in the error box
  };
  // The destination comes first because the other two directories are made inside it.
  constexpr Level kLevels[] = {{"", ""}, {"\\font", "\\FONT"}, {"\\exe", "\\EXE"}};
  for (const Level& level : kLevels) {
    std::string path = destination_linux(level.suffix);
    if (!path.empty() && m_disk.is_directory(path)) continue;
    // An empty path means the DOS path has no Linux counterpart. It is reported as ENODEV without
    // asking the disk to make anything.
    int error = path.empty() ? ENODEV : m_disk.make_directory(path);
    if (error == 0) continue;
    // The advice names the directory that has to be there beforehand: the parent when the
    // destination itself failed, `C:\` for `C:\VEL`, and the destination when a subdirectory
    // failed.
    std::string check = *level.suffix ? m_destination : dos_parent(m_destination);
    fatal_box({texts::kDirectoryError, texts::kFailedOn + m_destination + level.shown,
               texts::kCheckThatPath + check + texts::kExists,
               texts::kReason + platform::Disk::reason(error)});
    return;
  }
}

// 6. Unpacking.
void Installer::unpacking() {
  show_unarchiving();
  if (!prepare_archive_program()) return;

  // Option 1 is unpacked without first checking the disk, so a missing archive is a fatal error in
  // unpack() and not a request for another disk.
  if (m_options[0].selected) {
    if (!unpack_option(kOptions[0])) return;
    m_options[0].nothing_to_do = true;
    m_installed_count = 1;
  }
  // Each pass unpacks what the current disk offers, then asks for another disk while options
  // remain. With options 1, 2 and 5 selected the count starts at 1 of 3; a disk holding only
  // VEL_XPC.ZIP brings it to 2, and the disk question follows.
  while (m_installed_count != m_selection_count && !quitting()) {
    for (std::size_t i = 1; i < kOptions.size(); ++i) {
      OptionState& state = m_options[i];
      if (!state.selected || state.nothing_to_do) continue;
      // Only the first archive that applies decides whether the option is on this disk. Its other
      // archives are expected there too, since unpack() treats a missing one as fatal. An option
      // that is not found stays pending for the next pass.
      const ArchiveStep* first = first_archive(kOptions[i]);
      if (!first || !m_disk.is_regular_file(source_file(first->name))) continue;
      if (!unpack_option(kOptions[i])) return;
      state.nothing_to_do = true;
      ++m_installed_count;
    }
    if (m_installed_count != m_selection_count && !ask_for_next_disk()) quit();
  }
  std::string program = destination_linux("") + "/" + kArchiveProgram;
  m_disk.remove_file(program);
  // Tells finish() that nothing is left to remove. The early returns above skip this line and
  // leave the copy to finish().
  m_copied_archive_program = false;
}

// The screen cleared but for the line that says what is going on.
void Installer::show_unarchiving() {
  m_screen.restore(0);
  m_screen.text().set_attribute(m_screen.colors().status);
  m_screen.text().clear_window();
  m_screen.text().write_at(1, 1, texts::kUnarchiving, m_screen.colors().status);
  m_screen.text().present();
}

// The archive program: copied from the source when it is there, else the destination's own.
bool Installer::prepare_archive_program() {
  std::string in_source = source_file(kArchiveProgram);
  std::string in_destination = destination_linux("") + "/" + kArchiveProgram;
  if (m_disk.is_regular_file(in_source)) {
    if (int error = m_disk.copy_file(in_source, in_destination); error != 0) {
      fatal_box({texts::kCopyFailed + m_destination, texts::kReason + platform::Disk::reason(error)});
      return false;
    }
    m_copied_archive_program = true;
    return true;
  }
  if (m_disk.is_regular_file(in_destination)) return true;
  fatal_box({texts::kNoArchiveProgram, texts::kPleaseCopy + m_destination});
  return false;
}

// `other` is used only for conditional steps, because an Always step may leave it at 0, which is
// no option number. vel1.zip has OtherNotSelected with option 2, so it is unpacked only when
// option 2 is not selected.
bool Installer::applies(const ArchiveStep& step) const {
  if (step.when == When::Always) return true;
  bool other = m_options[static_cast<std::size_t>(step.other - 1)].selected;
  return step.when == When::OtherSelected ? other : !other;
}

// The result points into `option`, so it is valid only as long as that record; the callers pass
// entries of kOptions. For option 4 without option 2 the first step does not apply and the one for
// VEL_PS.ZIP is returned.
const ArchiveStep* Installer::first_archive(const OptionRecord& option) const {
  for (int i = 0; i < option.archive_count; ++i)
    if (applies(option.archives[static_cast<std::size_t>(i)]))
      return &option.archives[static_cast<std::size_t>(i)];
  return nullptr;
}

// Archives are taken in table order, and one that does not apply is skipped without counting as a
// failure. On false the error box has already been shown, so callers just return.
bool Installer::unpack_option(const OptionRecord& option) {
  for (int i = 0; i < option.archive_count; ++i) {
    const ArchiveStep& step = option.archives[static_cast<std::size_t>(i)];
    if (applies(step) && !unpack(step)) return false;
  }
  return true;
}

bool Installer::unpack(const ArchiveStep& step) {
  std::string directory = step.place == Place::Font  ? destination_linux("\\font")
                          : step.place == Place::Exe ? destination_linux("\\exe")
                                                     : destination_linux("");
  // Old files have to go before the archive program runs, since afterwards they could not be told
  // from the new ones.
  if (step.clear_first && !clear_directory(directory)) return false;
  show_unarchiving();

  std::string program = destination_linux("") + "/" + kArchiveProgram;
  std::string output;
  // The program runs with `directory` as its current directory, because that is where it unpacks.
  // The archive is therefore named by its path in the source and not relative to the destination.
  platform::System::ProgramRun run =
      m_system.run_program({program, source_file(step.name)}, directory, &output);
  // A start error is looked at before the exit status, which means something only if the program
  // ran. Other start errors share the message for a missing archive; the remaining failures are
  // explained by the program's own output.
  if (run.start_error == ENOMEM) {
    fatal_box({texts::kNoMemory, texts::kReleaseMemory});
    return false;
  }
  if (run.start_error != 0 || run.exit_status == unpack_status::kNoArchive) {
    fatal_box({texts::kNoSourceFiles, texts::kCheckSource + m_source});
    return false;
  }
  if (run.exit_status != unpack_status::kDone) {
    std::string why = first_line(output);
    // Output that is empty or begins with a newline gives no reason, so the exit status is shown
    // in its place.
    if (why.empty()) why = texts::kExitStatus + std::to_string(run.exit_status);
    fatal_box({texts::kUnpackFailed + ascii_upper(step.name), texts::kReason + why});
    return false;
  }
  return true;
}

// Deletes the regular files directly in `directory` (nothing below it, no links followed).
bool Installer::clear_directory(const std::string& directory) {
  // The names are relative to the directory and need joining to it. The first removal that fails
  // ends the work, and files removed before it stay removed.
  for (const std::string& name : m_disk.regular_files(directory)) {
    if (int error = m_disk.remove_file(join(directory, name)); error != 0) {
      fatal_box({texts::kClearFailed + m_paths.to_dos(directory),
                 texts::kReason + platform::Disk::reason(error)});
      return false;
    }
  }
  return true;
}

bool Installer::ask_for_next_disk() {
  m_screen.restore(0);
  m_screen.open_box(kDiskBox, BoxKind::Notice);
  m_screen.centred_line(1, texts::kYetToInstall);
  int row = 3;
  // These are the options that unpacking() would still try in its next pass.
  for (std::size_t i = 0; i < kOptions.size(); ++i)
    if (m_options[i].selected && !m_options[i].nothing_to_do)
      m_screen.centred_line(row++, kOptions[i].description);
  // The first character of the DOS source is its drive letter, `A` for `A:\`.
  m_screen.centred_line(12, texts::kInsertDisk + m_source.substr(0, 1));
  m_screen.centred_line(13, texts::kPressCWhenDone);
  m_screen.buttons(16, {texts::kContinue, texts::kQuit});
  m_screen.status_line(texts::kDiskHint);
  m_last_key = wait_for("CQ");
  // Nothing checks here that the disk was changed: C starts another pass, and if that finds
  // nothing new the question returns.
  return m_last_key == 'C';
}

// 7. The start-up file.
std::string Installer::startup_file_path() const {
  // An empty variable counts as unset. VEL_STARTUP_FILE takes precedence over HOME, and an empty
  // result tells startup_file() that there is no file to edit.
  if (auto set = m_system.getenv("VEL_STARTUP_FILE"); set && !set->empty()) return *set;
  if (auto home = m_system.getenv("HOME"); home && !home->empty()) return join(*home, ".profile");
  return "";
}

// The start-up file's name as the user knows it: "~/.profile" in the home directory.
std::string Installer::shown_name(const std::string& path) const {
  if (auto home = m_system.getenv("HOME"); home && !home->empty()) {
    // The slash belongs to the prefix, so with a HOME of `/home/ab` the path `/home/ab/.profile`
    // is shortened but `/home/abc/.profile` is not.
    std::string prefix = *home + (home->back() == '/' ? "" : "/");
    if (path.compare(0, prefix.size(), prefix) == 0) return "~/" + path.substr(prefix.size());
  }
  return path;
}

void Installer::startup_file() {
  std::string path = startup_file_path();
  // The question is asked under the default name even when no path is known; the missing home
  // directory is reported only after a Y.
  std::string name = shown_name(path.empty() ? std::string(texts::kDefaultStartupName) : path);
  m_screen.restore(0);
  m_screen.open_box(kPathQuestionBox, BoxKind::Main);
  m_screen.centred_line(1, texts::kPathBoxTitle);
  m_screen.centred_line(3, with_name(texts::kAddPathQuestion, name));
  m_screen.buttons(5, {texts::kYes, texts::kNo});
  m_screen.status_line(with_name(texts::kAddPathHint, name));
  m_last_key = wait_for("YN");
  if (m_last_key == 'N') return;

  std::string reason;
  if (path.empty() || !edit_startup_file(path, reason)) {
    startup_error_box(name, path.empty() ? std::string(texts::kNoHome) : reason);
    return;
  }
  m_screen.restore(0);
  m_screen.open_box(kSuccessBox, BoxKind::Notice);
  m_screen.centred_line(1, texts::kSuccess);
  m_screen.centred_line(3, with_name(texts::kNowIncludes, name));
  m_screen.status_line(texts::kPressAnyKey);
  m_screen.read_key();
}

// Keeps a backup beside the file (its name + ".vel"), writes newpath.sh into the destination
// and replaces the file through a temporary one; the old file stays as it was on any failure.
bool Installer::edit_startup_file(const std::string& path, std::string& reason) {
  std::string destination = destination_linux("");
  // Checked before any file is written, so a refused destination leaves neither a backup nor a
  // newpath.sh behind.
  if (!fits_on_path(destination)) {
    reason = texts::kNotOnPath;
    return false;
  }
  // Links are followed so that the replacement lands on the real file and does not take the link's
  // place. A path that cannot be resolved is used as given.
  std::string target = m_disk.real_path(path).value_or(path);
  int error = 0;
  std::optional<std::string> old_text = m_disk.read_file(target, kStartupFileLimit, error);
  bool existed = old_text.has_value();
  // A missing file counts as empty text. Any other read error must stop here, or a file that
  // merely could not be read would be replaced by one holding just the PATH line.
  if (!existed && error != ENOENT) {
    reason = platform::Disk::reason(error);
    return false;
  }
  // The file's own permissions go to both the backup and its replacement; 0644 stands in when
  // there is no mode to read.
  unsigned mode = m_disk.file_mode(target).value_or(0644);
  if (existed) {
    // The name is built from `path` and not from `target`, so the backup sits beside the link when
    // the start-up file is one.
    if ((error = m_disk.replace_file(path + ".vel", *old_text, mode)) != 0) {
      reason = platform::Disk::reason(error);
      return false;
    }
  }
  StartupEdit edit = add_to_path(old_text.value_or(""), destination);
  // A file that already names the destination counts as a success. The backup has been written by
  // then, but newpath.sh has not.
  if (!edit.changed) return true;
  std::string newpath = join(destination, "newpath.sh");
  if ((error = m_disk.replace_file(newpath, edit.changed_line + "\n", 0755)) != 0) {
    reason = platform::Disk::reason(error);
    return false;
  }
  if ((error = m_disk.replace_file(target, edit.text, mode)) != 0) {
    // newpath.sh was written first, so it is taken away again when the start-up file could not be
    // replaced. The backup stays.
    m_disk.remove_file(newpath);
    reason = platform::Disk::reason(error);
    return false;
  }
  return true;
}

// Shares the frame and heading of fatal_box() but does not call quit(), so completion() still
// follows.
void Installer::startup_error_box(const std::string& file, const std::string& reason) {
  m_screen.restore(0);
  m_screen.open_box(kFatalBox, BoxKind::Alert);
  m_screen.centred_line(2, texts::kFatalError);
  m_screen.centred_line(4, with_name(texts::kStartupError, file));
  m_screen.centred_line(5, texts::kPathNotAdded);
  m_screen.centred_line(6, texts::kReason + reason);
  m_screen.centred_line(8, texts::kNotAffected);
  m_screen.status_line(texts::kPressAnyKey);
  m_screen.read_key();
  m_last_key = 0;  // not fatal to the installation
}

// 8. Completion.
void Installer::completion() {
  m_screen.restore(0);
  m_screen.open_box(kCompleteBox, BoxKind::Main);
  m_screen.centred_line(1, texts::kCompleteTitle);
  m_screen.line_at(2, 3, texts::kCompleteIntro);
  m_screen.line_at(2, 4, texts::kCompleteLogIn);
  m_screen.line_at(2, 5, texts::kCompleteRunFile + destination_linux("") + "/newpath.sh");
  m_screen.line_at(2, 6, texts::kCompleteRunHow);
  int row = 8;
  for (const char* line : texts::kCompleteBgi) m_screen.line_at(2, row++, line);
  // After the loop `row` is one past the last note, so the example follows directly below however
  // many notes there are.
  m_screen.line_at(2, row, texts::kCompleteBgiExample);
  m_screen.status_line(texts::kPressAnyKey);
  m_screen.read_key();
}

// 9. The end, also after a quit: a copy of the archive program left by a failed unpacking is
// removed, and the screen is given back as it was found.
void Installer::finish() {
  if (m_copied_archive_program) m_disk.remove_file(destination_linux("") + "/" + kArchiveProgram);
  m_screen.finish(m_attribute_at_start);
}

void Installer::fatal_box(const std::vector<std::string>& lines) {
  m_screen.restore(0);
  m_screen.open_box(kFatalBox, BoxKind::Alert);
  m_screen.centred_line(2, texts::kFatalError);
  // The closing rows follow the number of lines. Four lines fill rows 4 to 7 and leave `row` at 8,
  // which puts the notice at row 9 and the key prompt at row 11.
  int row = 4;
  for (const std::string& line : lines) m_screen.centred_line(row++, line);
  m_screen.centred_line(row + 1, texts::kWillAbort);
  m_screen.centred_line(row + 3, texts::kPressAnyKey);
  m_screen.status_line(texts::kPressAnyKey);
  m_screen.read_key();
  // Called after the key is read, so the installation ends whichever key was pressed. Callers
  // still have to return by themselves.
  quit();
}

int Installer::wait_for(std::string_view keys) {
  for (;;) {
    int k = m_screen.read_key();
    // The range is tested before the cast, because a larger key code could be cut down to a
    // letter: 337 would become 81, which is 'Q'.
    if (k < 128 && keys.find(static_cast<char>(k)) != std::string_view::npos) return k;
    m_screen.beep();
  }
}

}  // namespace kvel::install
