// The full-screen editor driven through the scripted keyboard: keys, movement, editing, blocks,
// search, files, questions, the error list and the screen it draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "main/language_ports.h"
#include "test_keys.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

using platform::alt_key;
using platform::BiosKey;
using platform::key_for_char;
using platform::special_key;
namespace scan = platform::scan;

// A status row equal to this text means that no message, hint or question is left standing, so
// many tests compare against it to show that the editor has returned to plain editing.
constexpr const char* kHelpLine =
    "F1-Help  F2-Save  F3-Load  F4-Saveas  F5-Errs  F9-Graph  F10-Drawit ^Z Quit";

// Test names of parameterized cases come from their `name`.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

using namespace test_keys;

struct EditorTest : ::testing::Test {
  // Must stay the first member: members are initialised in the order of declaration, and the two
  // references below are bound to objects inside it. Each test gets a fresh fixture and so a fresh
  // system, with nothing carried over from another test.
  TestSystem sys;
  Editor& editor = sys.context.editor;
  TextBuffer& buffer = sys.context.buffer;

  // Replaces the whole text by inserting after the current last line until all are in. Marking the
  // buffer saved at the end matters, because the inserts are set-up and not edits: a later
  // changed() then reports on the keys of the test alone.
  void set_lines(const std::vector<std::string>& lines) {
    buffer.release_lines();
    for (const std::string& text : lines) buffer.insert_line(buffer.count() + 1, text);
    buffer.mark_saved();
  }
  // Line numbers start at 1 and run up to and including count(), unlike the indices of the vector
  // returned.
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    for (int n = 1; n <= buffer.count(); ++n) all.emplace_back(buffer.line_text(n));
    return all;
  }
  void keys(std::initializer_list<BiosKey> list) { sys.keyboard.push(list); }
  void type(std::string_view text) { sys.keyboard.type(text); }
  void repeat(BiosKey key, int times) {
    // A count of zero queues nothing, which go_to relies on when the line or the column asked for
    // is 1.
    for (int i = 0; i < times; ++i) sys.keyboard.push(key);
  }
  // Keys that put the cursor on `line` at character `column` from anywhere.
  void go_to(int line, int column) {
    keys({ctrl('q'), key_for_char('r')});
    repeat(kDown, line - 1);
    repeat(kRight, column - 1);
  }
  // Runs the editor until it is left (true) or the keys run out (false).
  bool run() {
    // The scripted keyboard throws once the editor asks for a key that is not there, so false is
    // the normal end of a test that stays in the editor. Text, cut buffer and undelete buffer
    // survive to the next run(), but editor_main starts again with the cursor at the top, and a
    // question or list left waiting has to be opened again by its key.
    try {
      editor.editor_main();
      return true;
    } catch (const platform::ScriptedKeyboard::Exhausted&) {
      return false;
    }
  }
  // The text on the status line, without its first blank column.
  std::string status() const {
    // The row comes without its trailing blanks, so a blank status line is an empty string, and
    // substr(1) on an empty string would throw.
    std::string row = sys.row(25);
    return row.empty() ? row : row.substr(1);
  }
  // Line and column both count from 1. The column counts bytes of the line, not screen cells, and
  // one past the last byte is a valid place: 9 on a line of eight characters.
  std::pair<int, int> cursor() const { return {editor.cursor_line, editor.cursor_column}; }
};

// ---- The key reader -------------------------------------------------------------------

struct KeyCase {
  const char* name;
  std::vector<BiosKey> keys;
  // Either a command code, or the character itself, or the character with kTypedCharacter set when
  // its bare value would be taken for a command.
  int code;
};

class ReadKeyTest : public EditorTest, public ::testing::WithParamInterface<KeyCase> {};

// The check for pending keys shows that a prefix and its second key are both consumed by one call,
// and that read_key goes on reading by itself after a sequence it does not know.
TEST_P(ReadKeyTest, GivesTheCommandOrCharacter) {
  for (BiosKey key : GetParam().keys) sys.keyboard.push(key);
  EXPECT_EQ(editor.read_key(), GetParam().code);
  EXPECT_EQ(sys.keyboard.pending(), 0u);
}

// The second key of a prefix may be lower case, upper case or a control key. Its meaning depends
// on the prefix: ^C alone gives 235, but ^Q ^C gives 209. An unknown second key is dropped and the
// next key is read afresh, so ^K z a gives 'a' and ^Q x Up gives 200. Ctrl-H carries character 8,
// which is also the ASCII backspace, so the character alone cannot decide between 226 and 227.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadKeyTest,
    ::testing::Values(
        KeyCase{"AltX", {kAltX}, 241},
        KeyCase{"PlainXIsACharacter", {key_for_char('x')}, 'x'},
        KeyCase{"Backspace", {kBackspace}, 227},
        KeyCase{"CtrlHIsHelp", {BiosKey{35, 8, platform::kControl}}, 226},
        KeyCase{"Del", {kDel}, 211},
        KeyCase{"KeypadMinus", {kKeypadMinus}, 206},
        KeyCase{"F1", {kF1}, 226},
        KeyCase{"F10", {kF10}, 236},
        KeyCase{"F9", {kF9}, 237},
        KeyCase{"PgDn", {kPgDn}, 204},
        KeyCase{"End", {kEnd}, 218},
        KeyCase{"Enter", {kEnter}, 222},
        KeyCase{"Esc", {kEsc}, 208},
        KeyCase{"CtrlZ", {ctrl('z')}, 208},
        KeyCase{"CtrlC", {ctrl('c')}, 235},
        KeyCase{"CtrlS", {ctrl('s')}, 242},
        KeyCase{"CtrlY", {ctrl('y')}, 206},
        KeyCase{"Tab", {key_for_char('\t')}, 9},
        KeyCase{"HighByte", {byte_key(0xC7)}, 0xC7},
        // A typed byte that is also a command code stays a character.
        KeyCase{"TypedByteOfACommand", {byte_key(0xE9)}, kTypedCharacter | 0xE9},
        KeyCase{"CtrlKB", {ctrl('k'), key_for_char('b')}, 212},
        KeyCase{"CtrlKUpperY", {ctrl('k'), key_for_char('Y')}, 213},
        KeyCase{"CtrlKCtrlP", {ctrl('k'), ctrl('p')}, 216},
        KeyCase{"CtrlKX", {ctrl('k'), key_for_char('x')}, 235},
        KeyCase{"CtrlQF", {ctrl('q'), key_for_char('f')}, 229},
        KeyCase{"CtrlQCtrlC", {ctrl('q'), ctrl('c')}, 209},
        KeyCase{"CtrlKUnknownThenNewKey", {ctrl('k'), key_for_char('z'), key_for_char('a')}, 'a'},
        KeyCase{"CtrlQUnknownThenCommand", {ctrl('q'), key_for_char('x'), kUp}, 200}),
    case_name<KeyCase>);

// read_key shows the hint as soon as the prefix is read and then waits for the second key. The
// script is empty at that point, so the exception leaves the hint on the screen to be checked.
TEST_F(EditorTest, PrefixKeysShowTheirHintAndTheirRefusal) {
  keys({ctrl('k')});
  EXPECT_THROW(editor.read_key(), platform::ScriptedKeyboard::Exhausted);
  EXPECT_EQ(status(), "^K  B=begin block,  P=Paste,  Y=Cut,  K=End block");
  // The prefix is sent again because the call above ended with its exception. The refused second
  // key does not end read_key either: it shows the refusal and waits for another key, hence the
  // second exception.
  keys({ctrl('k'), key_for_char('q')});
  EXPECT_THROW(editor.read_key(), platform::ScriptedKeyboard::Exhausted);
  EXPECT_EQ(status(), "Unrecognized block command");

  keys({ctrl('q')});
  EXPECT_THROW(editor.read_key(), platform::ScriptedKeyboard::Exhausted);
  EXPECT_EQ(status(), "^Q  F=Find string,  R=Top of file,  C=End of file");
  keys({ctrl('q'), key_for_char('z')});
  EXPECT_THROW(editor.read_key(), platform::ScriptedKeyboard::Exhausted);
  EXPECT_EQ(status(), "Unrecognized Quick movement command");
}

