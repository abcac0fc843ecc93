// vinstall: its screen elements and keyboard rules, the whole sequence driven by a scripted
// keyboard against the in-memory screen with real archives unpacked by the real PKUNZIP.EXE,
// the paths in DOS form, and the start-up file's PATH rule.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "editor/editor_texts.h"
#include "install/archive_contents.h"
#include "install/dos_paths.h"
#include "install/install_screen.h"
#include "install/install_texts.h"
#include "install/installer.h"
#include "install/startup_file.h"
#include "install/unpacker.h"
#include "platform/disk.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/text_screen.h"
#include "test_system.h"
#include "zip_fixture.h"

namespace kvel::install {
namespace {

using platform::BiosKey;
using testing::make_archive;
using testing::raw_zip;
using testing::write_all;
using platform::key_for_char;
using platform::special_key;
namespace scan = platform::scan;
namespace fs = std::filesystem;

// The environment of the test, delays that do not sleep, and programs run for real unless a
// test replaces the run.
class InstallSystem : public platform::System {
 public:
  // The argument is ignored: whatever name is asked about, the answer is the path a test stored in
  // program. InstallRun points it at the first disk's directory.
  std::string program_path(const std::string&) override { return program; }
  // Looks in the test's own map and nowhere else, so HOME or a VEL_DRIVE_ setting of the machine
  // that runs the tests cannot leak in. A name not in the map gives nullopt, which differs from a
  // name set to empty text.
  std::optional<std::string> getenv(const std::string& name) override {
    auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  }
  // Keeps the length of each pause in order, so a test can count animation steps without waiting
  // for them.
  void delay_ms(int milliseconds) override { delays.push_back(milliseconds); }
  // The arguments are recorded before the choice between the replacement and the real run, so runs
  // counts both kinds, and an empty runs shows that nothing was started.
  ProgramRun run_program(const std::vector<std::string>& arguments, const std::string& directory,
                         std::string* output) override {
    runs.push_back(arguments);
    if (replace_run) return replace_run(arguments, output);
    return System::run_program(arguments, directory, output);
  }

  std::string program;
  std::map<std::string, std::string> environment;
  std::vector<int> delays;
  std::vector<std::vector<std::string>> runs;
  // While this is empty, programs are really started. A test that sets it decides both the result
  // and the text the program seems to have printed.
  std::function<ProgramRun(const std::vector<std::string>&, std::string*)> replace_run;
};

// The real disk, with failures a test switches on for paths that end in a given text.
// Every write (a directory made, a file removed, copied or replaced) is counted, and the one
// numbered `fail_write` fails.
class FaultyDisk : public platform::Disk {
 public:
  // write_fails() has to come first: it counts as well as tests, so the numbering of writes stays
  // the same whether or not a path also matches fail_make_directory. Failures are returned as
  // errno values, without touching the disk.
  int make_directory(const std::string& path) override {
    if (write_fails()) return fail_error;
    if (!fail_make_directory.empty() && path.ends_with(fail_make_directory)) return fail_error;
    return Disk::make_directory(path);
  }
  // Any value from 0 up replaces the real figure, so 0 can stand for a completely full disk; that
  // is why the unset value is negative.
  std::int64_t free_bytes(const std::string& path) override {
    return free >= 0 ? free : Disk::free_bytes(path);
  }
  int remove_file(const std::string& path) override {
    if (write_fails()) return fail_error;
    return Disk::remove_file(path);
  }
  int copy_file(const std::string& from, const std::string& to) override {
    if (write_fails()) return fail_error;
    return Disk::copy_file(from, to);
  }
  // Both failures return before the base class is called, so the file at path keeps its old bytes.
  // What the tests see afterwards is purely how the installer reacts to the error.
  int replace_file(const std::string& path, const std::string& bytes, unsigned mode) override {
    if (write_fails()) return fail_error;
    if (!fail_replace.empty() && path.ends_with(fail_replace)) return fail_error;
    return Disk::replace_file(path, bytes, mode);
  }
  std::string current_directory() override { return current; }

  std::string current;
  std::int64_t free = -1;  // the real free space unless set
  std::string fail_make_directory, fail_replace;
  // Shared by all the switched failures. Its system text is what the error boxes show after
  // "Reason:": EROFS gives "Read-only file system", ENOSPC gives "No space left on device".
  int fail_error = EROFS;
  int writes = 0;
  int fail_write = 0;  // 0: none fails

 private:
  // Counts up, then compares, so the first write is number 1 and a fail_write of 0 matches none.
  // Call it exactly once per write. The count goes on after the failure, so one write fails and
  // later ones, such as those that clean up, go through.
  bool write_fails() { return ++writes == fail_write; }
};

// A scripted keyboard that keeps what the screen showed each time a key was asked for.
class WatchingKeyboard : public platform::ScriptedKeyboard {
 public:
  explicit WatchingKeyboard(const platform::TextScreen& screen) : m_screen(screen) {}
  // The screen is copied before the key is handed over, so a snapshot is what a user would be
  // looking at while deciding. on_read runs in the same gap and may change the disk before the
  // installer acts on the key. The copy is kept even when the script is empty and the base class
  // throws, so the last one shows where the keys ran out.
  BiosKey read_key() override {
    std::string shown;
    for (int row = 1; row <= platform::TextScreen::kRows; ++row) shown += m_screen.row_text(row) + "\n";
    screens.push_back(shown);
    if (on_read) on_read(shown);
    return ScriptedKeyboard::read_key();
  }
  // One text per key asked for, with a newline after each row; a search text therefore has to lie
  // within a single row. Snapshots pile up when one InstallRun is run more than once.
  std::vector<std::string> screens;
  std::function<void(const std::string&)> on_read;  // sees each screen before its key

 private:
  const platform::TextScreen& m_screen;
};

// Binary mode keeps CR LF pairs as they are. A file that cannot be opened gives an empty text, so
// comparing with non-empty contents also checks that the file exists, while comparing with ""
// would not.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A home directory (drive C:), a first disk with PKUNZIP.EXE and option 1's archives, and
// vinstall started from that disk.
struct InstallRun {
  // The directories come first because the copies and archives go into them. The disk lies below
  // the home directory, so with C: standing for the home it appears as C:\DISK1.
  InstallRun() {
    fs::create_directories(home());
    fs::create_directories(disk_dir());
    system.program = disk_dir() + "/vinstall";
    system.environment["HOME"] = home();
    disk.current = home();
    // Each run gets its own copy, so the cases that move or delete PKUNZIP.EXE leave the built
    // program alone.
    fs::copy_file(KVEL_PKUNZIP, disk_dir() + "/PKUNZIP.EXE");
    // The four archives hold five files of 7 + 9 + 5 + 6 + 5 = 32 bytes in all. Several tests rely
    // on that total, so changing a content here changes the space figures they expect.
    make_archive(disk_dir(), "vel4.zip", {{"velrun", "velrun\n"}, {"vinstall", "vinstall\n"}});
    make_archive(disk_dir(), "vel1.zip", {{"kvel", "kvel\n"}});
    make_archive(disk_dir(), "vel3.zip", {{"font.dat", "fonts\n"}});
    make_archive(disk_dir(), "vel2.zip", {{"inittex.ini", "defs\n"}});
    // A script that runs dry throws Exhausted, which run() turns into false.
    keyboard.set_when_empty(platform::ScriptedKeyboard::WhenEmpty::Throw);
  }

  std::string home() const { return scratch.file("home"); }
  std::string disk_dir() const { return scratch.file("home/disk1"); }
  // Without a name this is the directory itself with no slash at the end, the same form in which
  // it is written into the start-up file and newpath.sh.
  std::string dest(const std::string& name = "") const {
    return home() + "/VEL" + (name.empty() ? "" : "/" + name);
  }

  void keys(std::string_view typed) { keyboard.type(typed); }
  void key(BiosKey k) { keyboard.push(k); }
  // The keys that take the defaults to the options box: the banner, both fields, Y.
  void accept_paths() { keys("x\r\rY"); }

  // Runs the installer; false when it asked for more keys than the test gave.
  bool run() {
    // A new Installer is made for each call, but disk, screen, keyboard and their counters stay.
    // That lets a test install twice into the same home directory.
    Installer installer(install_screen, system, disk, {system.program, false});
    try {
      // status is set only when the installer returns by itself. After running out of keys it
      // keeps its former value, -1 on a first run.
      status = installer.run();
    } catch (const platform::ScriptedKeyboard::Exhausted&) {
      return false;
    }
    return true;
  }
  // Whether some screen the installer waited on showed every one of `texts`.
  bool showed(std::initializer_list<std::string_view> texts) const {
    // The texts must all stand on one and the same screen; finding them spread over several
    // screens does not count. For EXPECT_FALSE this means that no single screen held them
    // together.
    for (const std::string& shown : keyboard.screens) {
      bool all = true;
      for (std::string_view text : texts) all = all && shown.find(text) != std::string::npos;
      if (all) return true;
    }
    return false;
  }
  std::string last_screen() const { return keyboard.screens.empty() ? "" : keyboard.screens.back(); }

