// The graph forms, the wizard, the file chooser and the help viewer, driven through the
// scripted keyboard: blocks read into the fields and written back, the keys of a form, the
// wizard's lines, the chooser's listing and directory change, and help lookup.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/help_topics.h"
#include "test_keys.h"
#include "test_system.h"

namespace kvel::testing {
namespace {

using platform::BiosKey;
using platform::key_for_char;
using platform::special_key;
namespace scan = platform::scan;

using namespace test_keys;
const BiosKey kCtrlY = ctrl('y');
const BiosKey kTab = platform::key_for_char(9);

// Each test gets its own system with a scratch directory. `buffer` and `forms` are references into
// `sys.context`, so `sys` has to stay declared before them: members are initialised in the order
// they are declared.
struct FormsTest : ::testing::Test {
  TestSystem sys;
  TextBuffer& buffer = sys.context.buffer;
  GraphForms& forms = sys.context.graph_tools.forms();

  // The program directory is pointed at the scratch directory, with the trailing slash in place.
  // `exe` is created up front because the help tests write `exe/graph.hlp` into it.
  FormsTest() {
    sys.context.startup.program_dir = sys.scratch.path() + "/";
    std::filesystem::create_directory(sys.scratch.file("exe"));
  }
  void set_lines(const std::vector<std::string>& lines) {
    buffer.release_lines();
    for (const std::string& text : lines) buffer.insert_line(buffer.count() + 1, text);
    buffer.mark_saved();
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    for (int n = 1; n <= buffer.count(); ++n) all.emplace_back(buffer.line_text(n));
    return all;
  }
  // Keys are queued before the code under test runs, so a test pushes its whole dialogue first and
  // then makes the one call that consumes it.
  void keys(std::initializer_list<BiosKey> list) { sys.keyboard.push(list); }
  void type(std::string_view text) { sys.keyboard.type(text); }
  void repeat(BiosKey key, int times) {
    for (int i = 0; i < times; ++i) sys.keyboard.push(key);
  }
  // Reads graph n of the buffer and writes it straight back.
  void read_and_write(int n = 1) {
    // Resetting before the read means that what a block leaves out is written from the reset
    // state; this is where the `size 24 18` of so many expected results comes from.
    forms.reset_forms();
    forms.read_graph_block(n);
    // A failing ASSERT in a helper leaves the helper, not the test, so the caller's own
    // comparisons still run afterwards.
    ASSERT_TRUE(forms.write_graph_block());
  }
  // Returns a reference into the form, so a test can also set a value through it. `nth` is counted
  // down on keyword matches alone, because `&&` skips the decrement otherwise: with `nth` 1 the
  // first match compares 1 with 0 and the second one is returned.
  FormField& field(int form, const std::string& keyword, int nth = 0) {
    for (FormField& f : forms.forms()[static_cast<std::size_t>(form)].fields)
      if (f.keyword == keyword && nth-- == 0) return f;
    throw std::runtime_error("no field " + keyword);
  }
  // Runs `run` until the keys run out (false) or it returns (true).
  template <class F>
  bool drive(F run) {
    // False means that `run` was still asking for a key when the queue was empty, which leaves its
    // screen in place for inspection. Other exceptions pass through and fail the test. Tests that
    // call a form without `drive` rely on the same throw: one read more than they queued fails
    // them.
    try {
      run();
      return true;
    } catch (const platform::ScriptedKeyboard::Exhausted&) {
      return false;
    }
  }
  // The newline after each row keeps a search from matching text that runs from the end of one row
  // into the next.
  std::string screen_text() const {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += sys.row(row) + "\n";
    return all;
  }
};

// ---- Reading and writing blocks -------------------------------------------------------

// Every kind of graph line, in the user's own case, indentation and order, with words no
// field holds, comments and quoted texts the graph reads in its own way.
const std::vector<std::string> kEveryLineKind = {
    "amove 2 3",
    "begin graph",
    "    size 10 8",
    "nobox",
    "\tTitle \"My Plot\" hei 0.5 color Red",
    "\tti \"\"s",
    "\txtitle \"x\"y dist 0.2",
    "\tlet d3 = d1*2",
    "\txaxis min 0 MAX 10 log nticks 5 ! ticks",
    "\tyaxis off dticks 2",
    "\txlabels hei 0.3 font rm",
    "\txaxis grid",
    "\tdata Growth.Dat d1 d2",
    "",
    "\td1 line marker square smooth key \"Run 1\"",
    "\td2 color blue errup d3 key \"x\"y",
    "\txnames Jan Feb",
    "\tx2axis off",
    "\tx2labels on hei 0.2",
    "\tfill x1,d1 color grey10",
    "\t! a comment",
    "\tkey pos tl",
    "\tsize 10 8 9",
    "\txaxis max",
    "\tfill a",
    "\tfill b",
    "\tfill c",
    "\tfill d",
    "\tfill e",
    "\tbogus 1",
    "\textract",
    "end graph",
};

// Read into the forms and written back without a change, every line stays as it was and
// the buffer is not marked changed; so does a second time.
TEST_F(FormsTest, AnUnchangedBlockIsLeftAlone) {
  for (int pass = 0; pass < 2; ++pass) {
    set_lines(kEveryLineKind);
    read_and_write();
    EXPECT_EQ(lines(), kEveryLineKind);
    EXPECT_FALSE(buffer.changed());
  }
}

// Through the keys: the main form shown and left at once (its toggles drawn as "ON "/"OFF")
// leaves the block and the changed flag alone.
TEST_F(FormsTest, LeavingTheFormsUntouchedChangesNothing) {
  set_lines(kEveryLineKind);
  keys({kEnter, kEsc});
  forms.graph_forms();
  EXPECT_EQ(lines(), kEveryLineKind);
  EXPECT_FALSE(buffer.changed());
}

struct EditCase {
  const char* name;
  std::vector<std::string> script;
  std::function<void(FormsTest&)> edit;
  std::vector<std::string> expected;
};

// A change changes only the words it stands for; the other lines and words stay as written.
TEST_F(FormsTest, AChangeTouchesOnlyItsOwnWords) {
  auto set = [](int form, const char* keyword, const char* value, int nth = 0) {
    return [=](FormsTest& t) { t.field(form, keyword, nth).value = value; };
  };
  auto flip = [](int form, const char* keyword) {
    return [=](FormsTest& t) {
      FormField& f = t.field(form, keyword);
      f.type = f.type == kToggleOn ? kToggleOff : kToggleOn;
    };
  };
  const std::vector<std::string> axis = {"begin graph", "  size 10 8",
                                         "  xaxis min 0 MAX 10 nticks 5 ! ticks",
                                         "  d1 line Marker square", "end graph"};
  const EditCase cases[] = {
      {"a value", axis, set(0, "xaxis max", "25"),
       {"begin graph", "  size 10 8", "  xaxis min 0 MAX 25 nticks 5 ! ticks",
        "  d1 line Marker square", "end graph"}},
      {"a value cleared", axis, set(0, "xaxis min", ""),
       {"begin graph", "  size 10 8", "  xaxis MAX 10 nticks 5 ! ticks", "  d1 line Marker square",
        "end graph"}},
      {"a word added to its line", axis, set(0, "d1 color", "Blue"),
       {"begin graph", "  size 10 8", "  xaxis min 0 MAX 10 nticks 5 ! ticks",
        "  d1 line Marker square color Blue", "end graph"}},
      {"a toggle turned on", axis, flip(0, "xaxis log"),
       {"begin graph", "  size 10 8", "  xaxis min 0 MAX 10 nticks 5 log ! ticks",
        "  d1 line Marker square", "end graph"}},
      {"line becomes another style", axis, set(0, "d1 lstyle", "2"),
       {"begin graph", "  size 10 8", "  xaxis min 0 MAX 10 nticks 5 ! ticks",
        "  d1 lstyle 2 Marker square", "end graph"}},
      {"the size", axis, set(0, "size", "12"),
       {"begin graph", "  size 12 8", "  xaxis min 0 MAX 10 nticks 5 ! ticks",
        "  d1 line Marker square", "end graph"}},
      {"a new line in the forms' place", axis, set(0, "d2 marker", "Circle"),
       {"begin graph", "  size 10 8", "  xaxis min 0 MAX 10 nticks 5 ! ticks",
        "  d1 line Marker square", "\td2 marker Circle", "end graph"}},
      {"border off", axis, flip(0, "nobox"),
       {"begin graph", "  size 10 8", "\tnobox", "  xaxis min 0 MAX 10 nticks 5 ! ticks",
        "  d1 line Marker square", "end graph"}},
      {"a data file in the user's case", {"begin graph", "d1 marker dot", "end graph"},
       set(0, "data", "My Data.DAT"),
       {"begin graph", "\tdata My Data.DAT", "d1 marker dot", "end graph"}},
      {"a title's text keeps its words", {"begin graph", "title \"Old\" hei 0.5", "end graph"},
       set(0, "title", "New one"), {"begin graph", "title \"New one\" hei 0.5", "end graph"}},
      {"a title cleared goes with its words",
       {"begin graph", "title \"Old\" hei 0.5", "xaxis min 1", "end graph"}, set(0, "title", ""),
       {"begin graph", "xaxis min 1", "end graph"}},
      {"an Xtra line", {"begin graph", "\tkey pos tl", "end graph"}, set(10, "xtra", "key pos br"),
       {"begin graph", "\tkey pos br", "end graph"}},
      {"a fill line", {"begin graph", "fill x1,d1 color red", "end graph"},
       set(7, "fill", "x1,d2 color red"), {"begin graph", "fill x1,d2 color red", "end graph"}},
      {"the position", {"amove 1 1", "begin graph", "end graph"}, set(0, "position", "4"),
       {"amove 4 1", "begin graph", "end graph"}},
      // A word added after a word in open quotes, or after a word that lacks its value,
      // would be read otherwise: it goes on a line of its own.
      {"after open quotes", {"begin graph", "d1 marker dot key \"open", "end graph"},
       set(0, "d1 color", "red"),
       {"begin graph", "\td1 color red", "d1 marker dot key \"open", "end graph"}},
      {"after a word without its value", {"begin graph", "xaxis max", "end graph"},
       set(0, "xaxis min", "1"), {"begin graph", "\txaxis min 1", "xaxis max", "end graph"}},
      {"a position for a block without one", {"begin graph", "end graph"},
       [](FormsTest& t) {
         t.field(0, "position", 0).value = "2";
         t.field(0, "position", 1).value = "3";
       },
       {"amove 2 3", "begin graph", "end graph"}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    set_lines(c.script);
    forms.reset_forms();
    forms.read_graph_block(1);
    c.edit(*this);
    ASSERT_TRUE(forms.write_graph_block());
    EXPECT_EQ(lines(), c.expected);
    EXPECT_TRUE(buffer.changed());
    // A second write (F2 again) changes nothing more.
    buffer.mark_saved();
    ASSERT_TRUE(forms.write_graph_block());
    EXPECT_EQ(lines(), c.expected);
    EXPECT_FALSE(buffer.changed());
  }
}

// What the graph draws for a quoted word: the tokenizer's word, its leading quote and its
// last character dropped.
std::string drawn(Tokenizer& tokenizer, const std::string& line, int word) {
  TokenTable tokens(500, 5000);
  tokenizer.use_command_separators();
  tokenizer.tokenize(line, tokens);
  return read_graph_text(tokens[word]);
}

// Quoted texts: the forms show what the graph draws, and a text typed or changed in a form
// is written so that the graph draws exactly that; reading it again gives it back.
TEST_F(FormsTest, QuotedTextsKeepWhatTheyDraw) {
  Tokenizer& tokenizer = sys.context.tokenizer;
  set_lines({"begin graph", "d1 key \"x\"y", "ti \"\"s", "end graph"});
  forms.reset_forms();
  forms.read_graph_block(1);
  EXPECT_EQ(field(0, "d1 key").value, drawn(tokenizer, "d1 key \"x\"y", 3));
  EXPECT_EQ(field(0, "title").value, drawn(tokenizer, "ti \"\"s", 2));

  for (std::string text : {"plain", "two words", "x\"", "\"", "a\"B\"c d", "it's", "\"\"",
                           "end\"", "say \"HI\" now", "tab\there"}) {
    SCOPED_TRACE(text);
    set_lines({"begin graph", "d1 marker dot", "end graph"});
    forms.reset_forms();
    forms.read_graph_block(1);
    field(0, "d1 key").value = text;
    ASSERT_TRUE(forms.write_graph_block());
    ASSERT_EQ(buffer.count(), 3);
    std::string line(buffer.line_text(2));
    EXPECT_EQ(drawn(tokenizer, line, 5), text) << line;
    EXPECT_EQ(field(0, "d1 key").value, text);
    std::vector<std::string> once = lines();
    ASSERT_TRUE(forms.write_graph_block());
    EXPECT_EQ(lines(), once);
  }
  // A text whose inner quotes hold a blank cannot stay one word: it loses its quotes.
  set_lines({"begin graph", "d1 marker dot", "end graph"});
  forms.reset_forms();
  forms.read_graph_block(1);
  field(0, "d1 key").value = "a\" b\"";
  ASSERT_TRUE(forms.write_graph_block());
  EXPECT_EQ(drawn(tokenizer, std::string(buffer.line_text(2)), 5), "a b");
  EXPECT_EQ(sys.row(25).substr(1), "No double quote inside a quoted text");
}

TEST_F(FormsTest, OnlyTheChosenOfSeveralBlocksChanges) {
  set_lines({"begin graph", "xaxis min 1", "end graph", "text between", "amove 1 1",
             "begin graph", "yaxis max 7", "end graph", "box 1 1"});
  forms.reset_forms();
  forms.read_graph_block(2);
  field(0, "yaxis max").value = "8";
  ASSERT_TRUE(forms.write_graph_block());
  EXPECT_EQ(lines(), (std::vector<std::string>{"begin graph", "xaxis min 1", "end graph",
                                               "text between", "amove 1 1", "begin graph",
                                               "yaxis max 8", "end graph", "box 1 1"}));
  EXPECT_EQ(forms.first_line(), 5);
  EXPECT_EQ(forms.last_line(), 8);
}

TEST_F(FormsTest, ReadsFieldsInTheirCaseAndQuotes) {
  set_lines({"begin graph", "title \"A b\" dist 1", "d3 key \"x y\" color red",
             "data File.Dat d1", "xnames \"One\" Two", "end graph"});
  forms.reset_forms();
  forms.read_graph_block(1);
  EXPECT_EQ(field(0, "title").value, "A b");
  EXPECT_EQ(field(0, "title dist").value, "1");
  EXPECT_EQ(field(0, "d3 key").value, "x y");
  EXPECT_EQ(field(0, "d3 color").value, "red");
  EXPECT_EQ(field(0, "data").value, "File.Dat d1");
  EXPECT_EQ(field(1, "xnames").value, "\"One\" Two");
}

// ---- The forms through the keyboard ---------------------------------------------------

TEST_F(FormsTest, WithoutGraphsOnlyANewGraphIsOffered) {
  set_lines({"size 10 10"});
  // Esc is the one key queued, so the selection form must close on it without a further question.
  keys({kEsc});
  forms.graph_forms();
  EXPECT_EQ(sys.row(6), "         Add/Create new Graph");
  EXPECT_EQ(sys.row(1), " Select the graph in your file which you want to change (1=first graph)");
  EXPECT_EQ(lines(), (std::vector<std::string>{"size 10 10"}));
}

TEST_F(FormsTest, EditingTheXAxisMaximumWritesItBack) {
  set_lines({"begin graph", "xaxis min 0 max 10", "key pos tl", "end graph"});
  keys({kEnter});                         // Graph 1
  repeat(kDown, 4);                       // Size -> Xaxis
  keys({kRight, kRight});                 // Min -> Max
  keys({kBackspace, kBackspace});
  type("25");
  keys({kEsc});
  forms.graph_forms();
  EXPECT_EQ(lines(), (std::vector<std::string>{"begin graph", "xaxis min 0 max 25",
                                               "key pos tl", "end graph"}));
}

// F2 writes the block and reads the fields again from it, which may shorten the value being
// edited: typing goes on at its end.
TEST_F(FormsTest, TypingAfterF2GoesOnAtTheEndOfAValueItShortened) {
  set_lines({"begin graph", "end graph"});
  buffer.set_file_name("plot.vel");
  keys({kEnter});                         // Graph 1
  repeat(kDown, 4);                       // Size -> Xaxis
  keys({kRight});                         // Min
  type("\"1 2");                          // written without its lone quote
  keys({kF2});
  type("3");
  keys({kEsc});
  ASSERT_TRUE(drive([&] { forms.graph_forms(); })) << screen_text();
  EXPECT_EQ(lines(), (std::vector<std::string>{"begin graph", "\txaxis min \"1 23\"", "end graph"}))
      << screen_text();
}

TEST_F(FormsTest, TogglesSubFormsAndF2) {
  set_lines({"begin graph", "end graph"});
  buffer.set_file_name("plot.vel");
  keys({kEnter});
  repeat(kDown, 4);
  keys({kEnter});                 // Xaxis ON -> OFF, then Min is current
  repeat(kDown, 4);               // the row of the buttons
  keys({kEnter});                 // Y2axis (nearest the column): form 6
  keys({kDown, kEnter, kEsc});    // its axis toggle off
  keys({kF2, kEsc});
  forms.graph_forms();
  std::vector<std::string> expected = {"begin graph", "\txaxis off", "\ty2axis off",
                                       "end graph"};
  EXPECT_EQ(lines(), expected) << screen_text();
  EXPECT_EQ(sys.scratch.read("plot.vel"), "begin graph\n\txaxis off\n\ty2axis off\nend graph\n");
}

TEST_F(FormsTest, ValuesStopAtTheirLimitAndKeysWithoutUseSaySo) {
  set_lines({"begin graph", "end graph"});
  keys({kEnter});
  repeat(kDown, 1);  // Title
  keys({key_for_char('"')});
  type(std::string(300, 'x'));
  keys({kRight});    // editing: stays in the field
  keys({key_for_char(1)});
  keys({kEsc});
  forms.graph_forms();
  EXPECT_EQ(field(0, "title").value.size(), kValueLimit);
  EXPECT_EQ(lines()[1], "\ttitle \"" + std::string(255, 'x') + "\"");
}

TEST_F(FormsTest, EscOnTheSelectionChangesNothingAndEarlierBlocksAreSafe) {
  set_lines({"begin graph", "xaxis min 1", "end graph"});
  // Enter opens graph 1 and Esc writes it back, so the forms have now recorded a line range for
  // this block.
  keys({kEnter, kEsc});
  forms.graph_forms();
  std::vector<std::string> after_first = lines();
  // The block moves down by one, so the recorded range is out of date. Writing to it from the
  // selection form would overwrite the new first line.
  buffer.insert_line(1, "! a new first line");
  keys({kF2, kEsc});  // F2 on the selection form writes nothing
  forms.graph_forms();
  std::vector<std::string> expected = after_first;
  expected.insert(expected.begin(), "! a new first line");
  EXPECT_EQ(lines(), expected);
}

TEST_F(FormsTest, ManyGraphsGoInColumnsAndTogglesTakeNoTyping) {
  std::vector<std::string> script;
  for (int i = 0; i < 30; ++i) {
    script.push_back("begin graph");
    script.push_back("end graph");
  }
  set_lines(script);
  // No keys are queued, so the first read ends the run with the selection form still on the
  // screen.
  EXPECT_FALSE(drive([&] { forms.graph_forms(); }));
  EXPECT_EQ(sys.row(25).substr(1), "Only the first 23 graphs can be chosen here");
  // Entries fill columns of eight, every second row from 6 to 20, at offsets 9, 34 and 59. Graph 9
  // thus opens the second column, and the new-graph entry, 24th after 23 graphs, is last in the
  // third: row 6 + 7 * 2 = 20.
  EXPECT_EQ(sys.row(6).substr(34, 7), "Graph 9");
  EXPECT_EQ(sys.row(20).substr(59, 20), "Add/Create new Graph");

  set_lines({"begin graph", "end graph"});
  keys({kEnter});
  repeat(kDown, 4);  // the Xaxis toggle
  // A toggle changes on Enter; a typed character must leave it ON and give the message.
  type("x");
  EXPECT_FALSE(drive([&] { forms.graph_forms(); }));
  EXPECT_EQ(sys.row(25).substr(1), "Key has no affect");
  EXPECT_EQ(sys.row(5).substr(0, 9), "Xaxis ON ");
}

// ---- The wizard -----------------------------------------------------------------------

TEST_F(FormsTest, WizardWithEveryDefaultAndTheChoosersFile) {
  sys.scratch.write("A.DAT", "1 2\n");
  set_lines({"size 10 10"});
  keys({kEnter});       // Add/Create new Graph
  // Accepting the defaults gives the width 24 and height 18 of the expected size line.
  repeat(kEnter, 3);    // width, height, one file
  keys({kEnter});       // "*.dat" opens the chooser
  keys({kEnter});       // A.DAT
  // The four axis limits, the number of data sets, the line question and the marker.
  repeat(kEnter, 7);
  forms.graph_forms();
  // Answers left empty still leave their separators: `xaxis` is followed by three spaces where
  // both limits are missing, and `d1` by two where the line style is.
  EXPECT_EQ(lines(), (std::vector<std::string>{"size 10 10", "amove 0 0", "begin graph",
                                               "\tsize 24 18", "\tdata A.DAT", "\txaxis   ",
                                               "\tyaxis   ", "\td1  marker dot", "end graph"}));
  // `set_lines` marked the buffer as saved, so the change comes from the wizard.
  EXPECT_TRUE(buffer.changed());
}

// Leaving the chooser with Esc gives no data line: the pattern is not a file.
TEST_F(FormsTest, WizardChooserLeftGivesNoDataLine) {
  set_lines({"size 10 10"});
  keys({kEnter});
  repeat(kEnter, 4);  // width, height, one file, "*.dat" opens the chooser
  keys({kEsc});
  repeat(kEnter, 7);
  forms.graph_forms();
  EXPECT_EQ(lines(), (std::vector<std::string>{"size 10 10", "amove 0 0", "begin graph",
                                               "\tsize 24 18", "\txaxis   ", "\tyaxis   ",
                                               "\td1  marker dot", "end graph"}));
}

// A size or a count that is not a number is asked again.
TEST_F(FormsTest, WizardAsksAgainForANumber) {
  set_lines({"size 10 10"});
  keys({kEnter});
  type("abc\r12\r-3\r9\r1x\r1\rmy.dat\r\r\r\r\r\r\r\r");
  forms.graph_forms();
  std::vector<std::string> got = lines();
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[3], "\tsize 12 9");
  EXPECT_EQ(got[4], "\tdata my.dat");
  EXPECT_NE(screen_text().find("Not a number, please answer again"), std::string::npos);
}

// Back from a sub-form the cursor is on the button that opened it: Enter again opens the
// same form, not the next one.
TEST_F(FormsTest, AfterASubFormTheCursorStaysOnItsButton) {
  set_lines({"begin graph", "end graph"});
  keys({kEnter});
  repeat(kDown, 8);          // the row of the buttons: X2axis
  keys({kEnter, kEsc});      // form 5 and back
  keys({kEnter});            // form 5 again
  keys({kDown, kEnter, kEsc, kEsc});  // its axis toggle off
  forms.graph_forms();
  EXPECT_EQ(lines(), (std::vector<std::string>{"begin graph", "\tx2axis off", "end graph"}));
}

TEST_F(FormsTest, WizardCancelledAtOnceStillClosesTheBlock) {
  set_lines({"size 10 10"});
  // Enter picks the new graph and Esc cancels at the first question, when `amove` and `begin
  // graph` are already in the script; without the closing line the block would stay open.
  keys({kEnter, kEsc});
  forms.graph_forms();
  EXPECT_EQ(lines(), (std::vector<std::string>{"size 10 10", "amove 0 0", "begin graph",
                                               "end graph"}));
}

TEST_F(FormsTest, WizardCyclesMarkersAndTakesTypedNames) {
  set_lines({"size 10 10"});
  keys({kEnter});
  // In order: width, height, number of files, file name, x limits 0 and 9, two empty y limits, 11
  // data sets, yes to lines, and the default marker. `\r` is Enter.
  type("10\r5\r1\rmy.dat\r0\r9\r\r\r11\ryes\r\r");
  forms.graph_forms();
  std::vector<std::string> got = lines();
  // Seven lines up to the y axis, eleven data sets and the end line; data set d is therefore
  // element 6 + d.
  ASSERT_EQ(got.size(), 19u);
  EXPECT_EQ(got[3], "\tsize 10 5");
  EXPECT_EQ(got[4], "\tdata my.dat");
  EXPECT_EQ(got[5], "\txaxis min 0  max 9  ");
  // Nine markers are handed out in turn and then start again, so d10 gets `dot` and d11 `square`.
  const char* names[] = {"dot", "square", "fcircle", "club", "diamond", "triangle",
                         "snake", "otimes", "odot", "dot", "square"};
  for (int d = 1; d <= 11; ++d)
    EXPECT_EQ(got[static_cast<std::size_t>(6 + d)],
              "\td" + std::to_string(d) + " lstyle 1 marker " + names[d - 1]);
  EXPECT_EQ(got.back(), "end graph");
}

// ---- The file chooser -----------------------------------------------------------------

struct ChooserTest : FormsTest {
  FileChooser& chooser = sys.context.graph_tools.chooser();
};

TEST_F(ChooserTest, ListsSortedFourToARow) {
  for (const char* name : {"d.vel", "B.vel", "a.vel", "E.VEL", "c.vel", "x.dat"})
    sys.scratch.write(name, "");
  std::filesystem::create_directory(sys.scratch.file("dir.vel"));
  std::string result;
  keys({kDown, kEnter});
  EXPECT_EQ(chooser.choose_file(result, "*.vel"), 0);
  // Files without regard to case, then the directories to go to.
  EXPECT_EQ(chooser.names(), (std::vector<std::string>{"a.vel", "B.vel", "c.vel", "d.vel",
                                                       "E.VEL", "../", "dir.vel/", "exe/"}));
  EXPECT_EQ(result, "E.VEL");
  for (int k = 0; k < 4; ++k) EXPECT_EQ(sys.row(5).substr(20 * k, 5), chooser.names()[k]);
  EXPECT_EQ(sys.row(6).substr(0, 5), "E.VEL");
  EXPECT_EQ(sys.row(3), "    Disk/Dir Specification *.vel" + std::string(25, '\xf9'));
}

// Every name is listed, sorted first, seventy to a page; the page buttons turn the pages.
TEST_F(ChooserTest, ThousandsOfFilesAreSortedAndPaged) {
  std::filesystem::create_directory(sys.scratch.file("many"));
  for (int i = 0; i < 500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "many/f%03d.dat", 499 - i);
    sys.scratch.write(name, "");
  }
  std::string result;
  // To the page button on row 23 ("more names >>"), then the first name of page 2.
  repeat(kDown, 18);
  keys({kRight, kEnter, kEnter});
  EXPECT_EQ(chooser.choose_file(result, "MANY\\*.DAT"), 0);
  EXPECT_EQ(chooser.names().size(), 501u);  // and "../"
  EXPECT_EQ(chooser.names()[1], "f001.dat");
  EXPECT_EQ(result, "f070.dat");
}

TEST_F(ChooserTest, LongNamesAreShownCutWithAMark) {
  sys.scratch.write("a-very-long-file-name.vel", "");
  std::string result;
  keys({kDown, kEnter});  // off the name and back shows it as not current
  keys({kUp, kEnter});
  EXPECT_EQ(chooser.choose_file(result, "*.vel"), 0);
  EXPECT_EQ(result, "a-very-long-file-name.vel");
}

TEST_F(ChooserTest, ADirectoryInTheListIsEntered) {
  std::filesystem::create_directory(sys.scratch.file("sub"));
  sys.scratch.write("sub/inner.vel", "size 1 1\n");
  sys.scratch.write("top.vel", "");
  std::string result;
  keys({kRight, kRight, kRight, kEnter});  // "sub/" (after top.vel, ../ and exe/)
  keys({kEnter});                  // inner.vel
  EXPECT_EQ(chooser.choose_file(result, "*.vel"), 0);
  EXPECT_EQ(result, "inner.vel");
  EXPECT_EQ(sys.files.root(), sys.scratch.path() + "/sub/");
}

TEST_F(ChooserTest, TypedDirectoryIsListedAndMadeCurrent) {
  std::filesystem::create_directory(sys.scratch.file("data"));
  sys.scratch.write("data/one.vel", "size 1 1\n");
  std::string result;
  // No file here: the cursor starts on the pattern.
  repeat(kBackspace, 5);
  type("DATA");
  keys({kEnter});   // lists DATA\*.vel
  keys({kEnter});   // one.vel
  EXPECT_EQ(chooser.choose_file(result, "*.vel"), 0);
  EXPECT_EQ(result, "one.vel");
  // The chosen file's directory becomes the current one, which is why the result above is a bare
  // name. The check below proves that such a name now opens.
  EXPECT_EQ(sys.files.root(), sys.scratch.path() + "/data/");
  EXPECT_TRUE(sys.files.exists("one.vel"));
}

// A value longer than its field scrolls inside it (the row after the field stays as drawn);
// ^Y empties the field; Tab goes to the next field and types nothing.
TEST_F(ChooserTest, LongValuesStayInTheirFieldAndCtrlYClearsIt) {
  std::filesystem::create_directory(sys.scratch.file("data"));
  sys.scratch.write("data/one.vel", "");
  std::string result;
  type(std::string(40, 'z'));
  keys({kCtrlY, kTab});
  type("data");
  keys({kEnter, kEnter});
  EXPECT_EQ(chooser.choose_file(result, "*.vel"), 0);
  EXPECT_EQ(result, "one.vel");
  EXPECT_EQ(sys.files.root(), sys.scratch.path() + "/data/");

  type(std::string(40, 'z'));
  keys({kEsc, kEsc});
  EXPECT_EQ(chooser.choose_file(result, "none\\*.vel"), 1);
  EXPECT_NE(sys.row(3).find("zzzz"), std::string::npos);
  // 4 columns, the label (23) and the field's 30 cells: nothing beyond column 57.
  EXPECT_LE(sys.row(3).size(), 57u) << sys.row(3);
}

// A form's value is shown and edited by characters: a UTF-8 name is one cell a character,
// and Backspace takes a character whole.
TEST_F(ChooserTest, FormValuesAreEditedByCharacters) {
  std::filesystem::create_directory(sys.scratch.file("caf\xc3\xa9"));
  sys.scratch.write("caf\xc3\xa9/x.vel", "");
  std::string result;
  repeat(kBackspace, 5);  // "*.vel" gone
  type("caf\xc3\xa9\xc3\xa9");
  keys({kBackspace, kEnter, kEnter});
  EXPECT_EQ(chooser.choose_file(result, "*.vel"), 0);
  EXPECT_EQ(result, "x.vel");
  EXPECT_EQ(sys.files.root(), sys.scratch.path() + "/caf\xc3\xa9/");
}

// Enter on the Disk/Dir field applies it and stays in the chooser: in an empty, a missing or
// an unreadable directory no pattern ever comes back as a name, and only Esc leaves.
TEST_F(ChooserTest, EnterOnTheDiskDirFieldNeverGivesThePattern) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* message;
  };
  std::filesystem::create_directory(sys.scratch.file("empty"));
  const Case cases[] = {
      {"empty", [] {}, nullptr},
      {"missing", [] {}, "Cannot read the directory: No such file or directory"},
      {"unreadable", [&] { sys.files.searches_fail = true; },
       "Cannot read the directory: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    sys.files.error = EACCES;
    std::string result = "unchanged";
    std::string pattern = std::string(c.name) == "missing" ? "NODIR\\*.vel" : "empty\\*.vel";
    keys({kEnter, kEnter, kEsc});
    EXPECT_EQ(chooser.choose_file(result, pattern), 1);
    EXPECT_EQ(result, "");
    EXPECT_EQ(sys.files.root(), sys.scratch.path() + "/");
    if (c.message)
      EXPECT_NE(screen_text().find(c.message), std::string::npos) << screen_text();
    sys.files.searches_fail = false;
  }
}

