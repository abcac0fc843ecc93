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


}  // namespace

// The screen, the system and the disk are kept as references and must outlive the installer; the
// setup is copied.
Installer::Installer(InstallScreen& screen, platform::System& system, platform::Disk& disk,
                     const InstallerSetup& setup)
    : m_screen(screen), m_system(system), m_disk(disk), m_paths(system, disk), m_setup(setup) {}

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
  return m_failed ? kNotInstalled : kInstalled;
}

// 1. The colours are chosen by main (they depend on the terminal); here the option table,
// the paths and the background.
void Installer::set_up() {
  m_attribute_at_start = m_screen.text().attribute();
  // Option 1 is selected once the source path shows that the disks hold it.
  for (OptionState& o : m_options) o = OptionState{};
  m_selection_count = 0;
  m_destination = "C:\\VEL";
  std::string program_dir = m_setup.program_path.substr(0, m_setup.program_path.rfind('/') + 1);
  std::string source = m_paths.to_dos(program_dir.empty() ? m_disk.current_directory() : program_dir);
  if (source.back() != '\\') source += '\\';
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
    if (state == 1 || state == 2) {
      m_screen.restore(0);
      draw_paths_box();
    }
    if (state == 1) {
      m_screen.status_line(texts::kSourceHint);
      int k = m_screen.edit_field(kFieldColumn, kSourceRow, kPathFieldWidth, FieldKind::Path, m_source);
      if (!finish_source_edit()) continue;
      state = k == key::kEsc ? 3 : 2;
    } else if (state == 2) {
      m_screen.status_line(texts::kDestinationHint);
      int k = m_screen.edit_field(kFieldColumn, kDestinationRow, kPathFieldWidth, FieldKind::Path,
                                  m_destination);
      if (!finish_destination_edit()) continue;
      state = k == key::kUp || k == key::kDown ? 1 : 3;
    } else {
      bool accepted = confirm_paths();
      read_free_space();
      if (accepted && m_last_key == 'Y' && !m_disk.is_directory(m_paths.to_linux(m_source))) {
        // No disk in the drive, or a path typed wrong: say so and edit the paths again.
        complain(texts::kNoSourceDirectory);
        accepted = false;
      }
      if (accepted && m_last_key == 'Y') {
        take_inventory();
        if (std::find(m_offered.begin(), m_offered.end(), true) == m_offered.end()) {
          complain(texts::kNoArchives);
          accepted = false;
        }
      }
      if (accepted) break;
      state = 1;
    }
  }
  // Both paths confirmed: the destination loses a final separator (but at a root).
  std::size_t root = is_linux_form(m_destination) ? 1 : 3;
  if (m_destination.size() > root && m_destination.back() == separator_of(m_destination))
    m_destination.pop_back();
}

void Installer::draw_paths_box() {
  m_screen.open_box(kPathsBox, BoxKind::Main);
  m_screen.centred_line(1, texts::kPathsTitle);
  m_screen.line_at(3, kSourceRow, texts::kSourceLabel);
  m_screen.line_at(3, kDestinationRow, texts::kDestinationLabel);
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
  // Below each field, the directory it stands for.
  m_screen.line_at(kFieldColumn, kSourceRow + 1, shown_linux(m_source));
  m_screen.line_at(kFieldColumn, kDestinationRow + 1, shown_linux(m_destination));
}

std::string Installer::shown_linux(const std::string& path) const {
  std::string linux_path = m_paths.to_linux(path);
  if (linux_path.empty()) return "";
  return texts::kIsLinuxPath + shown_name(linux_path);
}

// The source as a full path ending in its separator; a bare drive letter is that drive's
// root.
bool Installer::finish_source_edit() {
  bool drive_letter = m_source.size() == 1 && std::isalpha(static_cast<unsigned char>(m_source[0]));
  std::string expanded = drive_letter ? m_source + ":\\" : m_paths.expand(m_source);
  if (expanded.back() != separator_of(expanded)) expanded += separator_of(expanded);
  return take_path(m_source, expanded);
}

// Unlike the source, the destination gets no backslash added here, and a single letter goes
// through expand() like other text.
bool Installer::finish_destination_edit() { return take_path(m_destination, m_paths.expand(m_destination)); }

// A full path replaces the field's text when it fits the field and names a directory that
// can be; otherwise the field is edited again, as it was typed.
bool Installer::take_path(std::string& field, const std::string& expanded) {
  if (static_cast<int>(expanded.size()) > kPathFieldWidth) {
    complain(texts::kPathTooLong);
    return false;
  }
  if (std::string why = m_paths.refusal(expanded); !why.empty()) {
    complain(why);
    return false;
  }
  field = expanded;
  return true;
}

