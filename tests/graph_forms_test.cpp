// The graph forms, the wizard, the file chooser and the help viewer, driven through the
// scripted keyboard: blocks read into the fields and written back, the keys of a form, the
// wizard's lines, the chooser's listing and directory change, and help lookup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

struct FormsTest : ::testing::Test {
  TestSystem sys;
  TextBuffer& buffer = sys.context.buffer;
  GraphForms& forms = sys.context.graph_tools.forms();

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
  void keys(std::initializer_list<BiosKey> list) { sys.keyboard.push(list); }
  void type(std::string_view text) { sys.keyboard.type(text); }
  void repeat(BiosKey key, int times) {
    for (int i = 0; i < times; ++i) sys.keyboard.push(key);
  }
  // Reads graph n of the buffer and writes it straight back.
  void read_and_write(int n = 1) {
    forms.reset_forms();
    forms.read_graph_block(n);
    ASSERT_TRUE(forms.write_graph_block());
  }
  FormField& field(int form, const std::string& keyword, int nth = 0) {
    for (FormField& f : forms.forms()[static_cast<std::size_t>(form)].fields)
      if (f.keyword == keyword && nth-- == 0) return f;
    throw std::runtime_error("no field " + keyword);
  }
  // Runs `run` until the keys run out (false) or it returns (true).
  template <class F>
  bool drive(F run) {
    try {
      run();
      return true;
    } catch (const platform::ScriptedKeyboard::Exhausted&) {
      return false;
    }
  }
  std::string screen_text() const {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += sys.row(row) + "\n";
    return all;
  }
};

// ---- Reading and writing blocks -------------------------------------------------------

struct BlockCase {
  const char* name;
  std::vector<std::string> script;
  std::vector<std::string> expected;
};

class BlockTest : public FormsTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockTest, WrittenBackAsExpected) {
  set_lines(GetParam().script);
  read_and_write();
  EXPECT_EQ(lines(), GetParam().expected);
}

const std::vector<std::string> kCanonical = {
    "amove 2 3 ",
    "begin graph ",
    "\tsize 10 8 ",
    "\tnobox ",
    "\ttitle \"My Plot\" hei 0.5 color RED ",
    "\txaxis min 0 max 10 log ",
    "\tyaxis off dticks 2 ",
    "\txlabels hei 0.3 font RM ",
    "\txaxis grid ",
    "\tdata a.dat d1 d2",
    "\td1 marker SQUARE lstyle 1 smooth key \"Run 1\" ",
    "\td2 color BLUE errup D3 ",
    "\txnames Jan Feb",
    "\tx2axis off ",
    "\tx2labels on hei 0.2 ",
    "\tfill x1,d1 color grey10",
    "\tlet d3 = d1*2",
    "\t! a comment",
    "end graph",
};

INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockTest,
    ::testing::Values(
        BlockCase{"FullyKnownBlockComesBackTheSame", kCanonical, kCanonical},
        BlockCase{"AxisWordsAndLog",
                  {"begin graph", "xaxis min 0 max 10 log", "end graph"},
                  {"begin graph ", "\tsize 24 18 ", "\txaxis min 0 max 10 log ", "end graph"}},
        BlockCase{"TitleWithHeight",
                  {"begin graph", "  title \"My Plot\" hei 0.5", "end graph"},
                  {"begin graph ", "\tsize 24 18 ", "\ttitle \"My Plot\" hei 0.5 ", "end graph"}},
        BlockCase{"LineGivesLstyleOne",
                  {"begin graph", "d1 line marker square", "end graph"},
                  {"begin graph ", "\tsize 24 18 ", "\td1 marker SQUARE lstyle 1 ", "end graph"}},
        BlockCase{"NoboxTurnsBorderOff",
                  {"begin graph", "nobox", "end graph"},
                  {"begin graph ", "\tsize 24 18 ", "\tnobox ", "end graph"}},
        BlockCase{"SixthFillIsKeptAsXtra",
                  {"begin graph", "fill a", "fill b", "fill c", "fill d", "fill e", "fill f",
                   "end graph"},
                  {"begin graph ", "\tsize 24 18 ", "\tfill a", "\tfill b", "\tfill c",
                   "\tfill d", "\tfill e", "\tfill f", "end graph"}},
        BlockCase{"CommentComesBackLast",
                  {"begin graph", "\t! note", "xaxis min 1", "end graph"},
                  {"begin graph ", "\tsize 24 18 ", "\txaxis min 1 ", "\t! note", "end graph"}},
        BlockCase{"AmoveJustBeforeBecomesPosition",
                  {"size 30 20", "amove 2 2", "begin graph", "end graph", "box 1 1"},
                  {"size 30 20", "amove 2 2 ", "begin graph ", "\tsize 24 18 ", "end graph",
                   "box 1 1"}},
        BlockCase{"AmoveFurtherUpStaysAndIsNotRepeated",
                  {"amove 2 2", "rmove 3 3", "begin graph", "end graph"},
                  {"amove 2 2", "rmove 3 3", "begin graph ", "\tsize 24 18 ", "end graph"}},
        BlockCase{"UnknownWordsOfAKnownLineAreKept",
                  {"begin graph", "xaxis min 0 nticks 5 ! ticks", "end graph"},
                  {"begin graph ", "\tsize 24 18 ", "\txaxis min 0 ", "\tXAXIS NTICKS 5 ! ticks",
                   "end graph"}},
        BlockCase{"SubkeywordWithoutValueIsKept",
                  {"begin graph", "xaxis max", "end graph"},
                  {"begin graph ", "\tsize 24 18 ", "\tXAXIS MAX", "end graph"}},
        BlockCase{"UnknownLinesAndBlankLinesAreAllKept",
                  {"begin graph", "key pos tl", "hscale 0.8", "", "vscale 0.8", "\tfullsize",
                   "bogus 1", "extract", "end graph"},
                  {"begin graph ", "\tsize 24 18 ", "\tkey pos tl", "\thscale 0.8",
                   "\tvscale 0.8", "\tfullsize", "\tbogus 1", "", "\textract", "end graph"}},
        BlockCase{"SizeWithMoreWordsIsKeptWhole",
                  {"begin graph", "size 10 8 9", "end graph"},
                  {"begin graph ", "\tsize 24 18 ", "\tsize 10 8 9", "end graph"}},
        BlockCase{"UnterminatedBlockIsClosed",
                  {"begin graph", "xaxis min 1", "box 2 2"},
                  {"begin graph ", "\tsize 24 18 ", "\txaxis min 1 ", "\tbox 2 2",
                   "end graph"}},
        BlockCase{"SecondAxisReadIntoItsForm",
                  {"begin graph", "x2axis off", "end graph"},
                  {"begin graph ", "\tsize 24 18 ", "\tx2axis off ", "end graph"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(FormsTest, OnlyTheChosenOfSeveralBlocksChanges) {
  set_lines({"begin graph", "xaxis min 1", "end graph", "text between", "amove 1 1",
             "begin graph", "yaxis max 7", "end graph", "box 1 1"});
  read_and_write(2);
  EXPECT_EQ(lines(), (std::vector<std::string>{"begin graph", "xaxis min 1", "end graph",
                                               "text between", "amove 1 1 ", "begin graph ",
                                               "\tsize 24 18 ", "\tyaxis max 7 ", "end graph",
                                               "box 1 1"}));
  EXPECT_EQ(forms.first_line(), 5);
  EXPECT_EQ(forms.last_line(), 9);
  // A second write (F2 again) replaces the same lines.
  ASSERT_TRUE(forms.write_graph_block());
  EXPECT_EQ(buffer.count(), 10);
  EXPECT_EQ(lines().back(), "box 1 1");
}

TEST_F(FormsTest, ReadsFieldsInTheirCaseAndQuotes) {
  set_lines({"begin graph", "title \"A b\" dist 1", "d3 key \"x y\" color red",
             "data File.Dat d1", "xnames \"One\" Two", "end graph"});
  forms.reset_forms();
  forms.read_graph_block(1);
  EXPECT_EQ(field(0, "title").value, "A b");
  EXPECT_EQ(field(0, "title dist").value, "1");
  EXPECT_EQ(field(0, "d3 key").value, "x y");
  EXPECT_EQ(field(0, "d3 color").value, "RED");
  EXPECT_EQ(field(0, "data").value, "File.Dat d1");
  EXPECT_EQ(field(1, "xnames").value, "\"One\" Two");
}

TEST_F(FormsTest, ManyUnknownLinesAreAllKeptInOrder) {
  std::vector<std::string> script = {"begin graph"};
  for (int i = 1; i <= 12; ++i) script.push_back("\tunknown " + std::to_string(i));
  script.push_back("end graph");
  set_lines(script);
  read_and_write();
  std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 15u);
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i + 1)], "\tunknown " + std::to_string(i));
}

