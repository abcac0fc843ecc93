// What the file devices (PostScript, PDF, SVG, PNG) share: the page they write, the pen they
// draw with, the path they build, and the canvas interface each output format implements.
//
// Everything here is in page centimetres, origin at the lower left, y upwards; each canvas
// maps centimetres to its own units. Numbers that are not finite never get this far: the
// vector device drops them, and `PathBuilder` refuses them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"
#include "device/glyph_program.h"

namespace kvel {

namespace page_units {
constexpr double kPointsPerCm = 72.0 / 2.54;
constexpr double kCmPerInch = 2.54;
}  // namespace page_units

// The page of a file device, made sane: a side that is not finite or not above zero becomes
// the default, one above the largest becomes the largest, one below the smallest the
// smallest.
struct OutputPage {
  static constexpr double kDefaultSide = 10;    // cm
  static constexpr double kLargestSide = 500;   // cm: beyond it PDF readers refuse the page
  // cm: PDF's smallest page side, 3 points.
  static constexpr double kSmallestSide = 3 / page_units::kPointsPerCm;
  double width = kDefaultSide;
  double height = kDefaultSide;
  // Set when the size asked for was changed.
  bool adjusted = false;
  static OutputPage from(double width, double height);
};

// A colour as the file devices paint it: intensities 0..1, or nothing for CLEAR.
struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
// A hatching pattern, the low three bytes of a colour value of kind 2: bits 16-23 the width of
// its lines, bits 8-15 the spacing of lines falling to the right (\\\), bits 0-7 the spacing of
// lines rising to the right (///), all in hundredths of a centimetre on the page; a spacing of
// 0 is no lines of that direction, both is a cross-hatch, width 0 the thinnest hatching line.
// The lines lie on one grid from the page's origin, so hatched areas side by side join up.
// Filled, the area is white between the black lines, covering what is beneath as a fill does.
struct Hatch {
  static constexpr double kUnit = 0.01;          // cm per step of the bytes
  static constexpr double kThinnestWidth = 0.02;  // cm, for width 0
  double width = kThinnestWidth;  // cm
  double rising = 0;              // spacing of the /// lines, cm; 0 none
  double falling = 0;             // spacing of the \\\ lines, cm; 0 none
  friend bool operator==(const Hatch&, const Hatch&) = default;
};
// The hatch of a kind-2 value; none for another kind, or a pattern without lines.
std::optional<Hatch> hatch_of(std::uint32_t value);
// The hatching lines (x1, y1, x2, y2 page cm) that cover the box from (x1, y1) to (x2, y2),
// at most kMaxHatchLines of them (the spacing is widened for a larger box).
constexpr std::size_t kMaxHatchLines = 20000;
std::vector<std::array<double, 4>> hatch_lines(const Hatch& hatch, double x1, double y1,
                                               double x2, double y2);

struct Paint {
  bool visible = true;
  Rgb rgb;
  std::optional<Hatch> hatch;  // fills with a hatching pattern; strokes take `rgb`
  friend bool operator==(const Paint&, const Paint&) = default;
};
// The paint of colour value `value`: kind 1 (and a value without a kind byte) its three
// intensities, CLEAR nothing; a hatching pattern (kind 2) its hatch, a solid pattern grey for
// strokes in it; another kind (and a pattern without lines) the pattern grey.
Paint paint_of(std::uint32_t value);
constexpr double kPatternGrey = 0.75;

enum class FillRule { NonZero, EvenOdd };

// The stroking pen in page units.
struct Pen {
  static constexpr double kThinnestWidth = 0.25 / page_units::kPointsPerCm;  // 0.25 pt
  double width = kThinnestWidth;  // cm
  int cap = 0;                    // 0 butt, 1 round, 2 square
  int join = 0;                   // 0 mitre, 1 round, 2 bevel
  std::vector<double> dashes;     // cm; empty = solid
  double dash_offset = 0;         // cm into the pattern
  friend bool operator==(const Pen&, const Pen&) = default;
};
constexpr double kMiterLimit = 10;

// The dash lengths (cm) of line style `style` with unit `unit` (cm): one length per digit,
// other characters passed over; "" and "1", a style whose lengths add up to nothing and a
// unit that is not a finite positive number give a solid line (an empty list).
std::vector<double> dash_pattern(std::string_view style, double unit);

// One element of a path.
enum class PathOp : std::uint8_t { Move, Line, Curve, Close };
struct PathElement {
  PathOp op;
  std::array<double, 6> v{};  // Move/Line: x, y; Curve: x1, y1, x2, y2, x3, y3
};

// A run of elements that one glyph added, with the frame that maps glyph units (thousandths
// of the text height, from the glyph's origin) to the page: page = origin + frame·glyph.
struct GlyphSpan {
  std::size_t first = 0;  // first element
  std::size_t end = 0;    // one past the last
  int font = 0;
  int code = 0;
  double origin_x = 0, origin_y = 0;
  std::array<double, 4> frame{};  // a, b, c, d: x' = a·gx + c·gy, y' = b·gx + d·gy
};

// A path in page centimetres, with the glyph runs marked.
class PathBuilder {
 public:
  // Points farther than this from the origin (cm) are brought in to it, so a reader never
  // sees numbers it cannot take.
  static constexpr double kCoordinateLimit = 1e5;