void Installer::complain(const std::string& text) {
  m_screen.beep();
  m_screen.status_line(text);
  m_screen.read_key();
}

bool Installer::confirm_paths() {
  m_screen.save(1);
  m_screen.open_box(kPathsConfirmBox, BoxKind::Alert);
  m_screen.centred_line(1, texts::kPathsQuestion);
  m_screen.line_at(3, 3, texts::kSourceIs + m_source);
  m_screen.line_at(3 + static_cast<int>(std::string_view(texts::kSourceIs).size()), 4, shown_linux(m_source));
  m_screen.line_at(3, 5, texts::kDestinationIs + m_destination);
  m_screen.line_at(3 + static_cast<int>(std::string_view(texts::kDestinationIs).size()), 6,
                   shown_linux(m_destination));
  m_screen.buttons(8, {texts::kYes, texts::kNo, texts::kQuit});
  m_screen.status_line(texts::kPathsConfirmHint);
  m_last_key = wait_for("YNQ");
  m_screen.restore(1);
  return m_last_key != 'N';
}

void Installer::read_free_space() {
  std::string target = destination_linux("");
  m_free_space = target.empty() ? 0 : std::max<std::int64_t>(m_disk.free_bytes(target), 0);
}

// `suffix` is written in DOS form ("\\font"); a Linux-form destination takes it with `/`.
std::string Installer::destination_linux(const std::string& suffix) const {
  std::string path = m_destination;
  char separator = separator_of(path);
  if (!suffix.empty() && !path.empty() && path.back() == separator) path.pop_back();
  std::string rest = suffix;
  std::replace(rest.begin(), rest.end(), '\\', separator);
  return m_paths.to_linux(path + rest);
}

// The Linux path of a file of the source directory, matched whatever its case.
std::string Installer::source_file(std::string_view name) const {
  std::string directory = m_paths.to_linux(m_source);
  std::string exact = join(directory, name);
  if (directory.empty() || m_disk.is_regular_file(exact)) return exact;
  for (const std::string& entry : m_disk.entries(directory))
    if (platform::names_equal_ignoring_case(entry, name)) return join(directory, entry);
  return exact;
}

// What the disks hold: each archive of the option table on the disk in the drive (what it
// unpacks to read from its own directory) or, by the disk list of the first disk, on another
// disk. An option is offered when every archive it may need is there.
void Installer::take_inventory() {
  m_known.clear();
  int error = 0;
  std::map<std::string, ListedArchive> listed;
  if (auto list = m_disk.read_file(source_file(kDiskList), kDiskListLimit, error)) listed = read_disk_list(*list);
  for (const OptionRecord& option : kOptions) {
    for (int i = 0; i < option.archive_count; ++i) {
      std::string_view name = option.archives[static_cast<std::size_t>(i)].name;
      std::string key = ascii_upper(name);
      auto list_entry = listed.find(key);
      std::string path = source_file(name);
      if (m_disk.is_regular_file(path)) {
        std::optional<std::string> bytes = m_disk.read_file(path, kArchiveReadLimit, error);
        std::optional<ArchiveContents> contents = bytes ? zip_contents(*bytes) : std::nullopt;
        // An archive that cannot be read is still there: the archive program says why later.
        if (!contents && list_entry != listed.end()) contents = list_entry->second.contents;
        m_known[key] = contents.value_or(ArchiveContents{});
      } else if (list_entry != listed.end() && list_entry->second.disk > 1) {
        m_known[key] = list_entry->second.contents;
      }
    }
  }
  // The options that others depend on first, then the rest.
  for (bool first_round : {true, false}) {
    for (const OptionRecord& option : kOptions) {
      if (unconditional(option.number) != first_round) continue;
      bool all = true;
      for (int i = 0; i < option.archive_count; ++i) {
        const ArchiveStep& step = option.archives[static_cast<std::size_t>(i)];
        if (may_apply(step) && !known(step.name)) all = false;
      }
      m_offered[static_cast<std::size_t>(option.number - 1)] = all;
    }
  }
  // The selection starts again from option 1 alone, when the disks hold it.
  for (OptionState& o : m_options) o = OptionState{};
  m_selection_count = 0;
  if (m_offered[0]) {
    m_options[0] = {true, false};
    m_selection_count = 1;
  }
}

bool Installer::known(std::string_view archive) const { return m_known.count(ascii_upper(archive)) != 0; }

// Whether an archive can be needed at all: not one for an option that cannot be selected.
bool Installer::may_apply(const ArchiveStep& step) const {
  return step.when != When::OtherSelected || m_offered[static_cast<std::size_t>(step.other - 1)];
}