// ---- Movement -------------------------------------------------------------------------

struct MoveCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<BiosKey> keys;
  std::pair<int, int> cursor;
  std::string status;  // empty: the key help
};

class MoveTest : public EditorTest, public ::testing::WithParamInterface<MoveCase> {};

// Moving must leave the text and the changed flag alone, including the moves that are stopped at
// either end of the file with a message.
TEST_P(MoveTest, EndsAtTheCursorWithTheMessage) {
  const MoveCase& c = GetParam();
  set_lines(c.lines);
  for (BiosKey key : c.keys) sys.keyboard.push(key);
  EXPECT_FALSE(run());
  EXPECT_EQ(cursor(), c.cursor);
  EXPECT_EQ(status(), c.status.empty() ? std::string(kHelpLine) : c.status);
  EXPECT_FALSE(buffer.changed());
  EXPECT_EQ(lines(), c.lines);
}

// The short line in the middle makes two things visible: the cursor is pulled in to the end of a
// shorter line, and it returns to its old column on the next line that is long enough.
const std::vector<std::string> kThree = {"abcdefgh", "ab", "abcdefgh"};
std::vector<std::string> numbered(int count) {
  std::vector<std::string> all;
  for (int i = 1; i <= count; ++i) all.push_back("line " + std::to_string(i));
  return all;
}

// Six Rights reach column 7; Down onto "ab" stops at 3, its end, and a second Down is back at 7.
// In the tab case five Rights reach column 6, which falls inside the tab of "\tx" (screen columns
// 1 to 8), so the cursor lands after the tab, at character 2. A page is 15 lines, from 1 to 16; a
// page that would pass either end stops at the last or first line and says so. Left at the start
// and Right at the end of the file stop silently.
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTest,
    ::testing::Values(
        MoveCase{"UpOnLineOne", kThree, {kUp}, {1, 1}, "Backup past top of file"},
        MoveCase{"DownOnLastLine", kThree, {kDown, kDown, kDown}, {3, 1},
                 "Advance past end of file"},
        MoveCase{"LeftAtStartOfFile", kThree, {kLeft}, {1, 1}, ""},
        MoveCase{"LeftWrapsToEndOfPreviousLine", kThree, {kDown, kLeft}, {1, 9}, ""},
        MoveCase{"RightWrapsToNextLine", kThree, {kEnd, kRight}, {2, 1}, ""},
        MoveCase{"RightStopsAtEndOfFile", kThree, {kDown, kDown, kEnd, kRight}, {3, 9}, ""},
        MoveCase{"DownKeepsTheScreenColumn",
                 kThree, {kRight, kRight, kRight, kRight, kRight, kRight, kDown}, {2, 3}, ""},
        MoveCase{"SecondDownReturnsToTheColumn",
                 kThree, {kRight, kRight, kRight, kRight, kRight, kRight, kDown, kDown}, {3, 7},
                 ""},
        MoveCase{"ColumnCountsTabsToMultiplesOfEight",
                 {"abcdefghij", "\tx"}, {kRight, kRight, kRight, kRight, kRight, kDown}, {2, 2},
                 ""},
        MoveCase{"HomeAndEnd", kThree, {kEnd, kLeft, kHome, kRight}, {1, 2}, ""},
        MoveCase{"PageDown", numbered(40), {kPgDn}, {16, 1}, ""},
        MoveCase{"PageDownPastEnd", numbered(20), {kPgDn, kPgDn}, {20, 1},
                 "Advance past end of file"},
        MoveCase{"PageUpPastTop", numbered(20), {kDown, kDown, kPgUp}, {1, 1},
                 "Backup past top of file"},
        MoveCase{"QuickEndOfFile", kThree, {ctrl('q'), key_for_char('c')}, {3, 9}, ""},
        MoveCase{"QuickTopOfFile", kThree, {kDown, kEnd, ctrl('q'), key_for_char('r')}, {1, 1},
                 ""}),
    case_name<MoveCase>);

TEST_F(EditorTest, WindowScrollsToKeepFiveLinesAndRecentresFarAway) {
  set_lines(numbered(100));
  repeat(kDown, 15);
  EXPECT_FALSE(run());
  EXPECT_EQ(editor.window_first(), 2);
  EXPECT_EQ(sys.row(3), " line 2");
  EXPECT_EQ(sys.screen.cursor_row(), 3 + 14);

  keys({ctrl('q'), key_for_char('c')});  // far beyond the window: centred
  EXPECT_FALSE(run());
  EXPECT_EQ(editor.window_first(), 91);
  EXPECT_EQ(sys.row(3), " line 91");
  EXPECT_EQ(sys.row(12), " line 100");
  EXPECT_EQ(sys.row(13), " [EOF]");

  keys({ctrl('q'), key_for_char('c'), kPgUp});  // 85: just outside, scrolled to 5 lines in
  EXPECT_FALSE(run());
  // Page up from 100 gives 85, six lines above the window that began at 91. This is near enough to
  // scroll, and five lines are kept above the cursor, 80 to 84.
  EXPECT_EQ(editor.window_first(), 80);
}

// ---- Typing and editing ---------------------------------------------------------------

struct EditCase {
  const char* name;
  std::vector<std::string> before;
  std::vector<BiosKey> keys;
  std::vector<std::string> after;
  std::pair<int, int> cursor;
  std::string status;  // empty: the key help
};

class EditTest : public EditorTest, public ::testing::WithParamInterface<EditCase> {};

// The changed flag is expected to be set in every case of the table, including those where the
// text stays as it was, such as a refused join, an unimplemented command or Backspace at the start
// of the file. A change to when the flag is set will show up here.
TEST_P(EditTest, ChangesTheLines) {
  const EditCase& c = GetParam();
  set_lines(c.before);
  for (BiosKey key : c.keys) sys.keyboard.push(key);
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), c.after);
  EXPECT_EQ(cursor(), c.cursor);
  EXPECT_EQ(status(), c.status.empty() ? std::string(kHelpLine) : c.status);
  EXPECT_TRUE(buffer.changed());
}

// Lengths chosen around the limit of 255: the first is exactly full, and the other two joined make
// 200 + 56 = 256, one too many.
const std::string k255(255, 'w');
const std::string k200(200, 'u');
const std::string k56(56, 'v');