  // Lists archives on further disks in the first disk's list.
  void list_on_disk(const std::string& archive, int disk_number, int bytes) {
    // Opened for appending, so several calls add up. The line has the four fields read_disk_list()
    // expects: archive name, disk number, unpacked bytes and number of files, here fixed at 1.
    std::ofstream(disk_dir() + "/" + kDiskList, std::ios::app)
        << archive << " " << disk_number << " " << bytes << " 1\n";
  }

  // Declared first because members are destroyed in reverse order: the directory outlasts
  // everything that works in it.
  testing::ScratchDirectory scratch;
  int status = -1;  // the installer's exit status
  InstallSystem system;
  FaultyDisk disk;
  platform::TextScreen screen;
  // Keeps a reference to screen, so screen has to be declared before it.
  WatchingKeyboard keyboard{screen};
  struct CountingBell : Bell {
    int beeps = 0;
    void beep() override { ++beeps; }
  } bell;
  // Another name for the counter inside bell, not a copy of it.
  int& beeps = bell.beeps;
  // Built from the members above, so it has to stay below them. The tests use the colour set;
  // colour_set(true) would be the monochrome one.
  InstallScreen install_screen{screen, keyboard, system, bell, colour_set(false)};
};

// ---------------------------------------------------------------------------------------
// Screen elements and keys

TEST(InstallScreenTest, BackgroundTitleShadeAndHiddenCursor) {
  InstallRun r;
  r.install_screen.draw_background();
  EXPECT_NE(r.screen.row_text(1).find("KVEL Installation Program V2.0"), std::string::npos);
  // The two edges and the middle of the area between the title in row 1 and the status line in row
  // 25. Character 176 is the light shade of code page 437.
  for (int row : {2, 13, 24}) {
    for (int column : {1, 40, 80}) {
      EXPECT_EQ(r.screen.cell(column, row).ch, 176) << row << "," << column;
      EXPECT_EQ(r.screen.cell(column, row).attr, platform::make_attribute(platform::kBlack, platform::kLightGray));
    }
  }
  EXPECT_FALSE(r.screen.cursor_visible());
  // 0x07 is light grey on black, the usual DOS text attribute. Row 2 was shaded a moment ago, so
  // its 80 blanks show that the whole background is wiped and not just the title.
  r.install_screen.finish(0x07);
  EXPECT_TRUE(r.screen.cursor_visible());
  EXPECT_EQ(r.screen.row_text(2), std::string(80, ' '));
}

TEST(InstallScreenTest, BoxGrowsFramesCastsShadowAndBecomesTheWindow) {
  InstallRun r;
  r.install_screen.draw_background();
  // Left, top, right, bottom, counted from 1: 21 columns by 7 rows, with its centre at column (10
  // + 30) / 2 = 20 and row (5 + 11) / 2 = 8.
  platform::ScreenRect rect{10, 5, 30, 11};
  // The height is complete after 3 steps (row 8 to 5) but the width needs 10 (column 20 to 10), so
  // the longer side decides how long the growth lasts. Eleven pauses are expected, one more than
  // those ten steps.
  r.install_screen.open_box(rect, BoxKind::Main);
  // From the centre (20, 8) one cell a side per step: 10 steps to reach the left edge.
  EXPECT_EQ(r.system.delays, std::vector<int>(11, InstallScreen::kBoxStepMs));
  // Code page 437: 254 is a small block that takes the place of the upper left corner; 191, 217
  // and 192 are the other corners, 196 and 179 the single horizontal and vertical lines.
  EXPECT_EQ(r.screen.cell(10, 5).ch, 254);
  EXPECT_EQ(r.screen.cell(30, 5).ch, 191);
  EXPECT_EQ(r.screen.cell(30, 11).ch, 217);
  EXPECT_EQ(r.screen.cell(10, 11).ch, 192);
  EXPECT_EQ(r.screen.cell(20, 5).ch, 196);
  EXPECT_EQ(r.screen.cell(10, 8).ch, 179);
  EXPECT_EQ(r.screen.cell(20, 8).attr, platform::make_attribute(platform::kWhite, platform::kBlue));
  // The shadow: below (shifted right) and to the right, the shade kept in attribute 7.
  EXPECT_EQ(r.screen.cell(31, 6).attr, 7);
  EXPECT_EQ(r.screen.cell(31, 12).attr, 7);
  EXPECT_EQ(r.screen.cell(11, 12).attr, 7);
  // The shadow changes the attribute and leaves the character, so the background's shade still
  // shows through it.
  EXPECT_EQ(r.screen.cell(31, 6).ch, 176);
  // The column under the box's left edge is not darkened: the lower shadow is shifted one to the
  // right and starts at column 11.
  EXPECT_EQ(r.screen.cell(10, 12).attr, platform::make_attribute(platform::kBlack, platform::kLightGray));
  EXPECT_EQ(r.screen.window(), (platform::ScreenRect{11, 6, 29, 10}));
  r.install_screen.centred_line(2, "abc");
  EXPECT_EQ(r.screen.row_text(7).substr(18, 3), "abc");
}

TEST(InstallScreenTest, StatusLineHighlightsMarkedLettersAndCentresWithoutTheMarks) {
  InstallRun r;
  // A ^ marks the next character for highlighting and takes no room itself, so it must not count
  // when the line is centred.
  r.install_screen.status_line("Press ^Y to go");
  std::string row = r.screen.row_text(25);
  // 13 visible characters on 80 columns start at column 34.
  EXPECT_EQ(row.substr(33, 13), "Press Y to go");
  // The Y is the seventh visible character, so it stands at column 34 + 6 = 40. The blank before
  // it keeps the ordinary status colour, which shows that one character is highlighted and no
  // more.
  EXPECT_EQ(r.screen.cell(40, 25).ch, 'Y');
  EXPECT_EQ(r.screen.cell(40, 25).attr, r.install_screen.colors().status_highlight);
  EXPECT_EQ(r.screen.cell(39, 25).attr, r.install_screen.colors().status);
}

TEST(InstallScreenTest, ButtonsAreFramedFiveColumnsApart) {
  InstallRun r;
  r.install_screen.open_box({1, 1, 80, 10}, BoxKind::Alert);
  // The row given is that of the labels, counted inside the window. The window starts at screen
  // row 2, so row 4 of it is screen row 5, and the frames reach from row 4 to row 6.
  r.install_screen.buttons(4, {texts::kYes, texts::kNo});
  // "YES" and "NO" in frames of 7 and 6 columns with 5 between: 18 columns on 78.
  int top = 4, middle = 5, bottom = 6, left = 2 + 30;
  // The frame is single at the top and left (218, 179) and double at the right and bottom (186,
  // 205), with the mixed corners 183, 212 and 188 joining the two kinds.
  EXPECT_EQ(r.screen.cell(left, top).ch, 218);
  EXPECT_EQ(r.screen.cell(left + 6, top).ch, 183);
  EXPECT_EQ(r.screen.cell(left, middle).ch, 179);
  EXPECT_EQ(r.screen.cell(left + 6, middle).ch, 186);
  EXPECT_EQ(r.screen.cell(left, bottom).ch, 212);
  EXPECT_EQ(r.screen.cell(left + 6, bottom).ch, 188);
  EXPECT_EQ(r.screen.cell(left + 3, bottom).ch, 205);
  // A label has a blank and a frame cell on either side, so its frame is its length plus 4. Row
  // texts count from 0 and cells from 1, which is why offset left + 1 is the same place as column
  // left + 2 on the next line.
  EXPECT_EQ(r.screen.row_text(middle).substr(left + 1, 3), "YES");
  EXPECT_EQ(r.screen.cell(left + 2, middle).attr, r.install_screen.colors().boxes[1].highlight);
  // The second button starts 7 + 5 = 12 columns after the first: the width of the YES frame and
  // the gap.
  EXPECT_EQ(r.screen.cell(left + 12, top).ch, 218);
  EXPECT_EQ(r.screen.row_text(middle).substr(left + 13, 2), "NO");
}

TEST(InstallScreenTest, KeysAreUpperCasedAndExtendedKeysAre128PlusScanCode) {
  InstallRun r;
  r.keys("a");
  // The BIOS scan codes are 72 for Up, 80 for Down and 75 for Left, which gives 200, 208 and 203
  // below. Characters and extended keys thus share one number range without meeting.
  r.key(special_key(scan::kUp));
  r.key(special_key(scan::kDown));
  r.key(special_key(scan::kLeft));
  r.key(BiosKey{200, 0, 0});  // a scan code of 128 or more is passed over
  r.keys("1");
  EXPECT_EQ(r.install_screen.read_key(), 'A');
  EXPECT_EQ(r.install_screen.read_key(), 200);
  EXPECT_EQ(r.install_screen.read_key(), 208);
  EXPECT_EQ(r.install_screen.read_key(), 203);
  // This read takes two keys from the script: the one with scan code 200, which would not fit
  // above 128 in a byte, and then the 1.
  EXPECT_EQ(r.install_screen.read_key(), '1');
}

TEST(InstallScreenTest, FieldEditorTakesItsCharacterSetUpToItsWidth) {
  struct Case {
    const char* name;
    FieldKind kind;
    std::string start;
    std::string typed;
    std::string result;
    int beeps;
  };
  // A refused key beeps once and changes nothing. Width is 10, so K and L both beep on the full
  // field; on "A" the first backspace deletes and the second beeps. \x19 is Ctrl-Y. A path keeps
  // its letters as typed, while the text kind turns "a b" into "A B" and refuses the brace.
  const Case cases[] = {
      {"path kept as typed", FieldKind::Path, "", "c:\\Vel_1.x\r", "c:\\Vel_1.x", 0},
      {"path takes blanks, dashes and slashes", FieldKind::Path, "", "/a b-c\r", "/a b-c", 0},
      {"path refuses a control character", FieldKind::Path, "", "a\x01\r", "a", 1},
      {"full field beeps", FieldKind::Path, "ABCDEFGHIJ", "KL\r", "ABCDEFGHIJ", 2},
      {"backspace and empty field", FieldKind::Path, "A", "\b\bB\r", "B", 1},
      {"ctrl-y clears", FieldKind::Path, "ABC", "\x19Z\r", "Z", 0},
      {"number", FieldKind::Number, "", "-1.5e\r", "-1.5", 1},
      {"text takes blanks", FieldKind::Text, "", "a b{\r", "A B", 1},
  };
  for (const Case& c : cases) {
    // A fresh run for each case starts the beep count at 0 and leaves no keys over from the case
    // before.
    InstallRun r;
    r.install_screen.open_box({1, 1, 80, 10}, BoxKind::Main);
    r.keys(c.typed);
    std::string text = c.start;
    int end = r.install_screen.edit_field(2, 2, 10, c.kind, text);
    EXPECT_EQ(end, key::kEnter) << c.name;
    EXPECT_EQ(text, c.result) << c.name;
    EXPECT_EQ(r.beeps, c.beeps) << c.name;
    // Field position 2, 2 counts from the window's corner at 2, 2, so the first cell of the field
    // is 3, 3 on the screen.
    EXPECT_EQ(r.screen.cell(3, 3).attr, r.install_screen.colors().input) << c.name;
  }
  // Esc, Up and Down end an edit too; Left deletes.
  InstallRun r;
  std::string text = "AB";
  // All keys are queued beforehand and the three edits below share the queue. Left and Esc go to
  // the first, which turns "AB" into "A"; Esc ends the edit but does not bring the old text back.
  r.key(special_key(scan::kLeft));
  r.keys("\x1b");
  r.key(special_key(scan::kUp));
  r.key(special_key(scan::kDown));
  EXPECT_EQ(r.install_screen.edit_field(1, 1, 10, FieldKind::Path, text), key::kEsc);
  EXPECT_EQ(text, "A");
  EXPECT_EQ(r.install_screen.edit_field(1, 1, 10, FieldKind::Path, text), key::kUp);
  EXPECT_EQ(r.install_screen.edit_field(1, 1, 10, FieldKind::Path, text), key::kDown);
}

TEST(InstallScreenTest, MonochromeSetHasBlackBackgrounds) {
  const ColorSet& mono = colour_set(true);
  for (const BoxColors& box : mono.boxes) {
    EXPECT_EQ(platform::attribute_background(box.text), platform::kBlack);
    EXPECT_EQ(platform::attribute_foreground(box.highlight), platform::kWhite);
  }
  // The contrast to the loop above: with the flag off, a box does have a coloured background.
  EXPECT_EQ(platform::attribute_background(colour_set(false).boxes[2].text), platform::kMagenta);
}

// ---------------------------------------------------------------------------------------
// DOS paths

TEST(DosPathsTest, DrivesMapOntoHomeRootAndSettings) {
  InstallRun r;
  // Created in mixed case so that the upper-case DOS spelling below can find it.
  fs::create_directories(r.home() + "/Dist/Disk1");
  r.system.environment["VEL_DRIVE_D"] = r.scratch.file("d");
  DosPaths paths(r.system, r.disk);
  // Parts that exist are matched without regard to case and come back with their real spelling.
  // Where nothing matches, as for NEW on the next line, the part is kept as typed.
  EXPECT_EQ(paths.to_linux("C:\\DIST\\DISK1"), r.home() + "/Dist/Disk1");
  EXPECT_EQ(paths.to_linux("C:\\DIST\\NEW"), r.home() + "/Dist/NEW");
  EXPECT_EQ(paths.to_linux("Z:\\"), "/");
  EXPECT_EQ(paths.to_linux("Z:\\TMP"), "/tmp");
  // The directory a drive stands for need not exist: it was never created here, and the path is
  // still put together.
  EXPECT_EQ(paths.to_linux("D:\\X"), r.scratch.file("d") + "/X");
  // An empty result means that the drive stands for no directory. Callers have to check for it
  // before they use the path.
  EXPECT_EQ(paths.to_linux("Q:\\X"), "");
  EXPECT_EQ(paths.to_linux("C:\\..\\..\\ETC"), r.home() + "/ETC");  // never above the drive
  // The home directory could also be written through Z:, the root, but C: is preferred. The result
  // is in upper case and loses the slash at the end.
  EXPECT_EQ(paths.to_dos(r.home() + "/Dist/Disk1/"), "C:\\DIST\\DISK1");
  EXPECT_EQ(paths.to_dos("/usr/lib"), "Z:\\USR\\LIB");
  // The setting is changed after paths was made and still takes effect: the environment is asked
  // at each translation, and VEL_DRIVE_C overrides the home directory.
  r.system.environment["VEL_DRIVE_C"] = r.scratch.file("c");
  EXPECT_EQ(paths.to_linux("C:\\VEL"), r.scratch.file("c") + "/VEL");
}

TEST(DosPathsTest, ExpansionFillsInDriveAndCurrentDirectory) {
  InstallRun r;
  fs::create_directories(r.home() + "/work");
  r.disk.current = r.home() + "/work";
  DosPaths paths(r.system, r.disk);
  // A path without a drive is read from the current directory C:\WORK, and "D:X" from the root of
  // D:, which has no current directory of its own here. Typed letters keep their case, dots are
  // resolved, and a separator at the end goes except in a bare root. D: has no setting in this
  // run, so expansion does not check that a drive exists; refusal() does that.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\VEL", "C:\\VEL"},       {"c:\\vel\\", "c:\\vel"},     {"Sub", "C:\\WORK\\Sub"},
      {"..\\X", "C:\\X"},           {"\\A\\.\\B", "C:\\A\\B"},    {"D:X", "D:\\X"},
      {"C:", "C:\\WORK"},           {"", "C:\\WORK"},             {"Z:\\..\\..", "Z:\\"},
      {"C:\\MY APPS\\KVEL", "C:\\MY APPS\\KVEL"},           {"C:\\my-apps\\", "C:\\my-apps"},
      {"/opt/my-apps/KVEL/", "/opt/my-apps/KVEL"},            {"~/My Dir", "~/My Dir"},
      {"/", "/"},
  };
  for (const auto& [typed, expanded] : cases) EXPECT_EQ(paths.expand(typed), expanded) << typed;
}

TEST(DosPathsTest, LinuxFormAndRefusals) {
  InstallRun r;
  DosPaths paths(r.system, r.disk);
  EXPECT_EQ(paths.to_linux("/opt/my-apps/KVEL"), "/opt/my-apps/KVEL");
  EXPECT_EQ(paths.to_linux("~/My Dir"), r.home() + "/My Dir");
  EXPECT_EQ(paths.to_linux("~"), r.home());
  // An empty reason means that the path is accepted. The last two rows make sure that dashes,
  // blanks and ordinary Linux paths are not refused by mistake.
  const std::pair<const char*, const char*> refused[] = {
      {"/a\\b", "A path that starts with / or ~ cannot hold a \\; please correct it"},
      {"~other/x", "~ stands for your own home directory only (~/...)"},
      {"Q:\\X", "Drive Q: stands for no directory (VEL_DRIVE_Q names one)"},
      {"/a/b", ""},
      {"C:\\MY APPS", ""},
  };
  for (const auto& [full, why] : refused) EXPECT_EQ(paths.refusal(full), why) << full;
  // The directories on the way, as typed and on Linux.
  fs::create_directories(r.home() + "/New");
  // The levels run from the outermost directory inwards and leave out the root, so making them in
  // this order gives each one its parent first. NEW is found as the existing New, and SUB, which
  // does not exist, is added to it as typed.
  std::vector<DosPaths::Level> levels = paths.levels("C:\\NEW\\SUB");
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].shown, "C:\\NEW");
  EXPECT_EQ(levels[0].linux_path, r.home() + "/New");
  EXPECT_EQ(levels[1].shown, "C:\\NEW\\SUB");
  EXPECT_EQ(levels[1].linux_path, r.home() + "/New/SUB");
  levels = paths.levels("/a/b-c");
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].linux_path, "/a");
  EXPECT_EQ(levels[1].shown, "/a/b-c");
  // A bare drive has no directory to make, so the list is empty. Code that takes the last level
  // has to allow for that.
  EXPECT_TRUE(paths.levels("C:\\").empty());
}