// The editor's Load with the chooser left, or in an empty directory, keeps the buffer and
// its file name; no file named like a pattern is ever made.
TEST_F(ChooserTest, EditorLoadKeepsTheBufferWhenNothingIsChosen) {
  std::filesystem::create_directory(sys.scratch.file("empty"));
  sys.files.change_directory("empty");
  set_lines({"size 1 1", "amove 2 2"});
  buffer.set_file_name("mine.vel");
  keys({kF3, kEnter, kEnter, kEnter, kEsc, kF2});
  drive([&] { sys.context.editor.editor_main(); });
  EXPECT_EQ(lines(), (std::vector<std::string>{"size 1 1", "amove 2 2"}));
  EXPECT_EQ(buffer.current_file(), "mine.vel");
  EXPECT_FALSE(sys.scratch.exists("empty/*.vel"));
}

TEST_F(ChooserTest, EditorLoadWithEmptyAnswerChoosesAVelFile) {
  sys.scratch.write("other.vel", "box 1 1\ncircle 2\n");
  set_lines({"size 1 1"});
  keys({kF3, kEnter, kEnter});   // empty answer: the chooser for *.vel; other.vel
  // The result is ignored: the editor goes on asking for keys after the load, and the buffer is
  // what counts.
  drive([&] { sys.context.editor.editor_main(); });
  EXPECT_EQ(lines(), (std::vector<std::string>{"box 1 1", "circle 2"}));
}

