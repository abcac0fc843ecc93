// PostScript and EPS output, written as text. Coordinates are page centimetres under a
// scale of 72/2.54, so the numbers stay short; path elements become moveto, lineto, curveto
// and closepath one for one, under one-letter names defined in the prolog. Pen and colour
// settings are written only when they change. A glyph's outline is written once per font and
// character as a procedure in glyph units and then shown by name, so a page of text stays
// small. EPS output gets a %%BoundingBox (and %%HiResBoundingBox) in points from what was
// painted, written into the header when the drawing is complete.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device/page_output.h"
#include "device/vector_device.h"
#include "platform/output_file.h"

namespace kvel {

class PsCanvas : public Canvas {
 public:
  // Text is gathered up to this many bytes before it is written out.
  static constexpr std::size_t kWriteBuffer = 1 << 16;
  // Width of the header fields that are filled in at the end.
  static constexpr std::size_t kBoxFieldWidth = 60;

  PsCanvas(platform::FileSystem& files, std::string path, bool encapsulated,
           const OutputOptions& options = {});

  bool begin(const OutputPage& page) override;
  bool finish(const PageBox& painted) override;
  void abandon() override;
  std::string error() const override;

  void fill(const PathBuilder& path, FillRule rule, const Rgb& colour) override;
  void stroke(const PathBuilder& path, const Pen& pen, const Rgb& colour) override;
  void clip(const PathBuilder& path, FillRule rule) override;
  void save_clip() override;
  void restore_clip() override;
  bool shows_glyphs() const override { return m_options.glyphs != nullptr; }
  void show_glyph(const GlyphUse& use, const Rgb& colour) override;
  void show_characters(const GlyphUse& use) override;
  void comment(std::string_view text) override;
  void postscript_line(std::string_view text, const Matrix& matrix) override;
  EpsOutcome embed_eps(std::string_view text, const EpsPlacement& placement) override;

 private:
  void put(std::string_view text);
  void put_number(double value);
  void put_matrix(const Matrix& m);
  void write_out();
  void write_path(const PathBuilder& path);
  // The procedure name of a glyph run, defining it first when it is new; none when the run
  // cannot be written as a procedure (a frame without inverse).
  std::optional<std::string> glyph_procedure(const PathBuilder& path, const GlyphSpan& span);
  void set_colour(const Rgb& colour);
  // The Type 3 font of KVEL font `font`, defined on first use with every code's glyph name;
  // its glyph procedures are added as glyphs are first shown.
  void define_font(int font);
  void define_glyph(const GlyphUse& use);
  // Shows the glyphs gathered so far; before anything else is written.
  void flush_glyphs();
  // Back to the page's own matrix after included PostScript.
  void leave_postscript();
  // Ends an included line that arrived without its newline.
  void end_postscript_piece();
  // The settings written last are no longer known (after a grestore or included text).
  void forget_settings();

  platform::OutputFile m_file;
  std::string m_path;
  OutputOptions m_options;
  bool m_encapsulated;
  OutputPage m_page;
  std::string m_out;
  std::size_t m_box_at = 0;  // offset of the bounding box fields in the header
  std::optional<Rgb> m_colour;
  std::optional<Pen> m_pen;
  bool m_in_postscript = false;
  bool m_piece_open = false;  // the last included text did not end its line
  std::optional<Matrix> m_postscript_matrix;
  std::map<std::string, std::string> m_glyph_names;  // procedure body -> name
  std::map<std::string, int> m_glyph_variants;       // base name -> bodies defined
  struct Type3Font {
    std::array<std::string, 256> names;  // glyph name of each code
    std::array<bool, 256> defined{};
  };
  std::map<int, Type3Font> m_fonts;
  // Glyphs of one font, frame and colour waiting to be shown together.
  struct GlyphRun {
    int font = 0;
    std::array<double, 4> frame{};
    Rgb colour;
    std::vector<int> codes;
    std::vector<Point> origins;
  } m_run;
};

}  // namespace kvel