INSTANTIATE_TEST_SUITE_P(
    Edits, EditTest,
    ::testing::Values(
        EditCase{"TypeInserts", {"abc", ""}, {key_for_char('x'), key_for_char('y')},
                 {"xyabc", ""}, {1, 3}, ""},
        EditCase{"TabAndHighBytesAreTyped", {"", ""}, {key_for_char('\t'), byte_key(0x9C)},
                 {"\t\x9C", ""}, {1, 3}, ""},
        EditCase{"EnterSplits", {"abcdef", "z"}, {kRight, kRight, kRight, kEnter},
                 {"abc", "def", "z"}, {2, 1}, ""},
        EditCase{"BackspaceDeletesBefore", {"abc", ""}, {kEnd, kBackspace}, {"ab", ""}, {1, 3},
                 ""},
        EditCase{"BackspaceAtColumnOneJoins", {"abc", "def"}, {kDown, kBackspace},
                 {"abcdef"}, {1, 4}, ""},
        EditCase{"BackspaceAtStartOfFile", {"abc", "def"}, {kBackspace}, {"abc", "def"},
                 {1, 1}, "Backup past top of file"},
        EditCase{"DelDeletesUnderCursor", {"abc", ""}, {kRight, kDel}, {"ac", ""}, {1, 2}, ""},
        EditCase{"DelAtEndOfLineJoins", {"abc", "def", "g"}, {kEnd, kDel},
                 {"abcdef", "g"}, {1, 4}, ""},
        EditCase{"DelAtEndOfLastLineKeepsTheText", {"abc", "def"}, {kDown, kEnd, kDel},
                 {"abc", "def"}, {2, 4}, ""},
        EditCase{"ControlCodeHasNoEffect", {"abc", ""}, {ctrl('a')}, {"abc", ""}, {1, 1},
                 "Key has no affect"},
        EditCase{"CtrlDIsUnimplemented", {"abc", ""}, {ctrl('d')}, {"abc", ""}, {1, 1},
                 "Unimplemented command"},
        EditCase{"BlockCopyIsUnimplemented", {"abc", ""}, {ctrl('k'), key_for_char('c')},
                 {"abc", ""}, {1, 1}, "Unimplemented command"},
        // ·, ±, π and ≡ typed on a UTF-8 keyboard are text, not Unimplemented, Alt-X, Delete
        // or Paste.
        EditCase{"HighBytesAreTypedNeverRun", {"abc", ""},
                 {byte_key(250), byte_key(241), byte_key(227), byte_key(240)},
                 {"\xFA\xF1\xE3\xF0" "abc", ""}, {1, 5}, ""},
        EditCase{"TypedCodeOfACommandIsText", {"abcd", "ef"}, {kRight, byte_key(207)},
                 {"a\xCF" "bcd", "ef"}, {1, 3}, ""},
        EditCase{"FullLineRefusesACharacter", {k255, ""}, {kEnd, key_for_char('x')},
                 {k255, ""}, {1, 256}, "Line too long, 255 characters at most"},
        EditCase{"LineOf254TakesOneMore", {k255.substr(1), ""}, {kEnd, key_for_char('w')},
                 {k255, ""}, {1, 256}, ""},
        EditCase{"JoinBeyondTheLimitIsRefused", {k200, k56}, {kDown, kBackspace}, {k200, k56},
                 {2, 1}, "Line too long, 255 characters at most"},
        EditCase{"DelJoinBeyondTheLimitIsRefused", {k200, k56}, {kEnd, kDel}, {k200, k56},
                 {2, 1}, "Line too long, 255 characters at most"}),
    case_name<EditCase>);

TEST_F(EditorTest, DeleteLineAndUndelete) {
  set_lines({"one", "two", "three"});
  keys({kDown, ctrl('y')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(editor.undelete_buffer(), "two");

  keys({ctrl('u')});  // back above the cursor line
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"two", "one", "three"}));
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

// Neither case lets the number of lines fall to zero. The last of several lines is replaced by an
// empty one and its text goes to the undelete buffer, whereas a line that is alone in the file is
// not deleted at all.
TEST_F(EditorTest, DeletingTheLastLineLeavesAnEmptyLineAndTheOnlyLineStays) {
  set_lines({"one", "two"});
  keys({kDown, kKeypadMinus});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"one", ""}));
  EXPECT_EQ(editor.undelete_buffer(), "two");

  set_lines({"only"});
  keys({ctrl('y')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"only"}));
}

TEST_F(EditorTest, LineTailGoesToTheUndeleteBufferAndComesBackAtTheCursor) {
  set_lines({"abcdef", "last"});
  // ^Q Y: the tail of the line; the next line stays where it is (nothing joined).
  keys({kRight, kRight, ctrl('q'), key_for_char('y')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"ab", "last"}));
  EXPECT_EQ(editor.undelete_buffer(), "cdef");

  // Column 2 of "last" splits it into the head "l" and the tail "ast". The buffer "cdef" is put
  // after the head, giving "lcdef", and the tail moves down to a line of its own.
  go_to(2, 2);
  keys({ctrl('q'), key_for_char('u')});  // ^Q U: head + buffer, the tail on a new line below
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"ab", "lcdef", "ast"}));
}

// ^K K ends the block: ^K Y then cuts from the start to that end, wherever the cursor is.
TEST_F(EditorTest, CtrlKKEndsTheBlock) {
  set_lines({"abcdef", "ghij"});
  keys({kRight, ctrl('k'), key_for_char('b'), kRight, kRight, ctrl('k'), key_for_char('k'),
        kDown, ctrl('k'), key_for_char('y')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"adef", "ghij"}));
  EXPECT_EQ(editor.cut_buffer(), (std::vector<std::string>{"bc"}));
}

TEST_F(EditorTest, FullLineTableNeverLosesTextOnASplit) {
  set_lines({"abcdef"});
  for (;;) {  // fill the line table until it refuses
    int before = buffer.count();
    // A refused insert is recognised by the count staying the same, so the loop finds the capacity
    // by itself and needs no number for it.
    buffer.insert_line(before + 1, "");
    if (buffer.count() == before) break;
  }
  int full = buffer.count();
  keys({kRight, kRight, kRight, kEnter, ctrl('q'), key_for_char('u')});
  EXPECT_FALSE(run());
  EXPECT_EQ(buffer.count(), full);
  EXPECT_EQ(buffer.line_text(1), "abcdef");
  EXPECT_EQ(status(), "too many lines in file");  // the row is read without trailing blanks
}

// ---- Blocks ---------------------------------------------------------------------------

TEST_F(EditorTest, CutThreeLinesIntoOneAndPasteThemBack) {
  set_lines({"111111", "222222", "333333", "444444", "555555", "666666"});
  go_to(3, 5);
  keys({ctrl('k'), key_for_char('b')});
  go_to(5, 2);
  keys({ctrl('k'), key_for_char('y')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"111111", "222222", "333355555", "666666"}));
  EXPECT_EQ(editor.cut_buffer(), (std::vector<std::string>{"33", "444444", "5"}));
  EXPECT_EQ(cursor(), std::make_pair(3, 5));
  // The block start still points at the line where the two remaining parts were joined.
  EXPECT_EQ(editor.block_line(), 3);
  EXPECT_TRUE(buffer.changed());

  // Pasting at column 3 splits "111111" into "11" and "1111". The first entry goes after the head,
  // the middle one becomes a line of its own and the last goes before the tail: "1133", "444444",
  // "51111". The cursor ends after the pasted text, at column 2 of the third line.
  go_to(1, 3);
  keys({ctrl('k'), key_for_char('p')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"1133", "444444", "51111", "222222", "333355555",
                                               "666666"}));
  EXPECT_EQ(cursor(), std::make_pair(3, 2));
}

TEST_F(EditorTest, CutWithTheCursorBeforeTheBlockStart) {
  set_lines({"abcdef", "ghijkl"});
  go_to(2, 3);
  keys({ctrl('k'), key_for_char('b')});
  go_to(1, 4);
  keys({ctrl('k'), key_for_char('y')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"abcijkl"}));
  EXPECT_EQ(editor.cut_buffer(), (std::vector<std::string>{"def", "gh"}));
  EXPECT_EQ(cursor(), std::make_pair(1, 4));
}

TEST_F(EditorTest, OneLineCutAndPaste) {
  set_lines({"abcdef", "xy"});
  go_to(1, 2);
  keys({ctrl('k'), key_for_char('b')});
  go_to(1, 5);
  keys({ctrl('k'), key_for_char('y')});
  go_to(2, 2);
  // ^K U pastes just as ^K P does. The single entry "bcd" goes between "x" and "y" without a new
  // line, and the cursor stops after it, at column 5.
  keys({ctrl('k'), key_for_char('u')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"aef", "xbcdy"}));
  EXPECT_EQ(cursor(), std::make_pair(2, 5));
}

// The missing start mark must not be taken as the top of the file: in that case "abc" would be
// cut, and the paste after it would have something to insert.
TEST_F(EditorTest, CutWithoutBlockStartAndPasteWithoutCutDoNothing) {
  set_lines({"abc", "def"});
  keys({kDown, ctrl('k'), key_for_char('y'), ctrl('k'), key_for_char('p')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"abc", "def"}));
  EXPECT_TRUE(editor.cut_buffer().empty());
}

TEST_F(EditorTest, CutWhoseJoinWouldBeTooLongIsRefused) {
  set_lines({k200, "mid", k200});
  go_to(1, 151);  // 150 characters before the block and 151 after it
  keys({ctrl('k'), key_for_char('b')});
  // Column 50 leaves 200 - 49 = 151 characters after the block, and with the 150 before it the
  // joined line would have 301. The refusal has to come before a line is removed, since all three
  // must still be there.
  go_to(3, 50);
  keys({ctrl('k'), key_for_char('y')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{k200, "mid", k200}));
  EXPECT_EQ(status(), "Line too long, 255 characters at most");
}

