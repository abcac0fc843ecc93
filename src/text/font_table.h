// The font table: fonts 1 to 99 by number, each with its name, its metric file and its vector
// file, read from `font.dat` in the font directory on first use. A font's metrics (.FMT: the
// inter-word space, the width and box of every character, ligatures and kerns) are loaded the
// first time the font is measured and given back when memory runs short; the glyphs of the
// vector files are drawn by MyFont (text/myfont.h), which asks here for the file names.
//
// The typesetter reads a font's space, stretch, shrink and widths from `font_entry` after
// `ensure_font_metrics`; the markers and the typesetter use `char_bbox`, `find_ligature`,
// `find_kern` and `cvtfont`. Values are in units of the text height.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "graphics/graphics_ports.h"
#include "platform/files.h"
#include "platform/system.h"
#include "text/font_metrics.h"

namespace kvel {

class AbortControl;
class Console;
class InstallPaths;
class Memory;
class Messages;
class MyFont;

// What the font table works with.
struct FontServices {
  Memory& memory;
  Messages& messages;
  Console& console;
  AbortControl& abort;
  InstallPaths& paths;
  platform::FileSystem& files;
  platform::System& system;
};

// One slot of the table. The pointers own their blocks (from the allocator); null marks a
// part that is not given or not loaded.
struct FontEntry {
  char* name = nullptr;             // upper case, at most kNameLength characters
  char* metric_file = nullptr;      // name of the .FMT file
  char* vector_file = nullptr;      // name of the .FVE file
  CharMetric* metrics = nullptr;    // 256 records once loaded
  LigKernEntry* ligkern = nullptr;  // 256 entries once loaded
  FontMetricHeader header;          // as read with the metrics
};

// Evaluates a font expression ("cvtfont(...)"), for font names given as expressions; main/
// connects the expression evaluator.
class FontExpressions {
 public:
  virtual ~FontExpressions() = default;
  // The packed value of `text`, 1 when it does not compile.
  virtual std::int32_t evaluate_font(std::string_view text) = 0;
};

class FontTable : public FontPort {
 public:
  static constexpr int kSlots = 100;  // font numbers 0 to 99; 0 is never filled
  static constexpr int kMaxFont = kSlots - 1;
  static constexpr int kNameLength = 30;        // characters of a name that are kept
  static constexpr int kLineBuffer = 200;       // font.dat is read in pieces of this size
  static constexpr int kConvertLength = 90;     // characters of a name cvtfont looks at
  static constexpr int kNamesPerLine = 4;       // in the list of valid names
  static constexpr std::int64_t kLoadReserve = 60000;      // free bytes wanted before a load
  static constexpr std::int64_t kNoReleaseNeeded = 75000;  // free bytes that need no release
  static constexpr std::string_view kFontList = "font.dat";
  static constexpr std::string_view kSimpleMetricFile = "PSTR.FMT";
  static constexpr std::string_view kSimpleVectorFile = "PLSR.FVE";
  static constexpr std::string_view kPlotterMetricFile = "PLSR.FMT";
  static constexpr std::string_view kPlotterVectorFile = "PLSR.FVE";
  static constexpr int kPlotterTextFonts = 8;  // fonts 1-8 become the plotter font
  static constexpr int kFirstPlotterFont = 82;
  static constexpr int kLastPlotterFont = 85;

  // Connects the allocator's memory-pressure call and the evaluator's CVTFONT here.
  FontTable(const FontServices& services, MyFont& myfont)
      : m_services(services), m_myfont(myfont) {}

  // Font names given as expressions are evaluated by `expressions` (until connected, every
  // such name is font 1).
  void connect(FontExpressions& expressions) { m_expressions = &expressions; }
  FontTable(const FontTable&) = delete;
  FontTable& operator=(const FontTable&) = delete;
  ~FontTable();

  // Reads font.dat; a missing file is reported and leaves the table empty (it is tried
  // again at the next use).
  void load_font_table();
  // Loads the metric file of font `font` unless its metrics are loaded.
  void ensure_font_metrics(int font) override;
  // Gives back the metrics and ligature/kern lists of font `font`.
  void free_font_metrics(int font);
  // When memory is short: the vector glyph data first, then metrics from font 99 down.
  void release_font_memory() override;

  // The box of character `code` of `font` (metrics loaded as needed); zeros without metrics.
  Box char_bbox(int font, int code) override;
  // The ligature of `c` followed by `next`: replaces `c` by it and returns it, or returns 0.
  int find_ligature(int font, int& c, int next);
  // The kern between `c` and `next`, 0 when none is listed.
  float find_kern(int font, int c, int next);
  // The name of the vector file of `font` ("" when it has none).
  std::string font_vector_file(int font);
  // Font `font` takes font 1's vector file name from now on.
  void replace_vector_file(int font);

  // The PLOTTER command: fonts 1-8 (metrics freed) and 82-85 use the plotter font's files.
  void set_plotter_fonts();
  // Start-up with little memory: fonts read from font.dat use the simple fonts' files.
  void set_simple_fonts() { simple_fonts = true; }

  // The number of the font named `name` at run time: an expression (a leading double quote
  // or a `$`) is evaluated as cvtfont(name); an unknown name is reported with the list of
  // valid ones and gives font 1.
  int cvtfont(std::string_view name) override;
  // The number of the font named exactly `name`, 0 when there is none (table read first).
  int font_number(std::string_view name);
  // The highest font number defined, and the name of font `number` ("" when it has none).
  int font_count() const { return m_count; }
  std::string_view font_name(int number) const;
  // Reports the names of the defined fonts, four to a line, and ends the line.
  void list_font_names();

  // The slot of font `font` (metrics as last loaded); null outside 1 to 99. Its metric
  // pointers stay valid until the next allocation, which may give font memory back.
  const FontEntry* font_entry(int font) const;

  bool simple_fonts = false;

 private:
  // Sets the text `*slot` to a fresh copy of `text` (or to none when it is null).
  void set_text(char*& slot, const char* text);
  void set_text(char*& slot, std::string_view text);
  // Reads the ligature and kern section of an open metric file into `ligkern`.
  void read_ligkern(std::FILE* file, LigKernEntry* ligkern);
  // The table is read if it has not been; false for a number outside 1 to 99 (reported).
  bool usable_font(int font);

  FontServices m_services;
  MyFont& m_myfont;
  FontExpressions* m_expressions = nullptr;
  std::array<FontEntry, kSlots> m_fonts{};
  int m_count = 0;
  int m_conversion_depth = 0;  // cvtfont evaluating an expression that names a font again
};

}  // namespace kvel