  void move_to(double x, double y);
  void line_to(double x, double y);
  void curve_to(double x1, double y1, double x2, double y2, double x3, double y3);
  void close();
  void clear();
  // Reverses the direction of every sub-path (the order of sub-paths stays).
  void reverse();
  bool empty() const { return m_elements.empty(); }
  // Whether there is a current point (a sub-path has started).
  bool has_point() const { return m_has_point; }
  double last_x() const { return m_last_x; }
  double last_y() const { return m_last_y; }
  std::size_t size() const { return m_elements.size(); }
  const std::vector<PathElement>& elements() const { return m_elements; }
  const std::vector<GlyphSpan>& glyphs() const { return m_glyphs; }
  // The elements added from now on until end_glyph belong to one glyph.
  void begin_glyph(const GlyphSpan& span);
  void end_glyph();
  bool in_glyph() const { return m_in_glyph; }

 private:
  static double limit(double v);
  std::vector<PathElement> m_elements;
  std::vector<GlyphSpan> m_glyphs;
  bool m_in_glyph = false;
  bool m_has_point = false;
  double m_last_x = 0, m_last_y = 0;
  double m_start_x = 0, m_start_y = 0;
};

// The bounding box of what was painted, page centimetres.
struct PageBox {
  double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
  bool empty() const { return xmin > xmax; }
  void add(double x, double y, double margin);
};

struct GlyphShape;

// A glyph shown as a glyph of a font of the output: character `code` of KVEL font `font`,
// its outline `shape` (glyph units) placed by the frame at the origin, as in GlyphSpan.
struct GlyphUse {
  int font = 0;
  int code = 0;
  double origin_x = 0, origin_y = 0;
  std::array<double, 4> frame{};
  const GlyphShape* shape = nullptr;
  const GlyphMeaning* meaning = nullptr;
};

// How a format takes long connected lines. A vector format keeps its pieces long (each piece
// is one path in the file); a raster one strokes short pieces, which its rasteriser handles in
// time proportional to their length, and the points of a line that stay within `merge` cm of
// the straight piece they extend are passed over (a fraction of a pixel, so the picture is
// the same but for anti-aliased edges).
struct LineGrain {
  static constexpr std::size_t kVectorPiece = 2000;
  static constexpr std::size_t kRasterPiece = 16;
  static constexpr double kVectorMerge = 0.00025;  // 2.5 um: a quarter of a 2400 dpi printer's dot
  std::size_t piece = kVectorPiece;  // points stroked at once
  double merge = kVectorMerge;       // cm; 0 keeps every point
};

// An output format. The vector device calls these with sane values only: finite numbers, a
// path that is not empty, paints that are visible.
class Canvas {
 public:
  virtual ~Canvas() = default;
  // The page starts; false with `error()` set when the output cannot be started.
  virtual bool begin(const OutputPage& page) = 0;
  // The drawing is complete: everything is written; false with `error()` set on a failure.
  virtual bool finish(const PageBox& painted) = 0;
  // The output is given up (the program is dying): nothing is left behind.
  virtual void abandon() = 0;
  virtual std::string error() const = 0;
  // What the canvas changed of the page when it began (a message line), or "".
  virtual std::string notice() const { return ""; }

  virtual void fill(const PathBuilder& path, FillRule rule, const Rgb& colour) = 0;
  // The path filled with a hatching pattern: clipped to the path, white, then the hatching
  // lines over the path's box (page cm) stroked black, the clip given back.
  virtual void fill_hatched(const PathBuilder& path, FillRule rule, const Hatch& hatch,
                            const PageBox& box);
  virtual void stroke(const PathBuilder& path, const Pen& pen, const Rgb& colour) = 0;
  // The clip becomes its intersection with the path.
  virtual void clip(const PathBuilder& path, FillRule rule) = 0;
  // Saves and restores the clip (begin clip ... end clip, and glyphs' saved states).
  virtual void save_clip() = 0;
  virtual void restore_clip() = 0;
  // Whether the format shows glyphs as glyphs of its own fonts (show_glyph); otherwise each
  // glyph comes as a filled path.
  virtual bool shows_glyphs() const { return false; }
  // Shows a glyph that only fills its outline, in `colour`; the frame is invertible.
  virtual void show_glyph(const GlyphUse& use, const Rgb& colour) {}
  // The characters of a glyph that is drawn as its outline (a stroked one): text that paints
  // nothing, where the format can take it, so that the text can be searched.
  virtual void show_characters(const GlyphUse& use) {}
  // A comment line, where the format has them.
  virtual void comment(std::string_view text) {}
  // A line of PostScript; formats that cannot take PostScript ignore it. `matrix` is the
  // page matrix the line's coordinates are in.
  virtual void postscript_line(std::string_view text, const Matrix& matrix) {}
  // An EPS file's PostScript text placed on the page, clipped to its bounding box; not placed
  // (with the reason) when the format could not draw it, not placed without a reason when it
  // draws no pictures at all.
  virtual EpsOutcome embed_eps(std::string_view text, const EpsPlacement& placement) {
    return {};
  }
  // How connected lines are best handed to this format (asked after begin).
  virtual LineGrain line_grain() const { return LineGrain{}; }
};

// `seconds` since 1970-01-01 00:00 UTC as "YYYY-MM-DDThh:mm:ssZ" (the years 0 to 9999).
std::string iso_date(long long seconds);

// The path elements of the arc of radius 1 about the origin from angle a1 to a2 (radians;
// counter-clockwise when a2 > a1, clockwise when a2 < a1), as cubic Bezier pieces of at most
// a quarter turn, mapped to the page by `map`. The first point is a move when `start_new` is
// set and a line from the current point otherwise.
void append_arc(PathBuilder& path, const Matrix& map, double a1, double a2, bool start_new);

}  // namespace kvel