TEST_F(EditorTest, BlockStartLeftBehindByDeletedLinesStillCutsSafely) {
  set_lines({"aaa", "bbb", "ccc", "ddd"});
  go_to(4, 3);
  keys({ctrl('k'), key_for_char('b')});
  go_to(2, 1);
  keys({ctrl('y'), ctrl('y'), ctrl('y')});  // leaves "aaa" and an empty line
  go_to(1, 2);
  keys({ctrl('k'), key_for_char('y')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), std::vector<std::string>{"a"});
  EXPECT_EQ(editor.cut_buffer(), (std::vector<std::string>{"aa", ""}));
}

// ---- Search ---------------------------------------------------------------------------

TEST_F(EditorTest, SearchFindsALaterLineIgnoringCase) {
  set_lines({"size 10 10 here", "amove 2 2", "  SIZE 10 10"});
  keys({ctrl('q'), key_for_char('f')});
  type("Size");
  keys({kEnter});
  keys({ctrl('l')});  // from line 3: the cursor line itself is never searched
  EXPECT_FALSE(run());
  EXPECT_EQ(cursor(), std::make_pair(3, 3));
  EXPECT_EQ(editor.search_pattern(), "size");
  EXPECT_EQ(status(), "String was not found");
}

TEST_F(EditorTest, SearchLooksOnlyAtTheFirstNinetyCharacters) {
  // A match must lie wholly within the first 90 characters: 86 + 4 = 90 is found at column 87,
  // while 87 + 4 = 91 is not found.
  set_lines({"", std::string(86, 'x') + "size", std::string(87, 'x') + "size"});
  keys({ctrl('q'), key_for_char('f')});
  type("size");
  keys({kEnter, ctrl('l')});
  EXPECT_FALSE(run());
  EXPECT_EQ(cursor(), std::make_pair(2, 87));
  EXPECT_EQ(status(), "String was not found");
}

TEST_F(EditorTest, CancelledSearchDoesNotSearchAndKeepsThePattern) {
  set_lines({"", "abc", "abc"});
  keys({ctrl('q'), key_for_char('f')});
  type("abc");
  keys({kEnter, ctrl('q'), key_for_char('f')});
  type("zz");
  keys({kEsc, ctrl('l')});
  EXPECT_FALSE(run());
  EXPECT_EQ(cursor(), std::make_pair(3, 1));
  EXPECT_EQ(editor.search_pattern(), "abc");
}

// ---- Prompts --------------------------------------------------------------------------

TEST_F(EditorTest, PromptEditsTheAnswer) {
  // Two Lefts stand between "a" and "b", Backspace removes "a" and "x" takes its place. Up and F10
  // do nothing, two Rights reach the end, and "!" completes "xbc!". The earlier content of the
  // answer does not take part in the editing and is replaced on Enter.
  type("abc");
  keys({kLeft, kLeft, kBackspace, key_for_char('x'), kUp, kF10, kRight,
        kRight, key_for_char('!'), kEnter});
  std::string answer = "old";
  EXPECT_EQ(editor.prompt_line(answer, "Q? "), 0);
  EXPECT_EQ(answer, "xbc!");
  EXPECT_EQ(sys.row(24), "");
}

// prompt_line reports a cancel as 1 and an accepted answer as 0, so its result is true when the
// user gave up.
TEST_F(EditorTest, PromptCancelKeys) {
  for (BiosKey cancel : {kEsc, ctrl('z'), ctrl('c')}) {
    type("ab");
    sys.keyboard.push(cancel);
    std::string answer;
    EXPECT_EQ(editor.prompt_line(answer, "Q? "), 1);
  }
}

TEST_F(EditorTest, PromptShowsQuestionAndRefusesOddKeysAndLongAnswers) {
  keys({ctrl('a')});
  std::string answer;
  EXPECT_THROW(editor.prompt_line(answer, "Name? ", 49), platform::ScriptedKeyboard::Exhausted);
  EXPECT_EQ(sys.row(24), "Name?");
  EXPECT_EQ(sys.screen.cell(1, 24).attr,
            platform::make_attribute(platform::kWhite, platform::kBlack));
  EXPECT_EQ(status(), "Key has no affect");

  // The first 49 characters are taken and the other 11 refused one by one. The prompt stays open
  // through the refusals, so Enter still accepts what fitted, and the message remains on the
  // status line afterwards.
  type(std::string(60, 'n'));
  keys({kEnter});
  EXPECT_EQ(editor.prompt_line(answer, "Name? ", 49), 0);
  EXPECT_EQ(answer, std::string(49, 'n'));
  EXPECT_EQ(status(), "Answer too long, 49 characters at most");
}

TEST_F(EditorTest, LongAnswerScrollsInsideThePromptRow) {
  // The question has 27 characters and the answer 93, together 120 for a row of 80. The end of the
  // answer has to stay in view, because that is where the cursor is.
  type(std::string(90, 'a') + "XYZ");
  std::string answer;
  EXPECT_THROW(editor.prompt_line(answer, "Enter string to search for "),
               platform::ScriptedKeyboard::Exhausted);
  std::string row = sys.row(24);
  EXPECT_EQ(row.size(), 79u);  // the last cell holds the cursor
  EXPECT_EQ(row.substr(row.size() - 3), "XYZ");
  EXPECT_EQ(sys.screen.cursor_column(), 80);
}

TEST_F(EditorTest, InlinePromptAsksAtTheCursorAndMovesToTheNextRow) {
  // With the window set to the whole screen, window coordinates and screen coordinates are the
  // same, so where_x and where_y below can be compared directly with the row read from the screen.
  sys.screen.set_window(1, 1, 80, 25);
  sys.screen.goto_xy(5, 10);
  type("ab");
  keys({kEnter});
  std::string answer;
  EXPECT_EQ(editor.prompt_inline(answer, "Width [24] "), 0);
  EXPECT_EQ(answer, "ab");
  EXPECT_EQ(sys.row(10), "    Width [24] ab");
  EXPECT_EQ(sys.screen.where_x(), 1);
  EXPECT_EQ(sys.screen.where_y(), 11);
}

// ---- Files ----------------------------------------------------------------------------

TEST_F(EditorTest, SaveWritesTheCurrentFile) {
  set_lines({"size 10 10", "amove 2 2"});
  buffer.set_file_name("plot.vel");
  // The typed character marks the buffer changed, so the flag found cleared after F2 was cleared
  // by the save and not by set_lines.
  keys({key_for_char('!'), kF2});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.scratch.read("plot.vel"), "!size 10 10\namove 2 2\n");
  EXPECT_FALSE(buffer.changed());
  EXPECT_EQ(status(), kHelpLine);
}

TEST_F(EditorTest, SaveAsAddsTheExtensionAndTakesTheName) {
  set_lines({"a", "b"});
  keys({kF4});
  type("newplot");
  keys({kEnter});
  EXPECT_FALSE(run());
  EXPECT_EQ(buffer.current_file(), "newplot.vel");
  EXPECT_EQ(sys.scratch.read("newplot.vel"), "a\nb\n");

  // A name that already has an extension is taken as it is; only "newplot" above was given ".vel".
  keys({kF4});
  type("data.txt");
  keys({kEnter});
  EXPECT_FALSE(run());
  EXPECT_EQ(buffer.current_file(), "data.txt");
  EXPECT_TRUE(sys.scratch.exists("data.txt"));
  EXPECT_NE(sys.row(1).find("Current file={data.txt}"), std::string::npos);
}

TEST_F(EditorTest, CancelledOrEmptySaveAsKeepsTheName) {
  set_lines({"a", "b"});
  buffer.set_file_name("keep.vel");
  keys({kF4});
  type("other");
  keys({kEsc, kF4, kEnter});
  EXPECT_FALSE(run());
  EXPECT_EQ(buffer.current_file(), "keep.vel");
  EXPECT_FALSE(sys.scratch.exists("other.vel"));
  // This is the name that would result from adding the extension to an empty answer.
  EXPECT_FALSE(sys.scratch.exists(".vel"));
}