TEST_F(FormsTest, LongValuesGoOnLinesTheRunCanRead) {
  set_lines({"begin graph", "end graph"});
  forms.reset_forms();
  forms.read_graph_block(1);
  for (const char* word : {"d1 marker", "d1 color", "d1 lwidth", "d1 err", "d1 errup",
                           "d1 errdown", "d1 msize"})
    field(0, word).value = std::string(60, 'A');
  ASSERT_TRUE(forms.write_graph_block());
  int d1_lines = 0;
  for (const std::string& text : lines()) {
    EXPECT_LE(text.size(), GraphForms::kLineLimit);
    if (text.starts_with("\td1 ")) ++d1_lines;
  }
  EXPECT_GE(d1_lines, 2);
}

// ---- The forms through the keyboard ---------------------------------------------------

TEST_F(FormsTest, WithoutGraphsOnlyANewGraphIsOffered) {
  set_lines({"size 10 10"});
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
  EXPECT_EQ(lines(), (std::vector<std::string>{"begin graph ", "\tsize 24 18 ",
                                               "\txaxis min 0 max 25 ", "\tkey pos tl",
                                               "end graph"}));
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
  std::vector<std::string> expected = {"begin graph ", "\tsize 24 18 ", "\txaxis off ",
                                       "\ty2axis off ", "end graph"};
  EXPECT_EQ(lines(), expected) << screen_text();
  EXPECT_EQ(sys.scratch.read("plot.vel"), "begin graph \n\tsize 24 18 \n\txaxis off \n\ty2axis off \nend graph\n");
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
  EXPECT_EQ(lines()[2], "\ttitle \"" + std::string(255, 'x') + "\" ");
}

TEST_F(FormsTest, EscOnTheSelectionChangesNothingAndEarlierBlocksAreSafe) {
  set_lines({"begin graph", "xaxis min 1", "end graph"});
  keys({kEnter, kEsc});
  forms.graph_forms();
  std::vector<std::string> after_first = lines();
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
  EXPECT_FALSE(drive([&] { forms.graph_forms(); }));
  EXPECT_EQ(sys.row(25).substr(1), "Only the first 23 graphs can be chosen here");
  EXPECT_EQ(sys.row(6).substr(34, 7), "Graph 9");
  EXPECT_EQ(sys.row(20).substr(59, 20), "Add/Create new Graph");

  set_lines({"begin graph", "end graph"});
  keys({kEnter});
  repeat(kDown, 4);  // the Xaxis toggle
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
  repeat(kEnter, 3);    // width, height, one file
  keys({kEnter});       // "*.dat" opens the chooser
  keys({kEnter});       // A.DAT
  repeat(kEnter, 7);
  forms.graph_forms();
  EXPECT_EQ(lines(), (std::vector<std::string>{"size 10 10", "amove 0 0", "begin graph",
                                               "\tsize 24 18", "\tdata A.DAT", "\txaxis   ",
                                               "\tyaxis   ", "\td1  marker dot", "end graph"}));
  EXPECT_TRUE(buffer.changed());
}

TEST_F(FormsTest, WizardCancelledAtOnceStillClosesTheBlock) {
  set_lines({"size 10 10"});
  keys({kEnter, kEsc});
  forms.graph_forms();
  EXPECT_EQ(lines(), (std::vector<std::string>{"size 10 10", "amove 0 0", "begin graph",
                                               "end graph"}));
}

TEST_F(FormsTest, WizardCyclesMarkersAndTakesTypedNames) {
  set_lines({"size 10 10"});
  keys({kEnter});
  type("10\r5\r1\rmy.dat\r0\r9\r\r\r11\ryes\r\r");
  forms.graph_forms();
  std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 19u);
  EXPECT_EQ(got[3], "\tsize 10 5");
  EXPECT_EQ(got[4], "\tdata my.dat");
  EXPECT_EQ(got[5], "\txaxis min 0  max 9  ");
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
  for (const char* name : {"d.vel", "b.vel", "a.vel", "e.vel", "c.vel", "x.dat"})
    sys.scratch.write(name, "");
  std::filesystem::create_directory(sys.scratch.file("dir.vel"));
  std::string result;
  keys({kDown, kEnter});
  EXPECT_EQ(chooser.choose_file(result, "*.vel"), 0);
  EXPECT_EQ(chooser.names(), (std::vector<std::string>{"a.vel", "b.vel", "c.vel", "d.vel", "e.vel"}));
  EXPECT_EQ(result, "e.vel");
  for (int k = 0; k < 4; ++k) EXPECT_EQ(sys.row(5).substr(20 * k, 5), chooser.names()[k]);
  EXPECT_EQ(sys.row(6).substr(0, 5), "e.vel");
  EXPECT_EQ(sys.row(3), "    Disk/Dir Specification *.vel" + std::string(25, '\xf9'));
}