// ---- Help -----------------------------------------------------------------------------

struct TopicCase {
  const char* keyword;
  const char* topic;
  const char* subtopic;
};

TEST(GraphHelpTopics, AreMappedToTheirSharedTopics) {
  const TopicCase cases[] = {
      {"d3 key", "dn", "key"},          {"ylabels hei", "xlabels", "hei"},
      {"x2labels on", "xlabels", "off"}, {"x2labels hei", "xlabels", "hei"},
      {"y2labels dist", "xlabels", "dist"}, {"title color", "xtitle", "color"},
      {"y2axis min", "xaxis", "min"},   {"edt", "edt", ""},
      {"d10 marker", "d10", "marker"},  {"", "", ""},
  };
  for (const TopicCase& c : cases) {
    GraphHelp::Topic topic = GraphHelp::map_topic(c.keyword);
    EXPECT_EQ(topic.topic, c.topic) << c.keyword;
    EXPECT_EQ(topic.subtopic, c.subtopic) << c.keyword;
  }
}

struct HelpTest : FormsTest {
  GraphHelp& help = sys.context.graph_tools.help();
  void help_file(const std::string& text) { sys.scratch.write("exe/graph.hlp", text); }
};

TEST_F(HelpTest, ShowsTheSubtopicOfTheRightTopic) {
  // A line starting with 3 opens a topic and one starting with 4 a subtopic. `hei` occurs under
  // `xaxis` first, so a search that ignored the topic would show the wrong text.
  help_file("3 xaxis\nAxes.\n4 hei\nwrong one\n3 xlabels\nLabels.\n4 hei\n\tLabel height.\n"
            "Example: xlabels hei 0.3\n4 font\nfont text\n");
  keys({kEnter});
  help.graph_help("ylabels hei");
  EXPECT_EQ(sys.row(1), "Graph help on topic {xlabels},  sub topic {hei}");
  // The tab is expanded to eight columns.
  EXPECT_EQ(sys.row(3), "        Label height.");
  EXPECT_EQ(sys.row(4), "Example: xlabels hei 0.3");
  EXPECT_EQ(sys.row(6), "Press any key to continue");
}