// Save-as over another existing file asks first; only Y replaces it, any other key (Enter
// too) keeps it. The current file itself is saved without the question.
TEST_F(EditorTest, SaveAsAsksBeforeReplacingAnotherFile) {
  struct Case {
    const char* name;
    BiosKey answer;
    bool replaced;
  };
  for (const Case& c : {Case{"yes", key_for_char('y'), true}, Case{"Y", key_for_char('Y'), true},
                        Case{"enter", kEnter, false}, Case{"no", key_for_char('n'), false},
                        Case{"esc", kEsc, false}}) {
    SCOPED_TRACE(c.name);
    // Written anew in every round because an accepted answer replaces it. The text and the current
    // name are set again for the same reason, since a successful save-as also takes over the new
    // name.
    sys.scratch.write("growth.dat", "1 2\n3 4\n");
    set_lines({"size 1 1", "data growth.dat"});
    buffer.set_file_name("plot.vel");
    keys({kF4});
    type("growth.dat");
    keys({kEnter});
    keys({c.answer});
    EXPECT_FALSE(run());
    EXPECT_EQ(sys.scratch.read("growth.dat"),
              c.replaced ? "size 1 1\ndata growth.dat\n" : "1 2\n3 4\n");
    EXPECT_EQ(buffer.current_file(), c.replaced ? "growth.dat" : "plot.vel");
  }
  // The file being edited: no question.
  buffer.set_file_name("growth.dat");
  keys({kF4});
  type("growth.dat");
  keys({kEnter});
  EXPECT_FALSE(run());
  EXPECT_EQ(status(), kHelpLine);
}

// A name with * or ? is a pattern: it is never saved under nor loaded.
TEST_F(EditorTest, WildcardNamesAreNeverSavedOrLoaded) {
  set_lines({"a", "b"});
  buffer.set_file_name("plot.vel");
  keys({kF4});
  type("x?.vel");
  keys({kEnter});
  EXPECT_FALSE(run());
  EXPECT_EQ(buffer.current_file(), "plot.vel");
  EXPECT_FALSE(sys.scratch.exists("x?.vel"));
  buffer.set_file_name("*.vel");
  // Here the pattern is already the current name and no prompt is involved, so the buffer's own
  // save has to refuse it as well.
  EXPECT_FALSE(buffer.save_script());
  EXPECT_FALSE(sys.scratch.exists("*.vel"));
}

TEST_F(EditorTest, LoadReplacesTheBuffer) {
  sys.scratch.write("other.vel", "box 1 1\ncircle 2\nend\n");
  set_lines({"a", "b"});
  keys({kDown, kF3});
  type("other");
  keys({kEnter});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"box 1 1", "circle 2", "end"}));
  EXPECT_EQ(buffer.current_file(), "other.vel");
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
  EXPECT_EQ(sys.row(3), " box 1 1");
  EXPECT_NE(sys.row(1).find("Current file={other.vel}"), std::string::npos);
}

TEST_F(EditorTest, LoadWithEmptyAnswerGoesToTheChooser) {
  set_lines({"a", "b"});
  keys({kF3, kEnter});
  EXPECT_FALSE(run());  // waits in the chooser
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b"}));
  // The comparison stops at the 32 characters of the label and the default pattern, so the rest of
  // the row is left open.
  EXPECT_EQ(sys.row(3).substr(0, 32), "    Disk/Dir Specification *.vel");
}

TEST_F(EditorTest, EscAtTheChangesQuestionCancelsTheLoad) {
  sys.scratch.write("other.vel", "box 1 1\n");
  set_lines({"a", "b"});
  keys({key_for_char('x'), kF3, key_for_char('q'), kEsc});  // 'q' is no answer
  EXPECT_FALSE(run());
  EXPECT_EQ(status(), kHelpLine);  // the cancelled question does not stay
  EXPECT_EQ(lines(), (std::vector<std::string>{"xa", "b"}));
  EXPECT_TRUE(buffer.changed());
  EXPECT_EQ(sys.row(24), "");  // no file name was asked for
}

TEST_F(EditorTest, YesAtTheChangesQuestionSavesBeforeLoading) {
  sys.scratch.write("other.vel", "box 1 1\n");
  set_lines({"a", "b"});
  buffer.set_file_name("mine.vel");
  // The question about the changes comes before the one for the file name, so the "y" must stand
  // ahead of the typed name in the script.
  keys({key_for_char('x'), kF3, key_for_char('y')});
  type("other.vel");
  keys({kEnter});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.scratch.read("mine.vel"), "xa\nb\n");
  // A file of one line is given an empty second line, while the file of three lines in
  // LoadReplacesTheBuffer gets nothing added.
  EXPECT_EQ(lines(), (std::vector<std::string>{"box 1 1", ""}));
}

// ---- Leaving --------------------------------------------------------------------------

struct LeaveCase {
  const char* name;
  bool changed;
  std::vector<BiosKey> keys;
  // The expected result of run(): true when editor_main returned, false when it went back to
  // waiting for keys.
  bool left;
};

class LeaveTest : public EditorTest, public ::testing::WithParamInterface<LeaveCase> {};

// On the way out the title row and the status row must be blank, which shows that the editor
// clears its screen before it returns.
TEST_P(LeaveTest, LeavesOnlyWhenAnswered) {
  const LeaveCase& c = GetParam();
  set_lines({"a", "b"});
  if (c.changed)
    buffer.mark_changed();
  else
    buffer.mark_saved();
  for (BiosKey key : c.keys) sys.keyboard.push(key);
  EXPECT_EQ(run(), c.left);
  if (c.left) {
    EXPECT_EQ(sys.row(1), "");
    EXPECT_EQ(sys.row(25), "");
  }
}

// Alt-X asks a question only when there are changes. Esc, ^Z, ^C and ^K X also ask whether to
// leave, and there y, Y or Enter means yes while another key stays. In the last case both
// questions appear: the first "N" declines saving, the second "n" declines leaving, so the editor
// goes on.
INSTANTIATE_TEST_SUITE_P(
    Leaving, LeaveTest,
    ::testing::Values(
        LeaveCase{"AltXUnchangedAsksNothing", false, {kAltX}, true},
        LeaveCase{"AltXChangedNo", true, {kAltX, key_for_char('n')}, true},
        LeaveCase{"AltXChangedEsc", true, {kAltX, kEsc}, false},
        LeaveCase{"AltXChangedCtrlZ", true, {kAltX, ctrl('z')}, false},
        LeaveCase{"EscThenY", false, {kEsc, key_for_char('y')}, true},
        LeaveCase{"CtrlZThenEnter", false, {ctrl('z'), kEnter}, true},
        LeaveCase{"CtrlCThenUpperY", false, {ctrl('c'), key_for_char('Y')}, true},
        LeaveCase{"EscThenOtherKey", false, {kEsc, key_for_char('q')}, false},
        LeaveCase{"CtrlKXChangedNoThenNo", true, {ctrl('k'), key_for_char('x'),
                                                  key_for_char('N'), key_for_char('n')},
                  false}),
    case_name<LeaveCase>);

TEST_F(EditorTest, LeavingAfterYesSavesTheScript) {
  set_lines({"a", "b"});
  buffer.set_file_name("saved.vel");
  keys({key_for_char('z'), kAltX, key_for_char('Y')});
  EXPECT_TRUE(run());
  EXPECT_EQ(sys.scratch.read("saved.vel"), "za\nb\n");
}

TEST_F(EditorTest, FailedSaveAtTheChangesQuestionKeepsEditing) {
  set_lines({"a", "b"});
  buffer.set_file_name("saved.vel");
  // One file creation is made to fail, which hits the save that the "y" asks for. Leaving
  // regardless would throw the text away, so the editor must stay and keep the buffer marked as
  // changed.
  sys.files.fail_creates = 1;
  keys({key_for_char('z'), kAltX, key_for_char('y')});
  EXPECT_FALSE(run());
  EXPECT_TRUE(buffer.changed());
  EXPECT_FALSE(sys.scratch.exists("saved.vel"));
}