ArchiveContents Installer::option_contents(const OptionRecord& option) const {
  ArchiveContents sum;
  for (int i = 0; i < option.archive_count; ++i) {
    const ArchiveStep& step = option.archives[static_cast<std::size_t>(i)];
    auto it = m_known.find(ascii_upper(step.name));
    if (!applies(step) || it == m_known.end()) continue;
    sum.bytes += it->second.bytes;
    sum.files += it->second.files;
  }
  return sum;
}

ArchiveContents Installer::selected_contents() const {
  ArchiveContents sum;
  for (const OptionRecord& option : kOptions) {
    if (!m_options[static_cast<std::size_t>(option.number - 1)].selected) continue;
    ArchiveContents contents = option_contents(option);
    sum.bytes += contents.bytes;
    sum.files += contents.files;
  }
  return sum;
}

// The unpacked bytes and, for each file, the rest of its last block.
std::int64_t Installer::space_needed() const {
  ArchiveContents contents = selected_contents();
  return static_cast<std::int64_t>(contents.bytes) + static_cast<std::int64_t>(contents.files) * kFileAllowance;
}

// "Press ^1 thru ^8 ..." when the disks hold every option, else the numbers they hold.
std::string Installer::options_hint() const {
  std::vector<int> numbers;
  for (const OptionRecord& option : kOptions)
    if (offered(option.number)) numbers.push_back(option.number);
  std::string hint = texts::kOptionsHintStart;
  auto mark = [](int number) { return "^" + std::to_string(number); };
  bool run_from_one = numbers.size() > 2 && numbers.front() == 1 &&
                      numbers.back() == static_cast<int>(numbers.size());
  if (run_from_one) {
    hint += mark(1) + texts::kOptionsHintThru + mark(numbers.back());
  } else {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (i > 0) hint += i + 1 == numbers.size() ? texts::kOptionsHintOr : ", ";
      hint += mark(numbers[i]);
    }
  }
  return hint + texts::kOptionsHintEnd;
}

// 4. The options the disks hold.
void Installer::options() {
  for (;;) {
    m_screen.restore(0);
    draw_options_box();
    int k = m_screen.read_key();
    if (k >= '1' && k <= '8' && offered(k - '0')) {
      toggle(k - '0');
    } else if (k == 'C' || k == key::kEnter) {
      bool done = m_selection_count > 0 ? confirm_options() : none_selected();
      if (done) {
        if (!quitting()) enough_space();
        return;
      }
    } else if (k == 'Q') {
      if (really_quit()) return;
    } else {
      m_screen.beep();
    }
  }
}

// Checked before anything is written: the options chosen must fit the free space.
bool Installer::enough_space() {
  std::int64_t needed = space_needed();
  if (needed <= m_free_space) return true;
  fatal_box({texts::kNoSpace, with_name(texts::kSpaceNeeded, std::to_string(needed)),
             with_name(texts::kSpaceFree, std::to_string(m_free_space))});
  return false;
}

void Installer::draw_options_box() {
  m_screen.open_box(kOptionsBox, BoxKind::Main);
  m_screen.centred_line(1, texts::kOptionsTitle);
  int row = kFirstOptionRow;
  for (const OptionRecord& option : kOptions) {
    if (!offered(option.number)) continue;
    bool selected = m_options[static_cast<std::size_t>(option.number - 1)].selected;
    std::string line = "    " + std::to_string(option.number) + ".  (" +
                       std::string(1, selected ? '\xFE' : ' ') + ")  " +
                       std::string(option.description);
    m_screen.line_at(1, row++, line);
  }
  m_screen.line_at(1, kSpaceRow, texts::kSpaceUsed + std::to_string(selected_contents().bytes));
  if (space_needed() > m_free_space) m_screen.centred_line(kWarningRow, texts::kNotEnoughSpace);
  m_screen.buttons(kOptionButtonsRow, {texts::kContinue, texts::kQuit});
  m_screen.status_line(options_hint());
}