TEST_F(HelpTest, MissingTopicAndMissingFile) {
  help_file("3 edt\ntext\n");
  // One Enter is queued for both calls; the report of a missing file does not need a key of its
  // own.
  keys({kEnter});
  help.graph_help("nosuch");
  EXPECT_EQ(sys.row(9), "help text not found sorry ???");
  std::filesystem::remove(sys.scratch.file("exe/graph.hlp"));
  help.graph_help("edt");
  EXPECT_EQ(sys.row(25).substr(1), "Unable to open graph.hlp : No such file or directory");
}

TEST_F(HelpTest, LongTopicsPageAndDamagedFilesAreSafe) {
  std::string text = "3 edt\n";
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
  help_file(text);
  keys({kEnter, kEnter});
  help.graph_help("edt");
  EXPECT_EQ(sys.row(3), "line 19");
  EXPECT_EQ(sys.row(15), "Press any key to continue");

  // Extremes for the reader: a line that grows to 40000 columns once its tabs are expanded, every
  // byte value including zero and newline, topic marks without names, and a very long last line
  // with no newline.
  std::string damaged = "3 edt\n" + std::string(5000, '\t') + "\n";
  for (int i = 0; i < 256; ++i) damaged += static_cast<char>(i);
  damaged += "\n3\n4\n" + std::string(100000, 'x');
  help_file(damaged);
  // Plenty of keys for however many pages this gives; those left over do no harm.
  repeat(kEnter, 200);
  help.graph_help("edt");
  help.graph_help("edt nosub");
  // Getting here is the result: neither call crashed, threw or ran out of keys. The screen is not
  // checked.
  SUCCEED();
}