TEST_F(EditorTest, EditingGoesOnAfterAnEscAtTheQuestion) {
  set_lines({"a", "b"});
  // The "2" lands behind the "1", so the cancelled question has kept the cursor at column 2 and
  // has not put its own key into the text.
  keys({key_for_char('1'), kAltX, kEsc, key_for_char('2')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"12a", "b"}));
}

// ---- Error list -----------------------------------------------------------------------

struct ErrorListTest : EditorTest {
  // Gives message i the source line i. With the echo lines off each message takes one row, so in
  // an unscrolled list message i stands on screen row i + 2, and the tests can work out rows from
  // message numbers.
  void add_messages(int count) {
    sys.context.startup.trace_flag = 1;  // no source echo lines
    for (int i = 1; i <= count; ++i) {
      sys.context.messages.set_line(i);
      sys.context.messages.emit_message("message %d\n", i);
    }
  }
};

TEST_F(ErrorListTest, NoErrorsSaysSoAndWaits) {
  set_lines({"a", "b"});
  keys({kF5});
  EXPECT_FALSE(run());
  EXPECT_EQ(status(), "There were no errors, press return");
  // F5 is sent again because the first run ended inside the wait and a new run begins in the
  // editor. The Enter answers the wait and must not split a line, which the unchanged first row
  // confirms.
  keys({kF5, kEnter});
  EXPECT_FALSE(run());
  EXPECT_EQ(status(), kHelpLine);
  EXPECT_EQ(sys.row(3), " a");
}

TEST_F(ErrorListTest, FewMessagesAllShownFromColumnThree) {
  set_lines({"a", "b"});
  add_messages(3);
  keys({ctrl('e')});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.row(3), "   1: message 1");
  EXPECT_EQ(sys.row(5), "   3: message 3");
  EXPECT_EQ(sys.row(6), "");
  EXPECT_EQ(sys.row(1).substr(0, 12), "Memory Used=");  // only the text window is cleared

  keys({ctrl('e'), key_for_char(' ')});  // after the key the text is back
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.row(3), " a");
}

// After F10 the list stands on a screen the compile and the run wrote over: the title, the
// double line and the help line are drawn anew, every text row is cleared (column 1 too), and
// the tabs of a keyword list are blanks.
TEST_F(ErrorListTest, AfterADrawingTheScreenAroundTheListIsDrawnAnew) {
  set_lines({"size 10 10", "box 1 1 2"});
  // The box line fails to compile with a message that lists keywords, and the "y" answers the
  // question that follows, so the run ends with the error list on the screen.
  keys({kF10, key_for_char('y')});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.row(1).substr(0, 12), "Memory Used=");
  EXPECT_EQ(sys.row(2), std::string(80, '\xCD'));
  EXPECT_EQ(sys.row(25), " " + std::string(kHelpLine));
  bool keyword_shown = false;
  for (int row = 3; row <= 22; ++row) {
    const std::string text = sys.row(row);
    EXPECT_EQ(text.find('\t'), std::string::npos) << row;
    if (!text.empty()) {
      EXPECT_EQ(text[0], ' ') << row;
    }
    if (text.find("2:              JUSTIFY") != std::string::npos) keyword_shown = true;
  }
  EXPECT_TRUE(keyword_shown);
}

TEST_F(ErrorListTest, ManyMessagesShowSeventeenAndAskForAKey) {
  set_lines({"a", "b"});
  // The list has 20 rows, 3 to 22. Twenty messages would just fit, but 25 do not, so only 17 are
  // shown, on rows 3 to 19, and the bottom row holds the request for a key.
  add_messages(25);
  keys({kF5});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.row(3), "   1: message 1");
  EXPECT_EQ(sys.row(19), "   17: message 17");
  EXPECT_EQ(sys.row(20), "");
  EXPECT_EQ(sys.row(22), "   Press any key to continue");
}

// The arrows and PgUp/PgDn scroll through every message; Enter takes the editor to the line
// of the marked one (a quoted source line leads to its message's line).
TEST_F(ErrorListTest, TheListScrollsAndEnterGoesToTheLine) {
  std::vector<std::string> script;
  for (int i = 1; i <= 40; ++i) script.push_back("line " + std::to_string(i));
  set_lines(script);
  add_messages(30);
  // The mark starts on message 1, Page down adds 17 and the two Downs bring it to 20. The 17 rows
  // scroll just far enough to show it at the bottom, so the list starts at message 4 and the
  // marked row is drawn in reversed colours.
  keys({kF5, kPgDn, kDown, kDown});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.row(3), "   4: message 4");
  EXPECT_EQ(sys.row(19), "   20: message 20");
  EXPECT_EQ(sys.screen.cell(4, 19).attr, platform::make_attribute(platform::kBlack, platform::kLightGray));
  keys({kF5, kPgDn, kPgDn, kEnter});
  EXPECT_FALSE(run());
  EXPECT_EQ(cursor().first, 30);  // PgDn stops at the last message

  // With the source echo: Enter on "=== text" goes to that line too.
  sys.context.startup.trace_flag = 0;
  sys.context.messages.clear_for_compile();
  sys.context.messages.set_line(7);
  sys.context.messages.emit_message("bad\n");
  // With the echo on, the quoted source line is the first row and the mark starts there, so Enter
  // is pressed on the quotation and not on the message below it.
  keys({kF5, kEnter});
  EXPECT_FALSE(run());
  EXPECT_EQ(cursor().first, 7);
}

TEST_F(ErrorListTest, TwentyMessagesFillTheWindow) {
  set_lines({"a", "b"});
  add_messages(20);
  keys({kF5});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.row(22), "   20: message 20");
}

// ---- The screen -----------------------------------------------------------------------

TEST_F(EditorTest, LayoutOfTitleRuleTextAndHelpLine) {
  // A fixed figure for the free memory makes the title predictable. The memory in use depends on
  // the buffer, so it is asked for after the run and built into the expected text.
  sys.system.free_bytes = 654321;
  set_lines({"size 10 10", "amove 2 2"});
  buffer.set_file_name("plot.vel");
  EXPECT_FALSE(run());
  char title[100];
  std::snprintf(title, sizeof title,
                "Memory Used=%ld  Free=654321   KVEL V3.2d  Current file={plot.vel}",
                static_cast<long>(sys.context.memory.mem_in_use()));
  EXPECT_EQ(sys.row(1), title);
  EXPECT_EQ(sys.row(2), std::string(80, '\xCD'));
  EXPECT_EQ(sys.row(3), " size 10 10");
  EXPECT_EQ(sys.row(4), " amove 2 2");
  EXPECT_EQ(sys.row(5), " [EOF]");
  EXPECT_EQ(sys.row(6), "");
  EXPECT_EQ(sys.row(24), "");
  EXPECT_EQ(sys.row(25), std::string(" ") + kHelpLine);

  const auto normal = platform::make_attribute(platform::kYellow, platform::kBlue);
  EXPECT_EQ(sys.screen.cell(1, 1).attr, normal);
  EXPECT_EQ(sys.screen.cell(40, 2).attr, normal);
  EXPECT_EQ(sys.screen.cell(2, 3).attr, normal);
  EXPECT_EQ(sys.screen.cell(60, 24).attr, normal);
  EXPECT_EQ(sys.screen.cell(2, 25).attr,
            platform::make_attribute(platform::kBlack, platform::kLightGray));
  // Column 1 is a blank margin, so the first character of a line, and with it the cursor at the
  // start of the file, stands in screen column 2.
  EXPECT_EQ(sys.screen.cursor_column(), 2);
  EXPECT_EQ(sys.screen.cursor_row(), 3);
}

