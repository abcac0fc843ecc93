// The font directory the build writes (tools/fontbuild): font.dat names the fonts scripts and
// markers use, every metric and vector file reads back field by field in its format, and the
// loader measures and draws from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "device/recording_device.h"
#include "graphics/markers.h"
#include "test_system.h"
#include "base/font_bytes.h"
#include "text/glyph_names.h"
#include "text/myfont.h"
#include "text/vector_glyphs.h"

#ifndef KVEL_FONT_DIR
#error "KVEL_FONT_DIR names the build's font directory"
#endif

namespace kvel::testing {
namespace {

const std::string kFontDir = KVEL_FONT_DIR;

struct ListedFont {
  std::string name;
  std::string metric_file;
  std::string vector_file;
};

// font.dat as a reader that knows the format would read it: comments cut at '!', columns
// split on blanks, tabs and commas.
std::map<int, ListedFont> read_font_dat() {
  std::map<int, ListedFont> fonts;
  std::ifstream in(kFontDir + "/font.dat");
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('!'));
    for (char& c : line)
      if (c == ',' || c == '\t') c = ' ';
    std::stringstream words(line);
    ListedFont f;
    int number = 0;
    if (words >> f.name >> number >> f.metric_file >> f.vector_file) fonts[number] = f;
  }
  return fonts;
}