void Installer::toggle(int number) {
  OptionState& o = m_options[static_cast<std::size_t>(number - 1)];
  if (o.selected) {
    o = {false, true};
    --m_selection_count;
  } else {
    o = {true, false};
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

// 5. The destination with every missing directory above it, its `font` and its `exe`
// directory: each made when it is not there. When one cannot be made, the ones made before
// it are removed again and the box names it.
void Installer::directories() {
  struct Step {
    std::string shown;       // in the error box
    std::string linux_path;  // made
    std::string parent;      // "Check that path ... exists"
  };
  std::vector<Step> steps;
  std::string parent = m_destination.substr(0, is_linux_form(m_destination) ? 1 : 3);
  for (const DosPaths::Level& level : m_paths.levels(m_destination)) {
    steps.push_back({level.shown, level.linux_path, parent});
    parent = level.shown;
  }
  for (const char* suffix : {"\\font", "\\exe"}) {
    char separator = separator_of(m_destination);
    std::string shown = m_destination;
    if (shown.back() != separator) shown += separator;
    shown += ascii_upper(std::string_view(suffix + 1));
    steps.push_back({shown, destination_linux(suffix), m_destination});
  }
  std::vector<std::string> made;
  for (const Step& step : steps) {
    if (!step.linux_path.empty() && m_disk.is_directory(step.linux_path)) continue;
    int error = step.linux_path.empty() ? ENODEV : m_disk.make_directory(step.linux_path);
    if (error == 0) {
      made.push_back(step.linux_path);
      continue;
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) m_disk.remove_directory(*it);
    fatal_box({texts::kDirectoryError, texts::kFailedOn + step.shown,
               texts::kCheckThatPath + step.parent + texts::kExists,
               texts::kReason + platform::Disk::reason(error)});
    return;
  }
}

// 6. Unpacking.
void Installer::unpacking() {
  show_unarchiving();
  if (!prepare_archive_program()) return;

  if (m_options[0].selected) {
    if (!unpack_option(kOptions[0])) return;
    m_options[0].nothing_to_do = true;
    m_installed_count = 1;
  }
  while (m_installed_count != m_selection_count && !quitting()) {
    for (std::size_t i = 1; i < kOptions.size(); ++i) {
      OptionState& state = m_options[i];
      if (!state.selected || state.nothing_to_do) continue;
      const ArchiveStep* first = first_archive(kOptions[i]);
      if (!first || !m_disk.is_regular_file(source_file(first->name))) continue;
      if (!unpack_option(kOptions[i])) return;
      state.nothing_to_do = true;
      ++m_installed_count;
    }
    if (m_installed_count != m_selection_count && !ask_for_next_disk()) incomplete_box();
  }
  std::string program = destination_linux("") + "/" + kArchiveProgram;
  m_disk.remove_file(program);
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

// Said when the user stops at the disk prompt: which options are not installed.
void Installer::incomplete_box() {
  m_screen.restore(0);
  m_screen.open_box(kDiskBox, BoxKind::Alert);
  m_screen.centred_line(1, texts::kIncompleteTitle);
  m_screen.centred_line(3, texts::kNotInstalled);
  int row = 4;
  for (std::size_t i = 0; i < kOptions.size(); ++i)
    if (m_options[i].selected && !m_options[i].nothing_to_do) m_screen.centred_line(row++, kOptions[i].description);
  m_screen.centred_line(row + 1, texts::kPathNotAddedYet);
  m_screen.centred_line(row + 3, texts::kPressAnyKey);
  m_screen.status_line(texts::kPressAnyKey);
  m_screen.read_key();
  fail();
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
  if (!fits_on_path(destination)) {
    reason = texts::kNotOnPath;
    return false;
  }
  std::string target = m_disk.real_path(path).value_or(path);
  int error = 0;
  std::optional<std::string> old_text = m_disk.read_file(target, kStartupFileLimit, error);
  bool existed = old_text.has_value();
  if (!existed && error != ENOENT) {
    reason = platform::Disk::reason(error);
    return false;
  }
  unsigned mode = m_disk.file_mode(target).value_or(0644);
  // The first backup is the user's own file: a later installation keeps it.
  if (existed && !m_disk.is_regular_file(path + ".vel")) {
    if ((error = m_disk.replace_file(path + ".vel", *old_text, mode)) != 0) {
      reason = platform::Disk::reason(error);
      return false;
    }
  }
  StartupEdit edit = add_to_path(old_text.value_or(""), destination);
  if (!edit.changed) return true;
  std::string newpath = join(destination, "newpath.sh");
  if ((error = m_disk.replace_file(newpath, edit.changed_line + "\n", 0755)) != 0) {
    reason = platform::Disk::reason(error);
    return false;
  }
  if ((error = m_disk.replace_file(target, edit.text, mode)) != 0) {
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
  int row = 4;
  for (const std::string& line : lines) m_screen.centred_line(row++, line);
  m_screen.centred_line(row + 1, texts::kWillAbort);
  m_screen.centred_line(row + 3, texts::kPressAnyKey);
  m_screen.status_line(texts::kPressAnyKey);
  m_screen.read_key();
  fail();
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