TEST_F(EditorTest, BlackAndWhiteFromTheEnvironmentAndMessagesInWhiteOnBlack) {
  sys.system.environment["KVEL_BLACKWHITE"] = "";
  set_lines({"a", "b"});
  keys({kUp});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.screen.cell(2, 3).attr,
            platform::make_attribute(platform::kWhite, platform::kBlack));
  EXPECT_EQ(sys.screen.cell(2, 25).attr,
            platform::make_attribute(platform::kWhite, platform::kBlack));
}

TEST_F(EditorTest, StatusMessageGivesWayToTheHelpAtTheNextKey) {
  set_lines({"a", "b"});
  keys({kUp, kDown});
  EXPECT_FALSE(run());
  EXPECT_EQ(status(), kHelpLine);
  EXPECT_FALSE(editor.status_dirty());
}

TEST_F(EditorTest, TwentyLinesThenEndOfFileOnTheLastRow) {
  set_lines(numbered(20));
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.row(22), " line 20");
  EXPECT_EQ(sys.row(23), " [EOF]");

  // The text has rows 3 to 22, which 20 lines fill, and the end mark may then use row 23. With one
  // line more the end of the file lies further down, so row 23 must be blank again and must not
  // keep the old mark.
  set_lines(numbered(21));
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.row(22), " line 20");
  EXPECT_EQ(sys.row(23), "");
}

TEST_F(EditorTest, WideLinesAreCutWithAMark) {
  // After the margin there are 78 cells for text. A line of exactly 78 is shown whole; a longer
  // one shows 77 and the mark. Tabs count at their expanded width: 8 blanks and 69 of the 75
  // characters fill the 77 cells before the mark.
  std::string exact(78, 'e');
  std::string wide = std::string(77, 'w') + "XYZ";
  set_lines({exact, wide, "\t" + std::string(75, 't')});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.row(3), " " + exact);
  EXPECT_EQ(sys.row(4), " " + std::string(77, 'w') + ">");
  EXPECT_EQ(sys.row(5), std::string(9, ' ') + std::string(69, 't') + ">");
}

TEST_F(EditorTest, TabsExpandAndTheCursorFollows) {
  set_lines({"a\tb\tc", ""});
  keys({kRight, kRight, kRight});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.row(3), " a       b       c");
  // The third Right stands on the second tab. "a" and its tab take 8 cells and "b" the ninth, so
  // the cursor is nine cells beyond the first one, which is in screen column 2.
  EXPECT_EQ(sys.screen.cursor_column(), 2 + 9);
}

TEST_F(EditorTest, AnyBytesAreShownAsTheyAre) {
  // The length has to be given: built from the literal alone, the string would end at its first
  // byte, which is zero.
  std::string bytes("\0\x01\xC9\xFFz", 5);
  set_lines({bytes, ""});
  keys({kEnd});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.screen.cell(2, 3).ch, 0);
  EXPECT_EQ(sys.screen.cell(3, 3).ch, 1);
  EXPECT_EQ(sys.screen.cell(4, 3).ch, 0xC9);
  EXPECT_EQ(sys.screen.cell(5, 3).ch, 0xFF);
  EXPECT_EQ(sys.screen.cell(6, 3).ch, 'z');
  EXPECT_EQ(editor.cursor_column, 6);
}

TEST_F(EditorTest, ReplacedLineIsRedrawnFromTheChangedColumn) {
  set_lines({"abcdef", "xyz"});
  EXPECT_FALSE(run());
  // The buffer is changed directly, after the editor loop has ended, so the new text can reach the
  // screen only through replace_line itself. The second call makes the line shorter, so the rest
  // of the old text has to be erased as well.
  buffer.replace_line(2, "xyQ");
  EXPECT_EQ(sys.row(4), " xyQ");
  buffer.replace_line(1, "ab");
  EXPECT_EQ(sys.row(3), " ab");
}

// ---- Other commands -------------------------------------------------------------------

TEST_F(EditorTest, CtrlTTogglesTheTrace) {
  set_lines({"a", "b"});
  keys({ctrl('t')});
  EXPECT_FALSE(run());
  // This is the same flag that ErrorListTest sets to leave out the quoted source lines, so the key
  // also changes how later messages are listed.
  EXPECT_EQ(sys.context.startup.trace_flag, 1);
  EXPECT_EQ(status(), "Trace is now ON");
  keys({ctrl('t')});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.context.startup.trace_flag, 0);
  EXPECT_EQ(status(), "Trace is now off");
  EXPECT_FALSE(buffer.changed());
}

struct ShellCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::string program;
};

class ShellTest : public EditorTest, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ShellTest, RunsTheCommandInterpreterWithTheTerminalGivenBack) {
  sys.system.environment = GetParam().environment;
  // Each hand-over with the number of programs run by then.
  struct Terminal final : TerminalHandover {
    explicit Terminal(FakeSystem& programs) : system(programs) {}
    void release() override { note("release:"); }
    void reclaim() override { note("reclaim:"); }
    // Joining the event with the number of programs run so far records the order in one string:
    // "release:0" means before the shell ran, "reclaim:1" means after it.
    void note(const char* what) { events.push_back(what + std::to_string(system.shell_runs.size())); }
    FakeSystem& system;
    std::vector<std::string> events;
  } terminal(sys.system);
  sys.context.connect_terminal(&terminal);
  set_lines({"a", "b"});
  keys({ctrl('s')});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.system.shell_runs, std::vector<std::string>{GetParam().program});
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"release:0", "reclaim:1"}));
  EXPECT_NE(sys.console.find("Type in EXIT to return to KVEL\n\n"), std::string::npos);
  EXPECT_EQ(sys.row(3), " a");  // redrawn afterwards
}

// COMSPEC is preferred to SHELL when both are set, and /bin/sh is used when neither is there.
INSTANTIATE_TEST_SUITE_P(
    Shells, ShellTest,
    ::testing::Values(
        ShellCase{"Comspec", {{"COMSPEC", "/bin/mysh"}, {"SHELL", "/bin/bash"}}, "/bin/mysh"},
        ShellCase{"Shell", {{"SHELL", "/bin/bash"}}, "/bin/bash"},
        ShellCase{"EmptyComspec", {{"COMSPEC", ""}, {"SHELL", "/bin/zsh"}}, "/bin/zsh"},
        ShellCase{"Neither", {}, "/bin/sh"}),
    case_name<ShellCase>);

TEST_F(EditorTest, DrawCompilesAndShowsTheMessagesOfTheCompile) {
  // A clean script runs without a question and without the error list.
  set_lines({"size 10 10", "amove 1 1"});
  // The drawing drops a key typed ahead of its end, then RETURN ends it.
  keys({kF10, key_for_char('x'), key_for_char(13)});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.context.graphics.pages_closed, 1);
  EXPECT_FALSE(sys.context.screen_device.graphics_active());
  EXPECT_EQ(sys.row(3), " size 10 10");
  EXPECT_EQ(status(), kHelpLine);  // not "KVEL V3.2d,  Running..." any more

  // A bad line: the question, declined with y, then the error list until a key.
  set_lines({"size 10 10", "amove 1 +"});
  // The compile fails, so the drawing is not run and the page count stays at the 1 left by the
  // clean script. The trace flag is off here, so the list quotes the source line first and gives
  // the message with its line number below it.
  keys({kF10, key_for_char('y')});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.context.graphics.pages_closed, 1);  // no run, so no page either
  EXPECT_EQ(sys.row(3).substr(1), "  === amove 1 +");
  EXPECT_EQ(sys.row(4).substr(1), "  2: Expression ends where an operand is expected");
  // F5 shows the same list again.
  keys({key_for_char(' '), kF5});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.row(4).substr(1), "  2: Expression ends where an operand is expected");
}

TEST_F(EditorTest, UnwiredToolsSayUnimplemented) {
  // Takes away the tools behind F9, F1 and Ctrl-H. The message is the one that the unimplemented
  // keys of the edit table give, but here the buffer must not be marked changed.
  editor.connect(nullptr);
  for (BiosKey key : {kF9, kF1,
                      BiosKey{35, 8, platform::kControl}}) {
    set_lines({"a", "b"});
    sys.keyboard.push(key);
    EXPECT_FALSE(run());
    EXPECT_EQ(status(), "Unimplemented command");
    EXPECT_FALSE(buffer.changed());
  }
}

