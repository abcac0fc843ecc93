// The marker table: the symbols the MARKER command and graphs draw at a point. A marker is a
// character of a font, scaled and centred on the point (font markers, numbered from 1 in order
// of definition, the 41 standard ones first), or a user subroutine that draws it (subroutine
// markers, numbered -1, -2, ...). Names become numbers when a line is compiled.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "graphics/graphics_state.h"

namespace kvel {

class Memory;
class Messages;

// What subroutine markers need of the script's subroutines (lang/subroutines), which main/
// connects.
class MarkerSubroutines {
 public:
  virtual ~MarkerSubroutines() = default;
  // The number of the subroutine `name`, 0 when there is none.
  virtual int find_subroutine(std::string_view name) = 0;
  // Calls subroutine `number` with the arguments (size, value); its result is dropped.
  virtual void call_subroutine(int number, double size, double value) = 0;
};

// Whether a font marker's offsets are used as given or the character is centred on the point
// the first time it is drawn.
enum class Centring { AsGiven, Automatic };

// One of the standard markers every compile starts with.
struct StandardMarker {
  std::string_view name;
  std::string_view font_name;
  int character;
  double dx;  // 0: centred automatically
  double dy;
  double scale;
};

constexpr int kStandardMarkerCount = 41;
inline constexpr std::array<StandardMarker, kStandardMarkerCount> kStandardMarkers = {{
    {"DOT", "RM", 46, -0.125, -0.0435, 3.0},
    {"CROSS", "TEXSY", 2, -0.375, -0.24, 1.0},
    {"FCIRCLE", "VELMARK", 4, -0.5, -0.5, 0.7},
    {"FSQUARE", "VELMARK", 6, -0.5, -0.5, 0.7},
    {"FTRIANGLE", "VELMARK", 5, -0.5, -0.433, 0.7},
    {"FDIAMOND", "VELMARK", 7, -0.5, -0.7, 0.7},
    {"CIRCLE", "VELMARK", 12, -0.5, -0.5, 0.7},
    {"SQUARE", "VELMARK", 2, -0.5, -0.5, 0.7},
    {"TRIANGLE", "VELMARK", 1, -0.5, -0.433, 0.7},
    {"DIAMOND", "VELMARK", 3, -0.5, -0.7, 0.7},
    {"PLUS", "TEXMI", 43, -0.375, -0.24, 1.0},
    {"CLUB", "TEXSY", 124, -0.38, -0.3, 1.0},
    {"HEART", "TEXSY", 126, -0.38, -0.34, 1.0},
    {"DIAMONDZ", "TEXSY", 125, -0.38, -0.26, 1.0},
    {"SPADE", "TEXSY", 127, -0.375, -0.24, 1.0},
    {"STAR", "TEXMI", 63, -0.25, -0.21, 1.0},
    {"SNAKE", "TEXSY", 120, -0.21, -0.22, 1.0},
    {"DAG", "TEXSY", 121, -0.21, -0.22, 1.0},
    {"DDAG", "TEXSY", 122, -0.21, -0.22, 1.0},
    {"ASTERIX", "TEXSY", 3, -0.25, -0.24, 1.0},
    {"ASTERISK", "TEXSY", 3, -0.25, -0.24, 1.0},
    {"OPLUS", "TEXSY", 8, -0.4, -0.24, 1.0},
    {"OMINUS", "TEXSY", 9, -0.4, -0.24, 1.0},
    {"OTIMES", "TEXSY", 10, -0.4, -0.24, 1.0},
    {"ODOT", "TEXSY", 12, -0.4, -0.24, 1.0},
    {"TRIANGLEZ", "TEXSY", 52, -0.44, -0.26, 1.0},
    {"DIAMONDZ", "TEXSY", 125, -0.38, -0.26, 1.0},
    {"WCIRCLE", "VELMARK", 8, -0.5, -0.5, 0.7},
    {"WTRIANGLE", "VELMARK", 9, -0.5, -0.433, 0.7},
    {"WSQUARE", "VELMARK", 10, -0.5, -0.5, 0.7},
    {"WDIAMOND", "VELMARK", 11, -0.5, -0.7, 0.7},
    {"PLANE", "PSZD", 40, 0, 0, 1.0},
    {"HANDPEN", "PSZD", 45, 0, 0, 1.0},
    {"SCIRCLE", "PSZD", 109, 0, 0, 1.0},
    {"SSQUARE", "PSZD", 111, 0, 0, 1.0},
    {"PHONE", "PSZD", 37, 0, 0, 1.0},
    {"LETTER", "PSZD", 41, 0, 0, 1.0},
    {"STAR2", "PSZD", 69, 0, 0, 1.0},
    {"STAR3", "PSZD", 79, 0, 0, 1.0},
    {"STAR4", "PSZD", 98, 0, 0, 1.0},
    {"FLOWER", "PSZD", 96, 0, 0, 1.0},
}};

class Markers {
 public:
  static constexpr int kFontMarkerSlots = 61;
  static constexpr int kSubMarkerSlots = 30;
  // The font field of a font marker before its font name has been resolved.
  static constexpr int kFontUnresolved = 0;
  static constexpr int kFontUnresolvedCentred = -1;
  // The subroutine number of a subroutine marker before its first use.
  static constexpr int kSubroutineUnresolved = -1;