TEST_F(ChooserTest, ThousandsOfFilesListSeventy) {
  std::filesystem::create_directory(sys.scratch.file("many"));
  for (int i = 0; i < 2000; ++i) sys.scratch.write("many/f" + std::to_string(i) + ".dat", "");
  std::string result;
  keys({kEsc});
  EXPECT_EQ(chooser.choose_file(result, "MANY\\*.DAT"), 1);
  EXPECT_EQ(chooser.names().size(), FileChooser::kMaxNames);
  EXPECT_TRUE(std::is_sorted(chooser.names().begin(), chooser.names().end()));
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
  EXPECT_EQ(sys.files.root(), sys.scratch.path() + "/data/");
  EXPECT_TRUE(sys.files.exists("one.vel"));
}

TEST_F(ChooserTest, EmptyDirectoryShowsTwoLinesAndABadDirectorySaysSo) {
  std::string result;
  repeat(kBackspace, 5);
  type("C:NODIR\\");
  keys({kEnter});   // lists NODIR\*.vel: nothing
  keys({kEnter});   // the pattern again
  EXPECT_EQ(chooser.choose_file(result, "*.vel"), 0);
  EXPECT_EQ(result, "C:NODIR\\*.vel");
  EXPECT_TRUE(screen_text().find("Cannot change dir: No such file or directory") !=
              std::string::npos);
  EXPECT_EQ(sys.system.delays, (std::vector<int>{3000}));
  EXPECT_EQ(sys.files.root(), sys.scratch.path() + "/");
}

TEST_F(ChooserTest, EditorLoadWithEmptyAnswerChoosesAVelFile) {
  sys.scratch.write("other.vel", "box 1 1\ncircle 2\n");
  set_lines({"size 1 1"});
  keys({kF3, kEnter, kEnter});   // empty answer: the chooser for *.vel; other.vel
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
      {"x2labels on", "xlabels", "off"}, {"title color", "xtitle", "color"},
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
  help_file("3 xaxis\nAxes.\n4 hei\nwrong one\n3 xlabels\nLabels.\n4 hei\n\tLabel height.\n"
            "Example: xlabels hei 0.3\n4 font\nfont text\n");
  keys({kEnter});
  help.graph_help("ylabels hei");
  EXPECT_EQ(sys.row(1), "Graph help on topic {xlabels},  sub topic {hei}");
  EXPECT_EQ(sys.row(3), "        Label height.");
  EXPECT_EQ(sys.row(4), "Example: xlabels hei 0.3");
  EXPECT_EQ(sys.row(6), "Press any key to continue");
}

TEST_F(HelpTest, MissingTopicAndMissingFile) {
  help_file("3 edt\ntext\n");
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

  std::string damaged = "3 edt\n" + std::string(5000, '\t') + "\n";
  for (int i = 0; i < 256; ++i) damaged += static_cast<char>(i);
  damaged += "\n3\n4\n" + std::string(100000, 'x');
  help_file(damaged);
  repeat(kEnter, 200);
  help.graph_help("edt");
  help.graph_help("edt nosub");
  SUCCEED();
}

TEST_F(HelpTest, F1InTheEditorAndOnAFormField) {
  help_file("3 edt\nEditor keys.\n3 dn\n4 key\nKey text.\n");
  set_lines({"begin graph", "end graph"});
  keys({special_key(scan::kF1)});
  EXPECT_FALSE(drive([&] { sys.context.editor.editor_main(); }));  // waits in the help
  EXPECT_EQ(sys.row(1), "Graph help on topic {edt},  sub topic {}");
  EXPECT_EQ(sys.row(3), "Editor keys.");

  keys({kEnter});
  repeat(kDown, 9);   // the first data-file field
  repeat(kRight, 6);  // dn's key text
  keys({kF1});
  EXPECT_FALSE(drive([&] { forms.graph_forms(); }));
  EXPECT_EQ(sys.row(1), "Graph help on topic {dn},  sub topic {key}");
  EXPECT_EQ(sys.row(3), "Key text.");
}

// Every keyword a form field carries has its help in our graph.hlp.
TEST_F(HelpTest, OurHelpFileCoversEveryFieldKeyword) {
  std::string build = std::filesystem::path(KVEL_FONT_DIR).parent_path().string() + "/";
  sys.context.startup.program_dir = build;
  std::vector<std::string> keywords = {"edt", "vel loadgraph"};
  for (const FormEntry& entry : forms.forms())
    for (const FormField& f : entry.fields)
      if (!f.keyword.empty()) keywords.push_back(f.keyword);
  for (const std::string& keyword : keywords) {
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
  auto text = [&](int n) { return script[static_cast<std::size_t>(n - 1)]; };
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