// ---------------------------------------------------------------------------------------
// The whole sequence

TEST(InstallerTest, DefaultsAndOptionOneInstallWithEveryStepShown) {
  InstallRun r;
  write_all(r.home() + "/.profile", "PATH=\"$HOME/bin:$PATH\"\nexport EDITOR=vi\n");
  r.accept_paths();
  r.keys("CY");  // the options as they are
  r.keys("Y");   // add the path
  r.keys("xx");  // success, completion
  ASSERT_TRUE(r.run()) << r.last_screen();

  EXPECT_TRUE(r.showed({"KVEL Installation Program V2.0", "KVEL Version 3.2d", "Press any key to continue..."}));
  EXPECT_TRUE(r.showed({"Enter Source/Destination Paths", "Source Path", "Destination Path", "C:\\DISK1\\",
                        "C:\\VEL", "is ~/disk1", "is ~/VEL",
                        "Enter the full path where installation files will be found"}));
  EXPECT_TRUE(r.showed({"Enter the full path where KVEL will be kept"}));
  EXPECT_TRUE(r.showed({"Are these paths correct?", "Source path is C:\\DISK1\\", "Destination path is C:\\VEL",
                        "is ~/disk1", "is ~/VEL",
                        "YES", "NO", "QUIT", "Press Y to accept entries, N to modify, Q to quit installation"}));
  // Only what the disk holds is offered, and the space is what its archives unpack to.
  const std::size_t unpacked = std::string("velrun\nvinstall\nkvel\nfonts\ndefs\n").size();
  EXPECT_TRUE(r.showed({"Select Installation Options", "    1.  (\xFE)  Basic KVEL Installation",
                        "     Space used by installation (bytes) : " + std::to_string(unpacked), "CONTINUE",
                        "Press 1 to select/deselect option, C to continue, Q to quit"}));
  // VEL_FMT.ZIP and VEL_FVE.ZIP are not on the standard disk, so option 3 is left out of the box
  // altogether.
  EXPECT_FALSE(r.showed({"Install Extra Fonts"}));
  EXPECT_TRUE(r.showed({"Are these options correct?", "Basic KVEL Installation",
                        "Press Y to accept selections, N to modify, Q to quit installation"}));
  EXPECT_TRUE(r.showed({"Path for KVEL", "Add path for KVEL to ~/.profile file?",
                        "Press Y to add path to ~/.profile, N to leave as is"}));
  EXPECT_TRUE(r.showed({"Success!", "~/.profile now includes KVEL path"}));
  EXPECT_TRUE(r.showed({"Installation is now complete", "      2) run the file " + r.dest("newpath.sh"), "VEL_BGI"}));

  EXPECT_EQ(read_all(r.dest("kvel")), "kvel\n");
  EXPECT_EQ(read_all(r.dest("velrun")), "velrun\n");
  // The archives do not all go to the same place: vel3.zip is unpacked into font and vel2.zip into
  // exe, while vel1.zip and vel4.zip go into the destination itself.
  EXPECT_EQ(read_all(r.dest("font/font.dat")), "fonts\n");
  EXPECT_EQ(read_all(r.dest("exe/inittex.ini")), "defs\n");
  EXPECT_FALSE(fs::exists(r.dest("PKUNZIP.EXE")));
  // The directory is added behind the closing double quote, with a colon and in single quotes of
  // its own. The shell joins the two pieces into one word, so the user's own text does not have to
  // be rewritten.
  EXPECT_EQ(read_all(r.home() + "/.profile"), "PATH=\"$HOME/bin:$PATH\":'" + r.dest() + "'\nexport EDITOR=vi\n");
  EXPECT_EQ(read_all(r.home() + "/.profile.vel"), "PATH=\"$HOME/bin:$PATH\"\nexport EDITOR=vi\n");
  // newpath.sh holds just the changed PATH line and not the rest of the start-up file, such as the
  // EDITOR setting.
  EXPECT_EQ(read_all(r.dest("newpath.sh")), "PATH=\"$HOME/bin:$PATH\":'" + r.dest() + "'\n");
  EXPECT_EQ(r.screen.row_text(1), std::string(80, ' '));  // the screen given back cleared
  EXPECT_TRUE(r.screen.cursor_visible());
  EXPECT_EQ(r.status, Installer::kInstalled);
}