  // A font character marker. Texts are owned by the table.
  struct FontMarker {
    char* name = nullptr;       // upper case
    char* font_name = nullptr;  // the font that holds the character
    int font = kFontUnresolved;  // or kFontUnresolvedCentred, or the resolved font number
    int character = 0;
    double dx = 0;  // offset of the character's origin, in units of the marker size
    double dy = 0;
    double scale = 1;  // the character's height relative to the marker size
  };
  // A marker drawn by a user subroutine.
  struct SubMarker {
    char* name = nullptr;
    char* subroutine_name = nullptr;
    int subroutine = kSubroutineUnresolved;
  };

  Markers(Memory& memory, Messages& messages, GraphicsState& graphics)
      : m_memory(memory), m_messages(messages), m_graphics(graphics) {}

  // Font markers take their font numbers and boxes from `fonts`, subroutine markers call
  // `subroutines`; connected once by main/, before any marker is drawn.
  void connect(FontPort& fonts, MarkerSubroutines& subroutines) {
    m_fonts = &fonts;
    m_subroutines = &subroutines;
  }
  Markers(const Markers&) = delete;
  Markers& operator=(const Markers&) = delete;
  ~Markers();

  // Starts a compile with the standard markers alone: defines them on the first call, and on
  // every call forgets the markers the previous script defined.
  void reset_markers();
  // Appends a font marker; "Too many markers defined " (and false) when the table is full.
  bool define_marker(std::string_view name, std::string_view font_name, int character,
                     double dx, double dy, double scale, Centring centring);
  // Adds a subroutine marker or replaces the one of the same name; unresolved until used.
  // "Too many markers defined " (and false) when the table is full.
  bool define_sub_marker(std::string_view name, std::string_view subroutine_name);
  // The marker number of `name`: subroutine markers first (-1, -2, ...), then font markers from
  // the most recent back to the first; 0 with "Invalid marker name {%s} " when absent.
  std::int32_t marker_number(std::string_view name);

  // Draws marker `number` at the current point, `size` cm high, as a data value of 1.
  void draw_marker(int number, double size);
  // Draws marker `number` at the current point, `size` cm high, and leaves the current point
  // where it was. A font marker's character is `scale` x size high, offset from the point by
  // (dx, dy) x that height; a subroutine marker's subroutine is called with (size, value).
  void draw_marker_value(int number, double size, double value);

  int font_marker_count() const { return m_font_count; }
  int sub_marker_count() const { return m_sub_count; }
  // Font marker `number` (1..font_marker_count()), or none.
  FontMarker* font_marker(int number);
  // Subroutine marker of marker number `number` (-1..-sub_marker_count()), or none.
  SubMarker* sub_marker(int number);

 private:
  void draw_font_marker(int number, double size);
  void draw_sub_marker(int number, double size, double value);
  void free_font_marker(FontMarker& marker);
  void free_sub_marker(SubMarker& marker);

  Memory& m_memory;
  Messages& m_messages;
  GraphicsState& m_graphics;
  FontPort* m_fonts = nullptr;
  MarkerSubroutines* m_subroutines = nullptr;
  std::array<FontMarker, kFontMarkerSlots> m_font{};  // entry i is marker number i + 1
  int m_font_count = 0;
  int m_standard_count = 0;  // 0 until the first reset has defined the standard markers
  std::array<SubMarker, kSubMarkerSlots> m_sub{};     // entry i is marker number -(i + 1)
  int m_sub_count = 0;
};

}  // namespace kvel