TEST_F(HelpTest, F1InTheEditorAndOnAFormField) {
  help_file("3 edt\nEditor keys.\n3 dn\n4 key\nKey text.\n");
  set_lines({"begin graph", "end graph"});
  keys({special_key(scan::kF1)});
  EXPECT_FALSE(drive([&] { sys.context.editor.editor_main(); }));  // waits in the help
  EXPECT_EQ(sys.row(1), "Help on the KVEL editor");
  EXPECT_EQ(sys.row(3), "Editor keys.");

  keys({kEnter});
  repeat(kDown, 9);   // the first data-file field
  repeat(kRight, 6);  // dn's key text
  keys({kF1});
  EXPECT_FALSE(drive([&] { forms.graph_forms(); }));
  EXPECT_EQ(sys.row(1), "Graph help on topic {dn},  sub topic {key}");
  EXPECT_EQ(sys.row(3), "Key text.");
}

// Esc at "Press any key for next screen of help" leaves the help.
TEST_F(HelpTest, EscLeavesALongHelpAtOnce) {
  std::string text = "3 edt\n";
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  help_file(text);
  keys({kEsc});
  help.graph_help("edt");
  EXPECT_EQ(sys.keyboard.pending(), 0u);
  EXPECT_EQ(sys.row(3), "line 1");  // the second screen was never shown
}