// The banner names the version kvel shows on its status line.
TEST(InstallerTest, BannerVersionIsKvels) {
  std::string banner = texts::kBannerName;
  // Takes the last word of the banner, so "KVEL Version 3.2d" gives "3.2d". The blank added in the
  // search below keeps a shorter version such as 3.2 from matching 3.2d.
  std::string version = banner.substr(banner.rfind(' ') + 1);
  EXPECT_NE(std::string(editor_texts::kTitleFormat).find("KVEL V" + version + " "), std::string::npos) << banner;
}

// The hint names the options the disks hold.
TEST(InstallerTest, OptionsHintNamesWhatTheDisksHold) {
  struct Case {
    const char* name;
    std::vector<std::string> archives;  // beside option 1's
    const char* hint;
  };
  // An option appears when all the archives it needs are on the disk or in the list. Seven further
  // options need nine archives here, since option 3 takes two and option 4 takes two when option 2
  // is also present.
  const Case cases[] = {
      {"option 1 only", {}, "Press 1 to select/deselect option"},
      {"two", {"VEL_HP.ZIP"}, "Press 1 or 6 to select/deselect option"},
      {"three apart", {"VEL_HP.ZIP", "VEL_SUR.ZIP"}, "Press 1, 6 or 8 to select/deselect option"},
      {"every option",
       {"VEL_XPC.ZIP", "VEL_FMT.ZIP", "VEL_FVE.ZIP", "VEL_XPS.ZIP", "VEL_PS.ZIP", "VEL_BIT.ZIP", "VEL_HP.ZIP",
        "VEL_CRU.ZIP", "VEL_SUR.ZIP"},
       "Press 1 thru 8 to select/deselect option, C to continue, Q to quit"},
      // Option 4 needs VEL_PS.ZIP unless option 2 is chosen; with option 2 on the disks it
      // needs VEL_XPS.ZIP too.
      {"option 4 without option 2", {"VEL_PS.ZIP"}, "Press 1 or 4 to"},
      {"option 4 with option 2 but no VEL_XPS.ZIP", {"VEL_XPC.ZIP", "VEL_PS.ZIP"}, "Press 1 or 2 to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallRun r;
    for (const std::string& name : c.archives) make_archive(r.disk_dir(), name, {{name + ".txt", "x"}});
    r.keys("x");
    // Enter twice keeps both paths and Y accepts them; the first Q leaves the options box and the
    // second confirms the quit. Nothing is installed, which is enough to see the hint.
    r.keys("\r\rYQQ");
    ASSERT_TRUE(r.run()) << r.last_screen();
    EXPECT_TRUE(r.showed({c.hint})) << r.last_screen();
  }
}

// A destination is taken as it was typed, with every missing directory above it made; one
// that cannot be is refused with a message and nothing is made.
TEST(InstallerTest, DestinationPathsAsTyped) {
  struct Case {
    const char* name;
    std::function<std::string(InstallRun&)> typed;
    // An empty function marks a refused path, and the loop below chooses its keys and checks by
    // it.
    std::function<std::string(InstallRun&)> installed;  // the Linux directory; empty: refused
    const char* message;                                // shown when refused
  };
  const Case cases[] = {
      {"a Linux path with a dash, its parents missing", [](InstallRun& r) { return r.scratch.file("a/b-c"); },
       [](InstallRun& r) { return r.scratch.file("a/b-c"); }, ""},
      {"a DOS path with a blank", [](InstallRun&) { return std::string("C:\\MY DIR"); },
       [](InstallRun& r) { return r.home() + "/MY DIR"; }, ""},
      {"a DOS path below a missing directory", [](InstallRun&) { return std::string("C:\\NEW\\SUB"); },
       [](InstallRun& r) { return r.home() + "/NEW/SUB"; }, ""},
      {"the home's short form", [](InstallRun&) { return std::string("~/my-apps/kvel"); },
       [](InstallRun& r) { return r.home() + "/my-apps/kvel"; }, ""},
      {"a drive that stands for nothing", [](InstallRun&) { return std::string("Q:\\KVEL"); }, nullptr,
       "Drive Q: stands for no directory (VEL_DRIVE_Q names one)"},
      {"a backslash in a Linux path", [](InstallRun&) { return std::string("/tmp/a\\b"); }, nullptr,
       "A path that starts with / or ~ cannot hold a \\; please correct it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallRun r;
    std::string typed = c.typed(r);
    // A path field takes 40 characters. A long temporary directory would lose its end while being
    // typed, so the test stops here with a clear cause and not later with a wrong path.
    ASSERT_LE(typed.size(), 40u);
    // x leaves the banner, Enter keeps the source, and Ctrl-Y clears the default destination
    // before the new one is typed.
    r.keys("x\r\x19");
    r.keys(typed);
    r.keys("\r");
    if (c.installed) {
      // Y accepts the paths, C and Y the options, N leaves the start-up file alone, and x closes
      // the completion box.
      r.keys("YCYNx");
      ASSERT_TRUE(r.run()) << r.last_screen();
      std::string where = c.installed(r);
      EXPECT_TRUE(r.showed({"Destination path is " + typed})) << r.last_screen();
      EXPECT_EQ(read_all(where + "/kvel"), "kvel\n");
      EXPECT_EQ(read_all(where + "/font/font.dat"), "fonts\n");
      EXPECT_TRUE(r.showed({"      2) run the file " + where + "/newpath.sh"}));
      EXPECT_EQ(r.status, Installer::kInstalled);
    } else {
      // x closes the message and the cursor is back in the destination field, so no Enter for the
      // source is needed. The literal is split because C is a hex digit and would otherwise be
      // read as part of the \x19 escape.
      r.keys("x\x19" "C:\\VEL\rQ");
      ASSERT_TRUE(r.run()) << r.last_screen();
      EXPECT_TRUE(r.showed({c.message}));
      // Together with the next check this shows that the refusal comes at the field itself: the
      // refused path never reaches the question whether the paths are correct.
      EXPECT_TRUE(r.showed({"Destination path is C:\\VEL"}));
      EXPECT_FALSE(r.showed({"Destination path is " + typed}));
    }
  }
  // A directory on the way that cannot be made: the box names it, and the ones made before
  // it are gone again.
  InstallRun r;
  // Matches the end of the Linux path, so NEW is made normally and the failure comes one level
  // further down. That leaves something to be undone.
  r.disk.fail_make_directory = "/SUB";
  r.keys("x\r\x19" "C:\\NEW\\SUB\rYCYx");
  ASSERT_TRUE(r.run()) << r.last_screen();
  EXPECT_TRUE(r.showed({"Error creating subdirectory structure", "Failed on C:\\NEW\\SUB",
                        "Check that path C:\\NEW exists", "Reason: Read-only file system"}));
  EXPECT_FALSE(fs::exists(r.home() + "/NEW"));
  EXPECT_EQ(r.status, Installer::kNotInstalled);
}

// Installing twice keeps the first backup of the start-up file: the user's own.
TEST(InstallerTest, SecondInstallKeepsTheFirstBackup) {
  const std::string original = "# mine\nPATH=/usr/bin:/bin\n";
  InstallRun r;
  write_all(r.home() + "/.profile", original);
  // Both installs use the same home directory. The second one finds a start-up file that already
  // names VEL; backing up that text would lose the user's original, which the last check guards
  // against.
  for (const char* destination : {"C:\\VEL", "C:\\VEL2"}) {
    r.keys("x\r\x19");
    r.keys(destination);
    r.keys("\rYCYYxx");
    ASSERT_TRUE(r.run()) << r.last_screen();
  }
  EXPECT_NE(read_all(r.home() + "/.profile").find(r.home() + "/VEL2"), std::string::npos);
  EXPECT_EQ(read_all(r.home() + "/.profile.vel"), original);
}

TEST(InstallerTest, OldFontAndExeFilesGoButNothingElse) {
  InstallRun r;
  // Each of font and exe gets an old file, in different letter case. A file in a subdirectory of
  // exe and one in the destination itself mark where the clearing has to stop.
  write_all(r.dest("font/OLD.FMT"), "old");
  write_all(r.dest("exe/old.hlp"), "old");
  write_all(r.dest("exe/keep/inner.txt"), "kept");
  write_all(r.dest("mine.vel"), "mine");
  r.accept_paths();
  r.keys("CYNx");
  ASSERT_TRUE(r.run()) << r.last_screen();
  EXPECT_FALSE(fs::exists(r.dest("font/OLD.FMT")));
  EXPECT_FALSE(fs::exists(r.dest("exe/old.hlp")));
  EXPECT_EQ(read_all(r.dest("exe/keep/inner.txt")), "kept");
  EXPECT_EQ(read_all(r.dest("mine.vel")), "mine");
  EXPECT_FALSE(fs::exists(r.home() + "/.profile"));  // N leaves it alone
}

// Option 3 replaces vel3.zip by the two extra-font archives; option 2 replaces vel1.zip.
TEST(InstallerTest, OptionsChooseTheirArchives) {
  InstallRun r;
  make_archive(r.disk_dir(), "VEL_FMT.ZIP", {{"font.dat", "all fonts\n"}, {"PSH.FMT", "m"}});
  make_archive(r.disk_dir(), "vel_fve.zip", {{"PSH.FVE", "v"}});
  make_archive(r.disk_dir(), "VEL_XPC.ZIP", {{"kvel", "kvel with expanded memory\n"}});
  r.accept_paths();
  // The digits switch options 2 and 3 on; option 1 is on from the start and stays so.
  r.keys("23");
  r.keys("CYNx");
  ASSERT_TRUE(r.run()) << r.last_screen();
  // vel4, vel2, VEL_XPC, VEL_FMT and VEL_FVE unpack to:
  const std::size_t unpacked =
      std::string("velrun\nvinstall\ndefs\nkvel with expanded memory\nall fonts\nmv").size();
  // The space shown is 7 + 9 + 5 + 26 + 10 + 2 = 59 bytes. The contents of vel1.zip and vel3.zip
  // are not in it, because the chosen options replace those archives.
  EXPECT_TRUE(r.showed({"    2.  (\xFE)  Use/Emulate Expanded Memory", "    3.  (\xFE)  Install Extra Fonts",
                        "(bytes) : " + std::to_string(unpacked)}));
  EXPECT_EQ(read_all(r.dest("kvel")), "kvel with expanded memory\n");
  EXPECT_EQ(read_all(r.dest("font/font.dat")), "all fonts\n");
  EXPECT_EQ(read_all(r.dest("font/PSH.FVE")), "v");
  EXPECT_EQ(r.system.runs.size(), 5u);  // vel4, vel2, VEL_XPC, VEL_FMT, VEL_FVE: no vel1, no vel3
}

// The edge cases: each starts from the standard disk, changes it, types its keys and checks.
TEST(InstallerTest, EdgeCases) {
  struct Case {
    const char* name;
    // May be null when the standard disk is used as it is. check, by contrast, is called without a
    // test and must be given.
    std::function<void(InstallRun&)> prepare;
    std::string keys;  // after the banner key
    std::function<void(InstallRun&)> check;
  };
  const Case cases[] = {
      {"archive program only in the destination",
       [](InstallRun& r) {
         fs::create_directories(r.dest());
         fs::rename(r.disk_dir() + "/PKUNZIP.EXE", r.dest("PKUNZIP.EXE"));
       },
       "\r\rYCYNx",
       [](InstallRun& r) {
         EXPECT_EQ(read_all(r.dest("kvel")), "kvel\n");
         // The program is gone afterwards even though it was in the destination before the
         // installation began.
         EXPECT_FALSE(fs::exists(r.dest("PKUNZIP.EXE")));
       }},
      {"no archive program anywhere",
       [](InstallRun& r) { fs::remove(r.disk_dir() + "/PKUNZIP.EXE"); }, "\r\rYCYx",
       [](InstallRun& r) {
         EXPECT_TRUE(r.showed({"Fatal Error!", "PKUNZIP.EXE could not be found",
                               "Please copy PKUNZIP.EXE to C:\\VEL", "Installation will be aborted"}));
         EXPECT_FALSE(fs::exists(r.dest("kvel")));
       }},
      {"an option on no disk is not offered", nullptr, "\r\rY4CYNx",
       [](InstallRun& r) {
         EXPECT_FALSE(r.showed({"Install Postscript Drivers"}));
         // The single beep is the key 4, which is refused because option 4 is not on offer. The
         // installation then goes on with option 1 as if 4 had not been pressed.
         EXPECT_EQ(r.beeps, 1);
         EXPECT_FALSE(r.showed({"Selected options yet to be installed"}));
         EXPECT_TRUE(r.showed({"Installation is now complete"}));
       }},
      {"an option on a disk never inserted: the install is incomplete",
       [](InstallRun& r) { r.list_on_disk("VEL_PS.ZIP", 2, 331776); }, "\r\rY4CYCCQx",
       [](InstallRun& r) {
         // The list supplies the size of an archive that is not on this disk: 331776 + 32 bytes
         // for option 1 = 331808.
         EXPECT_TRUE(r.showed({"    4.  (\xFE)  Install Postscript Drivers", "(bytes) : 331808"}));
         EXPECT_TRUE(r.showed({"Selected options yet to be installed", "Install Postscript Drivers",
                               "Insert next disk into drive C", "Press C when done, or Q to quit",
                               "Press C after inserting disk, Q to quit installation"}));
         // The prompt comes back as long as the archive is not found: once after option 1 is
         // unpacked and once after each C. Q answers the third one, and x closes the box about the
         // incomplete installation.
         int prompts = 0;
         for (const std::string& s : r.keyboard.screens)
           prompts += s.find("Selected options yet to be installed") != std::string::npos;
         EXPECT_EQ(prompts, 3);
         EXPECT_TRUE(r.showed({"Installation is incomplete", "These options were not installed:",
                               "Install Postscript Drivers", "The path for KVEL was not added"}));
         EXPECT_EQ(read_all(r.dest("kvel")), "kvel\n");  // option 1 stays installed
         EXPECT_FALSE(fs::exists(r.dest("PKUNZIP.EXE")));
         // The PATH question is skipped entirely when a chosen option was not installed.
         EXPECT_FALSE(r.showed({"Path for KVEL"}));
         EXPECT_EQ(r.status, Installer::kNotInstalled);
       }},
      {"option 4 found on the next disk",
       [](InstallRun& r) {
         r.list_on_disk("VEL_PS.ZIP", 2, 2);
         // Plays the user changing the disk: the archive appears while the prompt is on the
         // screen, before the C that answers it is handed over. Holding r by reference works
         // because the keyboard is part of r and does not outlive it.
         r.keyboard.on_read = [&r](const std::string& shown) {
           if (shown.find("Insert next disk into drive") != std::string::npos)
             make_archive(r.disk_dir(), "VEL_PS.ZIP", {{"ps.drv", "ps"}});
         };
       },
       "\r\rY4CYCNx",
       [](InstallRun& r) {
         EXPECT_EQ(read_all(r.dest("ps.drv")), "ps");
         EXPECT_TRUE(r.showed({"Installation is now complete"}));
       }},
      {"a PATH line with the destination already",
       [](InstallRun& r) { write_all(r.home() + "/.profile", "export PATH=$PATH:" + r.dest() + "\n"); },
       "\r\rYCYYxx",
       [](InstallRun& r) {
         // The directory is already on the line, so the text stays the same and there is no
         // changed line to put in newpath.sh. The backup is made all the same.
         EXPECT_EQ(read_all(r.home() + "/.profile"), "export PATH=$PATH:" + r.dest() + "\n");
         EXPECT_TRUE(fs::exists(r.home() + "/.profile.vel"));
         EXPECT_FALSE(fs::exists(r.dest("newpath.sh")));
       }},
      {"deselecting option 1 then C", nullptr, "\r\rY1CSQQ",
       [](InstallRun& r) {
         // 1 switches option 1 off and C then has nothing to install. S goes back to the options,
         // where Q and a second Q leave.
         EXPECT_TRUE(r.showed({"You have not selected any options", "SELECT",
                               "Press S to select options, Q to quit installation"}));
         EXPECT_TRUE(r.showed({"(bytes) : 0"}));
         EXPECT_TRUE(r.showed({"Are you sure you want to quit?", "Press Q to quit installation, C to continue"}));
         EXPECT_FALSE(fs::exists(r.dest()));
       }},
      {"a Linux source path", nullptr, "\x19~/disk1\r\rYCYNx",
       [](InstallRun& r) {
         EXPECT_TRUE(r.showed({"Source path is ~/disk1/"}));
         EXPECT_EQ(read_all(r.dest("kvel")), "kvel\n");
       }},
      {"a bare drive letter as source", nullptr, "\x19Z\r\rQ",
       [](InstallRun& r) { EXPECT_TRUE(r.showed({"Source path is Z:\\"})); }},
      {"a path too long after expansion",
       [](InstallRun& r) {
         // Three typed letters become a path of 3 + 22 + 1 + 23 + 1 + 3 = 53 characters, so the
         // limit of 40 has to be checked after expansion as well. The directory itself need not
         // exist for that.
         r.disk.current = r.home() + "/a-directory-whose-name/is-far-too-long-to-show";
       },
       "\x19SUB\rx\x19" "C:\\SRC\r\rQ",
       [](InstallRun& r) {
         EXPECT_TRUE(r.showed({"That path is longer than 40 characters; please shorten it"}));
         EXPECT_TRUE(r.showed({"Source path is C:\\SRC\\"}));
       }},
      {"a missing disk", nullptr, "\x19" "C:\\NODISK\r\rYx\x19" "C:\\DISK1\r\rYQQ",
       [](InstallRun& r) {
         // Unlike a drive that stands for nothing, a source that does not exist is noticed after Y
         // has accepted the paths. x then leads back to the source field, where the path is
         // corrected.
         EXPECT_TRUE(r.showed({"The source path does not exist: insert the disk or correct the path"}));
         EXPECT_TRUE(r.showed({"Select Installation Options"}));
       }},
      {"a destination that is a file",
       [](InstallRun& r) { write_all(r.dest(), "a file"); }, "\r\rYCYx",
       [](InstallRun& r) {
         EXPECT_TRUE(r.showed({"Fatal Error!", "Error creating subdirectory structure", "Failed on C:\\VEL",
                               "Check that path C:\\ exists", "Reason: File exists"}));
         EXPECT_EQ(read_all(r.dest()), "a file");
       }},
      {"a read-only destination",
       [](InstallRun& r) { r.disk.fail_make_directory = "/font"; }, "\r\rYCYx",
       [](InstallRun& r) {
         EXPECT_TRUE(r.showed({"Failed on C:\\VEL\\FONT", "Check that path C:\\VEL exists",
                               "Reason: Read-only file system", "Installation will be aborted"}));
         EXPECT_FALSE(fs::exists(r.dest()));  // the destination made for it is gone again
       }},
      {"a disk too full for the options: nothing is written",
       [](InstallRun& r) { r.disk.free = 5000; }, "\r\rYCYx",
       [](InstallRun& r) {
         // The warning already stands on the options screen, but the user may go on; the fatal box
         // follows once the options are confirmed. 32 + 5 * 4096 = 20512 bytes are needed and 5000
         // are free.
         EXPECT_TRUE(r.showed({"Not enough diskspace for these options!"}));
         // 32 bytes in 5 files, each with the rest of its last block.
         EXPECT_TRUE(r.showed({"Fatal Error!", "Not enough diskspace for the installation",
                               "The options chosen need " + std::to_string(32 + 5 * 4096) + " bytes",
                               "The destination has 5000 bytes free", "Installation will be aborted"}));
         EXPECT_FALSE(fs::exists(r.dest()));
         EXPECT_TRUE(r.system.runs.empty());
       }},
      {"a disk with room enough", [](InstallRun& r) { r.disk.free = 32 + 5 * 4096; }, "\r\rYCYNx",
       [](InstallRun& r) {
         // Exactly the 20512 bytes needed are free here, so the comparison must let equal amounts
         // pass.
         EXPECT_FALSE(r.showed({"Not enough diskspace"}));
         EXPECT_EQ(read_all(r.dest("kvel")), "kvel\n");
       }},
      {"a damaged archive",
       [](InstallRun& r) { write_all(r.disk_dir() + "/vel1.zip", "PK\x03\x04 not really"); }, "\r\rYCYx",
       [](InstallRun& r) {
         EXPECT_TRUE(r.showed({"Fatal Error!", "Could not unpack VEL1.ZIP", "Installation will be aborted"}));
         EXPECT_FALSE(fs::exists(r.dest("kvel")));
         EXPECT_FALSE(fs::exists(r.dest("PKUNZIP.EXE")));
         EXPECT_FALSE(r.showed({"Installation is now complete"}));
       }},
      {"an archive that reaches outside",
       [](InstallRun& r) {
         // Seen from the destination home/VEL, ../evil is home/evil, which is where the check
         // looks. The harmless kvel comes first in the archive and must not appear either: one
         // refused entry stops the whole archive.
         write_all(r.disk_dir() + "/vel1.zip", raw_zip({{"kvel", "kvel\n"}, {"../evil", "evil"}}));
       },
       "\r\rYCYx",
       [](InstallRun& r) {
         EXPECT_TRUE(r.showed({"Could not unpack VEL1.ZIP", "Reason: PKUNZIP: refused entry ../evil"}));
         EXPECT_FALSE(fs::exists(r.home() + "/evil"));
         EXPECT_FALSE(fs::exists(r.dest("kvel")));
       }},
      {"an archive with a symbolic link",
       [](InstallRun& r) {
         testing::ScratchDirectory stage;
         fs::create_symlink(r.home(), stage.file("link"));
         platform::System system;
         std::string out;
         // zip adds to an archive that already exists, so the old one has to go first. With -y it
         // stores the link itself and not what the link points to.
         fs::remove(r.disk_dir() + "/vel4.zip");
         ASSERT_TRUE(system.run_program({"zip", "-q", "-y", r.disk_dir() + "/vel4.zip", "link"}, stage.path(), &out)
                         .succeeded()) << out;
       },
       "\r\rYCYx",
       [](InstallRun& r) {
         EXPECT_TRUE(r.showed({"Could not unpack VEL4.ZIP", "Reason: PKUNZIP: refused link in archive"}));
         EXPECT_FALSE(fs::exists(r.dest("link")));
         // exists() follows a link and would miss one whose target is gone, so the link itself is
         // looked for as well.
         EXPECT_FALSE(fs::is_symlink(r.dest("link")));
       }},
      {"an archive of option 1 missing from the disk",
       [](InstallRun& r) { fs::remove(r.disk_dir() + "/vel2.zip"); }, "\r\rYx\x1bQ",
       [](InstallRun& r) {
         // Option 1 needs all of its archives, so a source without vel2.zip is not taken for disk
         // 1, even though the other three are there. x closes the message, and Esc and Q leave
         // from the source field.
         EXPECT_TRUE(r.showed({"No installation archives in the source path: insert disk 1 or correct the path"}));
         EXPECT_FALSE(r.showed({"Select Installation Options"}));
       }},
      {"an archive gone after the options were chosen",
       [](InstallRun& r) {
         // Removes the archive while the confirmation is on the screen, after the disk has been
         // found complete. The installer therefore has to look again before it unpacks.
         r.keyboard.on_read = [&r](const std::string& shown) {
           if (shown.find("Are these options correct?") != std::string::npos) fs::remove(r.disk_dir() + "/vel2.zip");
         };
       },
       "\r\rYCYx",
       [](InstallRun& r) {
         EXPECT_TRUE(r.showed({"Could not find source files", "Check source files are in C:\\DISK1\\"}));
       }},
      {"a full disk while unpacking",
       [](InstallRun& r) {
         r.system.replace_run = [](const std::vector<std::string>&, std::string* output) {
           *output = "PKUNZIP: write error (disk full?)\n";
           // The first number is the error of starting the program, here 0 because it did run, and
           // the second its exit status. The reason shown in the box is the line the program
           // printed.
           return platform::System::ProgramRun{0, unpack_status::kWriteFailed};
         };
       },
       "\r\rYCYx",
       [](InstallRun& r) {
         EXPECT_TRUE(r.showed({"Could not unpack VEL4.ZIP", "Reason: PKUNZIP: write error (disk full?)"}));
       }},
      {"no memory for the archive program",
       [](InstallRun& r) {
         r.system.replace_run = [](const std::vector<std::string>&, std::string*) {
           // Here the program could not be started at all, so there is no exit status and no
           // output, and the installer shows a message of its own.
           return platform::System::ProgramRun{ENOMEM, -1};
         };
       },
       "\r\rYCYx",
       [](InstallRun& r) {
         EXPECT_TRUE(r.showed({"Not enough memory to run PKUNZIP", "Please release memory"}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallRun r;
    if (c.prepare) c.prepare(r);
    r.keys("x");
    r.keys(c.keys);
    // A failure here ends the whole test and not just the case, so the cases after it are not
    // tried.
    ASSERT_TRUE(r.run()) << r.last_screen();
    c.check(r);
    // A run that stopped on a fatal error or left options out says so in its exit status.
    bool failed = r.showed({"Installation will be aborted"}) || r.showed({"Installation is incomplete"});
    // A quit at the user's own wish counts as kInstalled too; kNotInstalled is kept for fatal
    // errors and options left out.
    EXPECT_EQ(r.status, failed ? Installer::kNotInstalled : Installer::kInstalled);
  }
}

// A quit at each step leaves nothing half-done: nothing at all before the directories, and
// after unpacking no archive program and an untouched start-up file.
TEST(InstallerTest, QuitAtEveryStep) {
  struct Case {
    const char* name;
    std::string keys;  // after the banner key
    bool installed;    // option 1's files are there
  };
  // Option 5 can be chosen because VEL_BIT.ZIP is listed on disk 2, which is never put in; Q at
  // that prompt comes after option 1 is unpacked. In the cases marked false the quit comes before
  // the destination is made.
  const Case cases[] = {
      {"paths", "\r\rQ", false},
      {"paths, after N", "\r\rN\r\rQ", false},
      {"options", "\r\rYQQ", false},
      {"options, after continuing", "\r\rYQCQQ", false},
      {"options confirmation", "\r\rYCQ", false},
      {"nothing selected", "\r\rY1CQ", false},
      {"disk prompt", "\r\rY5CYQx", true},
      {"start-up file", "\r\rYCYNx", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallRun r;
    write_all(r.home() + "/.profile", "PATH=/bin\n");
    r.list_on_disk("VEL_BIT.ZIP", 2, 690176);
    r.keys("x");
    r.keys(c.keys);
    ASSERT_TRUE(r.run()) << r.last_screen();
    // run() returning true shows that there were enough keys. Nothing left over shows in addition
    // that the installer did not stop at an earlier step than the one meant.
    EXPECT_EQ(r.keyboard.pending(), 0u);
    EXPECT_EQ(fs::exists(r.dest()), c.installed);
    EXPECT_EQ(fs::exists(r.dest("kvel")), c.installed);
    EXPECT_FALSE(fs::exists(r.dest("PKUNZIP.EXE")));
    EXPECT_EQ(read_all(r.home() + "/.profile"), "PATH=/bin\n");
    EXPECT_FALSE(fs::exists(r.home() + "/.profile.vel"));
    EXPECT_EQ(r.screen.row_text(1), std::string(80, ' '));
    EXPECT_TRUE(r.screen.cursor_visible());
  }
}

// A start-up file that cannot be written keeps its old contents; the installation completes.
TEST(InstallerTest, FailedStartupFileWriteKeepsTheOldFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"the new file", "/.profile"}, {"the backup", "/.profile.vel"}, {"newpath.sh", "/newpath.sh"}};
  for (const auto& [name, failing] : cases) {
    SCOPED_TRACE(name);
    InstallRun r;
    write_all(r.home() + "/.profile", "# mine\nPATH=/usr/bin:/bin\n");
    // Compared with the end of the path, so "/.profile" fails the start-up file but not its
    // backup, whose name goes on with .vel.
    r.disk.fail_replace = failing;
    r.disk.fail_error = ENOSPC;
    r.accept_paths();
    r.keys("CYYxx");
    ASSERT_TRUE(r.run()) << r.last_screen();
    EXPECT_TRUE(r.showed({"Fatal Error!", "Error modifying ~/.profile file", "Path not added",
                          "Reason: No space left on device", "This does not affect the KVEL installtion"}));
    EXPECT_TRUE(r.showed({"Installation is now complete"}));
    EXPECT_FALSE(r.showed({"Success!"}));
    EXPECT_EQ(read_all(r.home() + "/.profile"), "# mine\nPATH=/usr/bin:/bin\n");
    // Whichever of the three writes fails, newpath.sh must not remain, since it would hold a line
    // that the start-up file does not have.
    EXPECT_FALSE(fs::exists(r.dest("newpath.sh")));
    for (const auto& entry : fs::directory_iterator(r.home()))  // no temporary file left
      EXPECT_FALSE(entry.path().filename().string().starts_with(".profile.")
                   && entry.path().filename() != ".profile.vel") << entry.path();
  }
}

// The whole installation with its k-th disk write failing, for every k: the start-up file is
// always whole, old or new, its backup holds the old text, and no temporary file is left.
TEST(InstallerTest, EveryDiskWriteFailingLeavesTheStartupFileWhole) {
  const std::string old_text = "# mine\nPATH=/usr/bin:/bin\n";
  std::string new_text;
  int total = 0;
  {
    // A first run without failures gives the two figures the loop needs: the number of writes to
    // go through and the text of a finished start-up file.
    InstallRun r;
    write_all(r.home() + "/.profile", old_text);
    r.accept_paths();
    r.keys("CYYxx");
    ASSERT_TRUE(r.run()) << r.last_screen();
    new_text = read_all(r.home() + "/.profile");
    total = r.disk.writes;
    // The destination differs from run to run: its place in the text is kept.
    const std::size_t at = new_text.find(r.dest());
    ASSERT_NE(at, std::string::npos);
    // Each InstallRun has its own scratch directory, so the name is replaced by an @, which does
    // not occur elsewhere in the text. The loop puts its own destination back in the same place.
    new_text.replace(at, r.dest().size(), "@");
  }
  ASSERT_GE(total, 3);  // at least the backup, newpath.sh and the start-up file
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE("disk write " + std::to_string(k));
    InstallRun r;
    write_all(r.home() + "/.profile", old_text);
    r.disk.fail_write = k;
    r.disk.fail_error = ENOSPC;
    r.accept_paths();
    // Two more keys than in the run without failures, for the extra boxes a failure can bring up.
    r.keys("CYYxxxx");
    r.run();  // a fatal box may wait for more keys than were given
    std::string expected_new = new_text;
    expected_new.replace(expected_new.find('@'), 1, r.dest());
    const std::string now = read_all(r.home() + "/.profile");
    EXPECT_TRUE(now == old_text || now == expected_new) << now;
    // A changed start-up file must come with its newpath.sh. The reverse is not asked for, since a
    // failed write may stop the installer before either is there.
    if (now == expected_new) {
      EXPECT_TRUE(fs::exists(r.dest("newpath.sh")));
    }
    if (fs::exists(r.home() + "/.profile.vel")) {
      EXPECT_EQ(read_all(r.home() + "/.profile.vel"), old_text);
    }
    for (const auto& entry : fs::directory_iterator(r.home())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".profile.")
                   && entry.path().filename() != ".profile.vel") << entry.path();
    }
    // One failure is enough to find the fault; the remaining writes would mostly repeat the same
    // messages.
    if (::testing::Test::HasFailure()) break;
  }
}

// The start-up file through a link is written where the link points; a missing one is made.
TEST(InstallerTest, StartupFileThroughLinkOrMissing) {
  {
    InstallRun r;
    write_all(r.scratch.file("dotfiles/profile"), "export PATH=/bin\n");
    fs::create_symlink(r.scratch.file("dotfiles/profile"), r.home() + "/.profile");
    r.accept_paths();
    r.keys("CYYxx");
    ASSERT_TRUE(r.run()) << r.last_screen();
    // Replacing a file by renaming a new one over it would turn the link into a plain file. The
    // new text therefore has to go to the link's target, while the backup is placed beside the
    // link in the home directory.
    EXPECT_TRUE(fs::is_symlink(r.home() + "/.profile"));
    EXPECT_EQ(read_all(r.scratch.file("dotfiles/profile")), "export PATH=/bin:'" + r.dest() + "'\n");
    EXPECT_EQ(read_all(r.home() + "/.profile.vel"), "export PATH=/bin\n");
  }
  {
    InstallRun r;
    r.system.environment["VEL_STARTUP_FILE"] = r.scratch.file("elsewhere/.profile");
    // The directory is made here but not the file. The installer then writes a start-up file with
    // a single export line, and makes no backup because there was no old text.
    fs::create_directories(r.scratch.file("elsewhere"));
    r.accept_paths();
    r.keys("CYYxx");
    ASSERT_TRUE(r.run()) << r.last_screen();
    EXPECT_EQ(read_all(r.scratch.file("elsewhere/.profile")), "export PATH=\"$PATH\":'" + r.dest() + "'\n");
    EXPECT_FALSE(fs::exists(r.scratch.file("elsewhere/.profile.vel")));
  }
}

// ---------------------------------------------------------------------------------------
// What the archives unpack to

TEST(ArchiveContentsTest, ReadFromTheZipDirectory) {
  testing::ScratchDirectory scratch;
  make_archive(scratch.path(), "z.zip", {{"a", std::string(70000, 'a')}, {"d/b", "bb"}, {"e", ""}});
  std::string made = read_all(scratch.file("z.zip"));
  std::optional<ArchiveContents> contents = zip_contents(made);
  ASSERT_TRUE(contents);
  // Sizes are those after unpacking, however well the 70000 equal letters compress: 70000 + 2 + 0.
  // The empty file e adds no bytes but still counts as a file.
  EXPECT_EQ(contents->bytes, 70002u);
  EXPECT_EQ(contents->files, 3u);  // zip's entry for directory d/ is no file
  // Sizes are what the directory says, whatever the entries hold; a directory entry counts
  // for nothing.
  contents = zip_contents(raw_zip({{"exe/", "", S_IFDIR | 0755}, {"x", "xyz"}, {"y", "", 0, 0, 1000}}));
  ASSERT_TRUE(contents);
  // 3 bytes for x and 1000 for y, which claims that size although it holds nothing; exe/ is a
  // directory and adds neither bytes nor a file.
  EXPECT_EQ(contents->bytes, 1003u);
  EXPECT_EQ(contents->files, 2u);
  // A comment after the directory is passed over.
  std::string with_comment = raw_zip({{"x", "xyz"}});
  // The last two bytes of a ZIP file without a comment are the comment's length, low byte first.
  // Setting the low byte to 5 announces the "hello" added next.
  with_comment[with_comment.size() - 2] = 5;
  with_comment += "hello";
  ASSERT_TRUE(zip_contents(with_comment));
  // An empty file, a bare end signature, the first half, a file one byte short, and one without a
  // signature. None may yield a size, or the space check would work with a made-up figure.
  for (const std::string& bad : {std::string(), std::string("PK\x05\x06"), made.substr(0, made.size() / 2),
                                 made.substr(0, made.size() - 1), std::string(100, '\0')})
    EXPECT_FALSE(zip_contents(bad)) << bad.size();
  // A directory that says it holds more entries than it does.
  std::string short_directory = raw_zip({{"x", "xyz"}});
  // The byte 12 from the end is the low byte of the total number of entries in the 22-byte end
  // record. It now says 2 where the directory holds one.
  short_directory[short_directory.size() - 12] = 2;
  EXPECT_FALSE(zip_contents(short_directory));
}

TEST(ArchiveContentsTest, DiskListLines) {
  // Names become upper case, whatever their spelling in the list. A line is dropped for a size
  // that is no number, a disk below 1, a negative size or a fifth word. Blanks in front and a last
  // line without a newline do no harm, so three of the lines remain.
  std::map<std::string, ListedArchive> list = read_disk_list(
      "# archive disk bytes files\nvel4.zip 1 100 2\nVEL_FMT.ZIP 2 5000 7\n"
      "bad 1 x 1\nVEL_HP.ZIP 0 1 1\nVEL_BIT.ZIP 2 -1 1\nVEL_CRU.ZIP 2 1 1 extra\n  VEL_SUR.ZIP 3 9 1");
  // Has to stop the test when it fails: the [] used below would add an empty entry for a name that
  // is not there.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list["VEL4.ZIP"].disk, 1);
  EXPECT_EQ(list["VEL4.ZIP"].contents.bytes, 100u);
  EXPECT_EQ(list["VEL_FMT.ZIP"].contents.files, 7u);
  EXPECT_EQ(list["VEL_SUR.ZIP"].disk, 3);
}

// ---------------------------------------------------------------------------------------
// The PATH rule

TEST(StartupFileTest, PathRuleKeepsEveryOtherByte) {
  const std::string dir = "/home/u/VEL";
  struct Case {
    const char* name;
    std::string before, after;
    bool changed;
  };
  // If the directory is already an entry of its own on a PATH line, even an indented one, nothing
  // changes. Otherwise it is added to each PATH line that starts at the margin and has one plain
  // word as its value. If there is no such line, an export line goes at the end, after a newline
  // where the last line lacks one. VELX shows that entries are compared whole and not by how they
  // begin.
  const Case cases[] = {
      {"plain line", "PATH=/usr/bin:/bin\nX=1\n", "PATH=/usr/bin:/bin:'/home/u/VEL'\nX=1\n", true},
      {"export, quoted", "export PATH=\"$HOME/bin:$PATH\"  \n", "export PATH=\"$HOME/bin:$PATH\":'/home/u/VEL'  \n", true},
      {"crlf kept", "PATH=/bin\r\n", "PATH=/bin:'/home/u/VEL'\r\n", true},
      {"every plain line", "PATH=/a\nPATH=$PATH:/b\n", "PATH=/a:'/home/u/VEL'\nPATH=$PATH:/b:'/home/u/VEL'\n", true},
      {"already there", "PATH=$PATH:/home/u/VEL\n", "PATH=$PATH:/home/u/VEL\n", false},
      {"already there, quoted", "export PATH=\"$PATH\":'/home/u/VEL'\n", "export PATH=\"$PATH\":'/home/u/VEL'\n", false},
      {"already there, indented", "if x; then\n  PATH=/home/u/VEL:$PATH\nfi\n", "if x; then\n  PATH=/home/u/VEL:$PATH\nfi\n", false},
      {"a longer name is not it", "PATH=/home/u/VELX\n", "PATH=/home/u/VELX:'/home/u/VEL'\n", true},
      {"indented lines are left alone",
       "if [ -d \"$HOME/bin\" ] ; then\n    PATH=\"$HOME/bin:$PATH\"\nfi",
       "if [ -d \"$HOME/bin\" ] ; then\n    PATH=\"$HOME/bin:$PATH\"\nfi\nexport PATH=\"$PATH\":'/home/u/VEL'\n", true},
      {"more than one word", "PATH=/bin; export PATH\n", "PATH=/bin; export PATH\nexport PATH=\"$PATH\":'/home/u/VEL'\n", true},
      {"command substitution", "PATH=$(getconf PATH)\n", "PATH=$(getconf PATH)\nexport PATH=\"$PATH\":'/home/u/VEL'\n", true},
      {"comment after", "PATH=/bin # system\n", "PATH=/bin # system\nexport PATH=\"$PATH\":'/home/u/VEL'\n", true},
      {"empty value", "PATH=\n", "PATH=\nexport PATH=\"$PATH\":'/home/u/VEL'\n", true},
      {"empty file", "", "export PATH=\"$PATH\":'/home/u/VEL'\n", true},
      {"other names", "MANPATH=/x\nXPATH=/y\n", "MANPATH=/x\nXPATH=/y\nexport PATH=\"$PATH\":'/home/u/VEL'\n", true},
  };
  for (const Case& c : cases) {
    StartupEdit edit = add_to_path(c.before, dir);
    EXPECT_EQ(edit.text, c.after) << c.name;
    EXPECT_EQ(edit.changed, c.changed) << c.name;
  }
  // Both lines are changed, and the last one is reported: it is the one that settles the PATH when
  // the shell reads the file.
  EXPECT_EQ(add_to_path("PATH=/a\nPATH=/b\n", dir).changed_line, "PATH=/b:'/home/u/VEL'");
}

// Whatever the directory's name, the shell reads it back as that name and runs nothing else.
TEST(StartupFileTest, QuotedDirectoryIsReadBackByTheShell) {
  testing::ScratchDirectory scratch;
  // Names with blanks, quotes, separators, backslashes and command substitutions. If the shell
  // carried out the third one, the file ran would appear, which is checked below.
  const std::string names[] = {"/tmp/with blank", "/tmp/it's", "/tmp/$(touch " + scratch.file("ran") + ")",
                               "/tmp/`id`;x&y|z", "/tmp/back\\slash\"q\""};
  for (const std::string& dir : names) {
    write_all(scratch.file("profile"), add_to_path("PATH=/usr/bin:/bin\n", dir).text);
    platform::System system;
    std::string output;
    // Reads the profile with a real shell, as a login would. The second "sh" becomes $0 and the
    // path $1, so the file's name needs no quoting inside the script, and printf %s adds no
    // newline to the result.
    ASSERT_TRUE(system.run_program({"sh", "-c", ". \"$1\"; printf %s \"$PATH\"", "sh", scratch.file("profile")},
                                   "", &output).succeeded()) << dir;
    EXPECT_EQ(output, "/usr/bin:/bin:" + dir) << dir;
    EXPECT_FALSE(fs::exists(scratch.file("ran"))) << dir;
  }
  // A colon separates the entries of PATH and cannot be quoted away, and a newline would break the
  // line in two. Blanks can be quoted, so they are allowed.
  EXPECT_FALSE(fits_on_path("/a:b"));
  EXPECT_FALSE(fits_on_path("/a\nb"));
  EXPECT_TRUE(fits_on_path("/a b"));
}

}  // namespace
}  // namespace kvel::install