std::vector<std::uint8_t> read_bytes(const std::string& name) {
  std::ifstream in(kFontDir + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fonts that cover printable ASCII: the text faces, the PostScript families and the
// plotter fonts but the Greek one (whose Latin letters give the 24 Greek ones).
bool is_text_font(int number) {
  return number <= 8 || (number >= 21 && number <= 32) || (number >= 82 && number <= 87);
}

// The build's font directory, read directly and through the loader.
struct FontFilesTest : ::testing::Test {
  RecordingDevice rec;
  TestSystem sys;
  FontTable& fonts = sys.context.fonts;

  void SetUp() override {
    sys.context.startup.program_dir = std::filesystem::path(kFontDir).parent_path().string() + "/";
    sys.context.device = &rec;
  }
};

TEST_F(FontFilesTest, FontDatNamesTheFontsScriptsAndMarkersUse) {
  std::map<int, ListedFont> listed = read_font_dat();
  ASSERT_TRUE(listed.count(1));
  EXPECT_EQ(listed[1].name, "RM");
  EXPECT_EQ(listed[1].metric_file, "texcmr.fmt");
  EXPECT_EQ(listed[1].vector_file, "texcmr.fve");
  for (int n = 1; n <= 7; ++n) EXPECT_TRUE(listed.count(n)) << n;
  for (int n = 82; n <= 85; ++n) EXPECT_TRUE(listed.count(n)) << n;
  std::map<std::string, int> numbers;
  for (const auto& [n, f] : listed) numbers[f.name] = n;
  for (const char* name : {"RM", "TEXSY", "TEXMI", "VELMARK", "PSZD", "PLSR"})
    EXPECT_TRUE(numbers.count(name)) << name;
  EXPECT_EQ(listed[numbers["PLSR"]].metric_file, "PLSR.FMT");
  EXPECT_EQ(listed[numbers["PLSR"]].vector_file, "PLSR.FVE");
  EXPECT_TRUE(std::filesystem::exists(kFontDir + "/PSTR.FMT"));
  for (const auto& [n, f] : listed) {
    EXPECT_TRUE(std::filesystem::exists(kFontDir + "/" + f.metric_file)) << f.metric_file;
    EXPECT_TRUE(std::filesystem::exists(kFontDir + "/" + f.vector_file)) << f.vector_file;
  }
}

TEST_F(FontFilesTest, EveryMetricFileReadsBackInItsFormat) {
  for (const auto& [number, font] : read_font_dat()) {
    SCOPED_TRACE(font.metric_file);
    std::vector<std::uint8_t> bytes = read_bytes(font.metric_file);
    ASSERT_GE(bytes.size(), 64u + 6144u + 1u);
    float space = font_bytes::load_f32(bytes, 2);
    float stretch = font_bytes::load_f32(bytes, 6);
    float shrink = font_bytes::load_f32(bytes, 10);
    EXPECT_GE(space, 0);
    EXPECT_LT(space, 1);
    EXPECT_GE(stretch, 0);
    EXPECT_GE(shrink, 0);
    auto width = [&](int c) { return font_bytes::load_f32(bytes, 64 + 24 * static_cast<std::size_t>(c)); };
    if (is_text_font(number)) {
      EXPECT_GT(space, 0);
      EXPECT_GT(width(' '), 0);
      for (int c = 33; c <= 126; ++c) EXPECT_GT(width(c), 0) << c;
    }
    // The ligature and kern blocks run to the final 0, which is the file's last byte.
    std::size_t at = 64 + 6144;
    while (at < bytes.size() && bytes[at] != 0) {
      ASSERT_LT(at + 1, bytes.size());
      std::size_t ligatures = bytes[at + 1];
      at += 2;
      ASSERT_LE(at + 2 * ligatures, bytes.size());
      for (std::size_t i = 0; i < 2 * ligatures; ++i) EXPECT_NE(bytes[at + i], 0);
      at += 2 * ligatures;
      ASSERT_LT(at, bytes.size());
      std::size_t kerns = bytes[at++];
      ASSERT_LE(at + 9 * kerns, bytes.size());
      for (std::size_t i = 0; i < kerns; ++i) EXPECT_NE(bytes[at + i], 0);
      at += 9 * kerns;
    }
    EXPECT_EQ(at + 1, bytes.size());
  }
}

TEST_F(FontFilesTest, EveryVectorFileReadsBackInItsFormat) {
  for (const auto& [number, font] : read_font_dat()) {
    SCOPED_TRACE(font.vector_file);
    std::vector<std::uint8_t> bytes = read_bytes(font.vector_file);
    ASSERT_GE(bytes.size(), 512u);
    const unsigned length = font_bytes::load_u16(bytes, 0);
    EXPECT_LT(length, static_cast<unsigned>(vector_file::kMaxGlyphData));
    ASSERT_EQ(bytes.size(), 512u + length);
    std::span<const std::uint8_t> data(bytes.data() + 512, length);
    for (int c = 1; c < 256; ++c) {
      const unsigned offset = font_bytes::load_u16(bytes, 2 * static_cast<std::size_t>(c));
      ASSERT_LE(offset, length) << c;
      if (offset == length) {
        if (is_text_font(number) && c >= 33 && c <= 126) ADD_FAILURE() << "no glyph for " << c;
        continue;
      }
      // Each program is whole ops with their operands up to an op 0 inside the data.
      GlyphReader reader(data.subspan(offset));
      GlyphInstruction instruction;
      bool ended = false;
      while (!ended) {
        const GlyphStep step = reader.next(instruction);
        if (step == GlyphStep::Finished) break;
        ASSERT_EQ(step, GlyphStep::Instruction) << "op " << instruction.code << " in glyph " << c;
        ended = instruction.op == GlyphOp::End;
      }
      EXPECT_TRUE(ended) << "glyph " << c << " has no end";
    }
  }
}

TEST_F(FontFilesTest, NamesAndMetricsReadThroughTheLoader) {
  EXPECT_EQ(fonts.cvtfont("rm"), 1);
  const int velmark = fonts.font_number("VELMARK");
  ASSERT_GT(velmark, 0);
  Box circle = fonts.char_bbox(velmark, 4);
  EXPECT_NEAR(circle.xmin, 0, 1e-6);
  EXPECT_NEAR(circle.xmax, 1, 1e-6);
  EXPECT_NEAR(circle.ymax, 1, 1e-6);
  Box triangle = fonts.char_bbox(velmark, 5);
  EXPECT_NEAR(triangle.ymax, 0.866, 1e-3);
  Box diamond = fonts.char_bbox(velmark, 7);
  EXPECT_NEAR((diamond.xmin + diamond.xmax) / 2, 0.5, 1e-6);
  EXPECT_NEAR((diamond.ymin + diamond.ymax) / 2, 0.7, 1e-6);
  // TEXMI 43 is the plus of the roman font (the PLUS marker), not TeX's harpoon.
  const int texmi = fonts.font_number("TEXMI");
  ASSERT_GT(texmi, 0);
  fonts.ensure_font_metrics(texmi);
  fonts.ensure_font_metrics(1);
  EXPECT_FLOAT_EQ(fonts.font_entry(texmi)->metrics['+'].width, fonts.font_entry(1)->metrics['+'].width);
  EXPECT_NEAR(fonts.font_entry(1)->header.space, 0.3333, 1e-4);
  EXPECT_TRUE(sys.messages().empty());
}

TEST_F(FontFilesTest, LigaturesAndKernsOfTheRomanFont) {
  int c = 'f';
  EXPECT_EQ(fonts.find_ligature(1, c, 'i'), 12);  // fi
  c = '-';
  EXPECT_EQ(fonts.find_ligature(1, c, '-'), 150);  // the en dash
  EXPECT_EQ(fonts.find_ligature(1, c, '-'), 151);  // and the em dash
  EXPECT_LT(fonts.find_kern(1, 'A', 'V'), 0);
  EXPECT_EQ(fonts.find_kern(1, 'x', 'x'), 0);
}

// The URW faces get the standard f-ligatures their AFM files do not list; Courier, being
// monospaced, does not.
TEST_F(FontFilesTest, TheProportionalUrwFacesHaveTheFLigatures) {
  int fi = 'f';
  ASSERT_NE(fonts.find_ligature(1, fi, 'i'), 0);
  int fl = 'f';
  ASSERT_NE(fonts.find_ligature(1, fl, 'l'), 0);
  for (const char* name : {"PSTR", "PSTI", "PSTB", "PSTBI", "PSH", "PSHO", "PSHB", "PSHBO"}) {
    SCOPED_TRACE(name);
    const int font = fonts.font_number(name);
    ASSERT_GT(font, 0);
    int c = 'f';
    EXPECT_EQ(fonts.find_ligature(font, c, 'i'), fi);
    c = 'f';
    EXPECT_EQ(fonts.find_ligature(font, c, 'l'), fl);
  }
  int c = 'f';
  EXPECT_EQ(fonts.find_ligature(fonts.font_number("PSC"), c, 'i'), 0);
  EXPECT_TRUE(sys.messages().empty());
}

// Every text face keeps printable ASCII and every Latin-1 letter (192-255 but the signs 215
// and 247), so no letter sets with a width of 0.
TEST_F(FontFilesTest, TextFacesKeepEveryLetter) {
  for (const char* name : {"RM", "RMI", "RMB", "TT", "SS", "SSB", "SSI", "RMBI", "RMSC", "PSTR",
                           "PSTI", "PSTB", "PSTBI", "PSH", "PSHO", "PSHB", "PSHBO", "PSC",
                           "PSCO", "PSCB", "PSCBO"}) {
    SCOPED_TRACE(name);
    const int font = fonts.font_number(name);
    ASSERT_GT(font, 0);
    fonts.ensure_font_metrics(font);
    const CharMetric* metrics = fonts.font_entry(font)->metrics;
    ASSERT_NE(metrics, nullptr);
    for (int c = 33; c < 256; ++c) {
      if ((c > 126 && c < 192) || c == 215 || c == 247) continue;
      EXPECT_GT(metrics[c].width, 0) << "code " << c;
    }
  }
  EXPECT_TRUE(sys.messages().empty());
}

TEST_F(FontFilesTest, EveryStandardMarkerHasItsGlyph) {
  for (const StandardMarker& marker : kStandardMarkers) {
    const int font = fonts.font_number(marker.font_name);
    ASSERT_GT(font, 0) << marker.name;
    std::span<const std::uint8_t> program = sys.context.myfont.get_glyph(font, marker.character);
    ASSERT_FALSE(program.empty()) << marker.name;
    EXPECT_EQ(program[0], static_cast<int>(GlyphOp::Move)) << marker.name;
  }
  EXPECT_TRUE(sys.messages().empty());
}

TEST_F(FontFilesTest, GlyphsDrawThroughTheGraphicsCore) {
  GraphicsState& g = sys.context.graphics;
  rec.draws_characters = false;
  g.move_to(1, 1);
  rec.clear();
  g.draw_char(1, 'A', 1);
  std::string roman = rec.text();
  EXPECT_NE(roman.find("fill_path"), std::string::npos);
  EXPECT_NE(roman.find("curve"), std::string::npos);
  rec.clear();
  g.draw_char(fonts.font_number("VELMARK"), 8, 1);  // white inside, outlined
  std::string marker = rec.text();
  EXPECT_NE(marker.find("set_fill 33554431\nfill_path"), std::string::npos);
  EXPECT_NE(marker.find("stroke_path"), std::string::npos);
  rec.clear();
  g.draw_char(fonts.font_number("PLSR"), 'A', 1);
  EXPECT_NE(rec.text().find("stroke_path"), std::string::npos);
  EXPECT_TRUE(sys.messages().empty());
}

}  // namespace
}  // namespace kvel::testing