// UTF-8 in the script: each character one cell (in code page 437 where it has one), the
// cursor moves and deletes whole characters, typed characters (their UTF-8 bytes, as the
// terminal gives them) are saved as UTF-8; bytes that are not UTF-8 show one cell each.
TEST_F(EditorTest, Utf8CharactersAreShownTypedAndSavedAsCharacters) {
  sys.scratch.write("u.vel", "text \xc3\xa9\xe2\x82\xac!\n\xe9t\xe9\n");
  buffer.load_script("u.vel");
  keys({kEnd});
  EXPECT_FALSE(run());
  // The bytes are 5 for "text ", 2 for é, 3 for € and 1 for "!", which is 11, although the line
  // takes only 8 cells on the screen.
  EXPECT_EQ(cursor(), std::make_pair(1, 12));  // after 11 bytes
  EXPECT_EQ(sys.screen.cell(7, 3).ch, 0x82);     // é
  EXPECT_EQ(sys.screen.cell(8, 3).wide, U'\u20ac');  // €, beyond code page 437
  EXPECT_EQ(sys.screen.cell(9, 3).ch, '!');
  EXPECT_EQ(sys.screen.cell(2, 4).ch, 0xe9);     // a Latin-1 byte, shown as before
  EXPECT_EQ(sys.screen.cell(4, 4).ch, 0xe9);
  // Left over "!" and "€", Backspace takes "é" whole; then "ü" typed as its two bytes.
  keys({kEnd, kLeft, kLeft, kBackspace, byte_key(0xc3), byte_key(0xbc), kF2});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.scratch.read("u.vel"), "text \xc3\xbc\xe2\x82\xac!\n\xe9t\xe9\n");
}

// A prompt's answer is edited by characters too: Backspace takes a UTF-8 character whole,
// and the prompt row shows it as one cell.
TEST_F(EditorTest, PromptsEditUtf8Characters) {
  set_lines({"a", "b"});
  keys({kF4, key_for_char('a'), byte_key(0xc3), byte_key(0xa9), key_for_char('b')});
  EXPECT_FALSE(run());
  // The question takes 18 cells, "a" is in cell 19 and é in cell 20, hence the length plus 2. Had
  // the two bytes been shown separately, this cell would hold the first of them.
  EXPECT_EQ(sys.screen.cell(static_cast<int>(std::string("New vel file name ").size()) + 2, 24).ch,
            0x82);  // é, one cell
  // F4 is sent again because the first prompt ended with its run. Left steps over "b", and
  // Backspace then removes both bytes of é, leaving "ab" to which the extension is added; a single
  // byte left behind would give a different file name.
  keys({kF4, key_for_char('a'), byte_key(0xc3), byte_key(0xa9), key_for_char('b'), kLeft,
        kBackspace, kEnter});
  EXPECT_FALSE(run());
  EXPECT_EQ(buffer.current_file(), "ab.vel");
  EXPECT_TRUE(sys.scratch.exists("ab.vel"));
}

// A line longer than the editor's limit, as it came from its file, can still be edited.
TEST_F(EditorTest, ALongLineFromTheFileCanBeEdited) {
  sys.scratch.write("long.vel", "! " + std::string(300, 'x') + "\nsize 1 1\n");
  buffer.load_script("long.vel");
  // The line was loaded with 302 characters and takes another one, although a line typed up to 255
  // refuses it, as FullLineRefusesACharacter shows. The limit must not cut or lock a line that was
  // longer from the start.
  keys({kEnd, key_for_char('y'), kF2});
  EXPECT_FALSE(run());
  EXPECT_EQ(sys.scratch.read("long.vel"), "! " + std::string(300, 'x') + "y\nsize 1 1\n");
}

// F9 left at the selection list changes nothing: the buffer is not marked changed.
TEST_F(EditorTest, F9OpensTheGraphFormsAndLeftAtOnceChangesNothing) {
  set_lines({"a", "b"});
  keys({kF9});
  EXPECT_FALSE(run());  // waits in the selection form
  EXPECT_EQ(sys.row(6), "         Add/Create new Graph");
  // The first run was cut short inside the form, so the text and the saved mark are set up again
  // before F9 is left properly with Esc.
  set_lines({"a", "b"});
  keys({kF9, kEsc});
  EXPECT_FALSE(run());
  EXPECT_FALSE(buffer.changed());
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(EditorTest, MovingDoesNotMarkTheBufferChangedAndSavingClearsIt) {
  set_lines({"a", "b"});
  buffer.set_file_name("c.vel");
  keys({kDown, kUp, kEnd, kHome, kPgDn, kPgUp});
  EXPECT_FALSE(run());
  EXPECT_FALSE(buffer.changed());
  keys({kEnter});
  EXPECT_FALSE(run());
  EXPECT_TRUE(buffer.changed());
  keys({ctrl('k'), key_for_char('s')});
  EXPECT_FALSE(run());
  EXPECT_FALSE(buffer.changed());
}

TEST_F(EditorTest, EmptyBufferGetsALine) {
  // Leaves the buffer without lines, a state in which the cursor has no line to stand on. The
  // editor has to add one before the first key is handled.
  buffer.release_lines();
  keys({key_for_char('a')});
  EXPECT_FALSE(run());
  EXPECT_EQ(lines(), std::vector<std::string>{"a"});
}

TEST_F(EditorTest, AbortingSilencesTheStatusLine) {
  set_lines({"a", "b"});
  EXPECT_FALSE(run());
  // The run above has already drawn the help line. From here both calls must leave the screen
  // alone, so the old text stays and "late" does not appear.
  sys.context.status_line.set_aborting();
  editor.show_status("late");
  editor.restore_help_line();
  EXPECT_EQ(status(), kHelpLine);
}

// Thousands of keys of every kind over lines of arbitrary bytes: nothing may break the
// buffer's or the cursor's bounds (the sanitizers watch the memory).
TEST_F(EditorTest, RandomKeysKeepEverythingInBounds) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  set_lines({all_bytes.substr(0, 200), "\t\t\tx", "", all_bytes.substr(100, 150)});
  const std::vector<BiosKey> pool = {
      kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kDel, kBackspace, kEnter,
      kKeypadMinus, ctrl('y'), ctrl('u'), ctrl('k'), key_for_char('b'), key_for_char('y'),
      key_for_char('p'), ctrl('q'), key_for_char('c'), key_for_char('r'), key_for_char('f'),
      ctrl('l'), key_for_char('a'), key_for_char('\t'), byte_key(0), byte_key(207),
      byte_key(240), byte_key(199), kEsc, key_for_char('n'), kF5, kF3, kF4, kAltX};
  // A fixed start value and unsigned arithmetic, which wraps on overflow, give the same keys on
  // every run, so a failure can be repeated. The upper bits are used for the choice because the
  // low bits of such a generator repeat after few steps.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 6000; ++i) {
    seed = seed * 1103515245u + 12345u;
    sys.keyboard.push(pool[(seed >> 16) % pool.size()]);
  }
  // run() may end early when the random keys leave the editor, for instance Alt-X and then "n", so
  // it is started again until the keys are used up. Either result is fine. The limits are checked
  // after each run, not after each key.
  while (sys.keyboard.pending() > 0) {
    run();
    ASSERT_GE(buffer.count(), 1);
    ASSERT_GE(editor.cursor_line, 1);
    ASSERT_LE(editor.cursor_line, buffer.count());
    ASSERT_GE(editor.cursor_column, 1);
    // One past the last character is allowed, so on an empty line the column must be exactly 1.
    ASSERT_LE(editor.cursor_column,
              static_cast<int>(buffer.line_text(editor.cursor_line).size()) + 1);
    for (int n = 1; n <= buffer.count(); ++n)
      ASSERT_LE(buffer.line_text(n).size(), 255u);
  }
}

}  // namespace
}  // namespace kvel::testing