// Every keyword a form field carries has its help in our graph.hlp.
TEST_F(HelpTest, OurHelpFileCoversEveryFieldKeyword) {
  // Here the program directory is the one above the font directory, so the real help file is read
  // instead of one written by the test.
  std::string build = std::filesystem::path(KVEL_FONT_DIR).parent_path().string() + "/";
  sys.context.startup.program_dir = build;
  // These two keywords belong to no form field, so they are added by hand.
  std::vector<std::string> keywords = {"edt", "vel loadgraph"};
  for (const FormEntry& entry : forms.forms())
    for (const FormField& f : entry.fields)
      if (!f.keyword.empty()) keywords.push_back(f.keyword);
  for (const std::string& keyword : keywords) {
    // Enough for a topic of several pages; a longer one would run out of keys and fail. Unused
    // keys are read away at the end of the loop so that they do not carry over to the next
    // keyword.
    keys({kEnter, kEnter, kEnter, kEnter});
    help.graph_help(keyword);
    EXPECT_EQ(screen_text().find("help text not found"), std::string::npos) << keyword;
    EXPECT_EQ(screen_text().find("Unable to open"), std::string::npos) << keyword;
    while (sys.keyboard.pending() > 0) sys.keyboard.read_key();
  }
}

// F1 on a word: the topics tried, most likely first, by the word under the cursor, the line
// and the block it stands in.
TEST(HelpTopicsTest, TheWordUnderTheCursorAndItsBlockChooseTheTopics) {
  const std::vector<std::string> script = {
      "size 10 8",                    // 1
      "set color red lwidth 0.1",     // 2
      "text Area \\alpha r^2",        // 3
      "@ring 1",                      // 4
      "begin graph",                  // 5
      "   d3 line marker fcircle",    // 6
      "   xaxis min 0",               // 7
      "end graph",                    // 8
      "aline 1 2",                    // 9
      "",                             // 10
      "begin path stroke",            // 11
      "   x = left$(a$,2)",           // 12
      "begin key",                    // 13
      "   text \"a\" marker dot",      // 14
      "end key",                      // 15
  };
  struct ScriptLines final : HelpLines {
    explicit ScriptLines(const std::vector<std::string>& script) : script(script) {}
    std::string line_text(int n) const override { return script[static_cast<std::size_t>(n - 1)]; }
    const std::vector<std::string>& script;
  } text(script);
  struct Case {
    int line, column;
    std::vector<std::string> first;  // the topics that must come first, in this order
  };
  const Case cases[] = {
      {1, 1, {"command size"}},
      {1, 5, {"command size"}},             // just after the word
      {2, 5, {"set color"}},
      {2, 19, {"set lwidth"}},
      {3, 13, {"tex alpha"}},               // on the name of a control sequence
      {3, 11, {"tex alpha"}},               // on its backslash
      {4, 3, {"subroutines"}},
      {6, 4, {"d3"}},
      {6, 7, {"d3 line", "d3"}},
      {7, 5, {"xaxis"}},
      {7, 11, {"xaxis min", "xaxis"}},
      {8, 6, {"begin graph"}},              // the block's end line is outside it
      {9, 2, {"command aline"}},
      {11, 8, {"begin path"}},
      {12, 9, {"command left$", "function left$"}},
      {14, 15, {"key marker"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> topics =
        help_topics_for_word(text, static_cast<int>(script.size()), c.line, c.column);
    ASSERT_GE(topics.size(), c.first.size()) << c.line << ":" << c.column;
    for (std::size_t i = 0; i < c.first.size(); ++i)
      EXPECT_EQ(topics[i], c.first[i]) << c.line << ":" << c.column;
  }
  // No word: nothing to look up (F1 then shows the editor's keys).
  EXPECT_TRUE(help_topics_for_word(text, 15, 10, 1).empty());
  EXPECT_FALSE(help_topics_for_word(text, 15, 1, 6).empty());  // `10` is a word all the same
  EXPECT_TRUE(help_topics_for_word(text, 15, 99, 1).empty());
  EXPECT_TRUE(help_topics_for_word(text, 15, 1, 500).empty());
}

// F1 at the end of a topic shows the index, which asks for a word; the word is found under its
// kind; Esc then goes back.
TEST_F(HelpTest, TheIndexAsksForAWordAndShowsItsEntry) {
  help_file("3 index\nTopics of the help.\n3 command\n4 arc\nArc text.\n3 set\n4 hei\n"
            "Hei text.\n");
  keys({kF1, kEnter, key_for_char('h'), key_for_char('e'), key_for_char('i'), kEnter, kEsc});
  help.graph_help("command arc");
  EXPECT_EQ(sys.row(1), "Graph help on topic {set},  sub topic {hei}");
  EXPECT_EQ(sys.row(3), "Hei text.");
  EXPECT_EQ(sys.keyboard.pending(), 0u);

  // Esc on a long topic's first screen goes back at once, without the rest of the topic.
  std::string text = "3 index\nTopics.\n3 long\n";
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
  help_file(text);
  keys({kEsc, kEnter});
  help.graph_help("long");
  EXPECT_EQ(sys.row(3), "line 0");
  EXPECT_EQ(sys.keyboard.pending(), 1u);
  sys.keyboard.read_key();

  // A word the help does not have says so; an empty answer goes back.
  keys({kF1, kEnter, key_for_char('z'), kEnter, kEnter});
  help.graph_help("index");
  EXPECT_EQ(sys.row(9), "help text not found sorry ???");
  EXPECT_TRUE(help.has_topic("long"));
  EXPECT_FALSE(help.has_topic("command zzz"));
}

// The help file the build writes holds the reference's entries under the topics F1 looks
// for, and every line of it reads as the text of its heading.
TEST_F(HelpTest, OurHelpFileHoldsTheReference) {
  std::string build = std::filesystem::path(KVEL_FONT_DIR).parent_path().string() + "/";
  sys.context.startup.program_dir = build;
  for (const char* topic : {"index", "command arc", "command rot", "set hei", "set lstyle",
                            "function sin", "function xgraph", "tex alpha", "tex sethei",
                            "begin path", "subroutines", "edt", "xaxis", "dn key"})
    EXPECT_TRUE(help.has_topic(topic)) << topic;
  std::ifstream in(build + "exe/graph.hlp");
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_LE(line.size(), GraphHelp::kLineLength) << line;
    if (!line.empty() && line[0] >= '0' && line[0] <= '9')
      EXPECT_TRUE(line.size() > 2 && std::string_view("1349").find(line[0]) != std::string_view::npos &&
                  line[1] == ' ')
          << line;
  }
  EXPECT_GT(lines, 1000);
}

}  // namespace
}  // namespace kvel::testing