namespace kvel::testing {
namespace {

// Each font's glyph names file reads back whole, and the loader gives each glyph the name and
// characters the file devices write: letters as themselves, ligatures as their letters, TeX's
// Greek and math signs as their Unicode characters, the plotter fonts' ASCII.
TEST_F(FontFilesTest, GlyphNamesGiveEachGlyphItsCharacters) {
  for (const auto& [number, font] : read_font_dat()) {
    SCOPED_TRACE(font.vector_file);
    std::ifstream in(kFontDir + "/" + glyph_names_file(font.vector_file));
    ASSERT_TRUE(in) << "no glyph names file";
    std::string line;
    int lines = 0, read = 0;
    GlyphNameEntry entry;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '!') continue;
      ++lines;
      if (read_glyph_name_line(line, entry)) ++read;
    }
    EXPECT_GT(lines, 0);
    EXPECT_EQ(read, lines);
    if (is_text_font(number))
      for (int c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(sys.context.myfont.glyph_meaning(number, c).text, std::string(1, char(c)));
  }
  struct Case {
    const char* font;
    int code;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"RM", 12, "fi", "fi"},          {"RM", 14, "ffi", "ffi"},   {"RM", 233, "eacute", "é"},
      {"RM", 10, "Omega", "Ω"},        {"TEXMI", 11, "alpha", "α"}, {"TEXSY", 20, "lessequal", "≤"},
      {"TEXSY", 33, "arrowright", "→"}, {"TEXEX", 80, "summationtext", "∑"},
      {"PSSYM", 'a', "alpha", "α"},    {"PLSR", 'g', "g", "g"},     {"VELMARK", 4, "marker4", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.code));
    const int font = fonts.font_number(c.font);
    ASSERT_GT(font, 0);
    GlyphMeaning meaning = sys.context.myfont.glyph_meaning(font, c.code);
    EXPECT_EQ(meaning.name, c.name);
    EXPECT_EQ(meaning.text, c.text);
    EXPECT_GT(meaning.advance, 0);
  }
}

// The reader takes sound lines only: what a damaged or hostile file holds never reaches a
// PostScript name or a character.
TEST(GlyphNamesFile, OnlySoundLinesAreRead) {
  struct Case {
    const char* line;
    bool read;
    int code;
    const char* name;
    std::vector<std::uint32_t> characters;
  };
  const Case cases[] = {
      {"12 fi 66 69", true, 12, "fi", {0x66, 0x69}},
      {"  65\tA 41  ", true, 65, "A", {0x41}},
      {"4 marker4", true, 4, "marker4", {}},
      {"7 x 1 2 3 4 5 6", true, 7, "x", {1, 2, 3, 4}},  // the characters beyond four are left
      {"! a comment", false, 0, "", {}},
      {"", false, 0, "", {}},
      {"0 A 41", false, 0, "", {}},
      {"256 A 41", false, 0, "", {}},
      {"65x A 41", false, 0, "", {}},
      {"65 A} 41", false, 0, "", {}},
      {"65 (A) 41", false, 0, "", {}},
      {"65 A/B 41", false, 0, "", {}},
      {"65 A 110000", false, 0, "", {}},
      {"65 A D800", false, 0, "", {}},
      {"65 A 0", false, 0, "", {}},
      {"65 A zz", false, 0, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    GlyphNameEntry entry;
    ASSERT_EQ(read_glyph_name_line(c.line, entry), c.read);
    if (!c.read) continue;
    EXPECT_EQ(entry.code, c.code);
    EXPECT_EQ(entry.name, c.name);
    EXPECT_EQ(entry.characters, c.characters);
    GlyphNameEntry again;
    ASSERT_TRUE(read_glyph_name_line(glyph_name_line(entry), again));
    EXPECT_EQ(again.characters, entry.characters);
  }
  GlyphNameEntry long_name;
  EXPECT_FALSE(read_glyph_name_line("65 " + std::string(glyph_names::kMaxNameLength + 1, 'a'), long_name));
}

}  // namespace
}  // namespace kvel::testing
