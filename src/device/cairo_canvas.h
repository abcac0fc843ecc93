// PDF, SVG and PNG output through Debian's cairo. The page is mapped with y downwards as
// cairo has it: centimetres scaled to points (PDF), to centimetres (SVG, whose viewBox is in
// the page's centimetres) or to pixels at the chosen resolution (PNG, anti-aliased, on an
// opaque white page). Cairo writes through a stream into an OutputFile, so a file is
// complete or absent.
//
// An included EPS picture is turned into PDF by ghostscript (platform/eps_converter) and its
// page drawn by poppler's cairo renderer, so it stays vectors in PDF and SVG. Each picture is
// converted once per drawing, however often it is placed.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/page_output.h"
#include "device/vector_device.h"
#include "platform/output_file.h"
#include "platform/page_memory.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;
#include <cairo.h>

namespace kvel {

class CairoCanvas : public Canvas {
 public:
  CairoCanvas(platform::FileSystem& files, std::string path, OutputFormat format,
              const OutputOptions& options);
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  bool begin(const OutputPage& page) override;
  bool finish(const PageBox& painted) override;
  void abandon() override;
  std::string error() const override;
  std::string notice() const override { return m_notice; }

  void fill(const PathBuilder& path, FillRule rule, const Rgb& colour) override;
  void stroke(const PathBuilder& path, const Pen& pen, const Rgb& colour) override;
  void clip(const PathBuilder& path, FillRule rule) override;
  void save_clip() override;
  void restore_clip() override;
  bool shows_glyphs() const override { return m_format != OutputFormat::Png; }
  void show_glyph(const GlyphUse& use, const Rgb& colour) override;
  void show_characters(const GlyphUse& use) override;
  EpsOutcome embed_eps(std::string_view text, const EpsPlacement& placement) override;
  LineGrain line_grain() const override;

  // The pixel size of the PNG picture (after begin).
  int png_width() const { return m_png_width; }
  int png_height() const { return m_png_height; }

  // Cairo's write callback.
  bool write_bytes(const unsigned char* data, unsigned int length);

  // A glyph of an output font: its outline in glyph units and its advance.
  struct FontGlyph {
    PathBuilder path;
    double advance = 0;  // glyph units
  };
  // The glyph `code` of KVEL font `font` as shown so far; null when it was not.
  const FontGlyph* font_glyph(int font, int code) const;

 private:
  void set_path(const PathBuilder& path);
  void release();
  // The user font of KVEL font `font`, made on first use.
  cairo_font_face_t* font_face(int font);
  // The SVG's characters: pieces of text laid over the glyphs, invisible, for search and
  // selection; written before the document's end.
  struct TextPiece {
    double x = 0, y = 0;         // page cm of the first glyph's origin
    double end_x = 0, end_y = 0;  // page cm where the last glyph's advance ends
    double size = 0;             // em, cm
    double angle = 0;            // degrees, counter-clockwise
    std::array<double, 4> frame{};
    std::string text;
  };
  void add_text(const GlyphUse& use);
  // Shows the glyphs gathered so far in one call; before anything else is painted.
  void flush_glyphs();
  // Adds glyph `index` of the KVEL font's user font to the run.
  void add_to_run(const GlyphUse& use, unsigned long index, const Rgb& colour);
  void set_pdf_metadata();
  std::string text_layer() const;
  bool write_out(const char* data, std::size_t length);
  // A picture converted (or the reason it could not be), by its text.
  struct Picture;
  const Picture& picture(std::string_view text, const EpsPlacement& placement);

  platform::OutputFile m_file;
  std::string m_path;
  OutputFormat m_format;
  OutputOptions m_options;
  platform::PageMemory m_pixels;  // the PNG surface's pixels
  cairo_surface_t* m_surface = nullptr;
  cairo_t* m_cairo = nullptr;
  std::string m_error;
  std::string m_notice;
  int m_png_width = 0;
  int m_png_height = 0;
  int m_saved = 0;
  OutputPage m_page;
  double m_scale = 1;  // surface units per cm
  std::map<int, cairo_font_face_t*> m_faces;
  std::map<std::pair<int, int>, FontGlyph> m_font_glyphs;
  cairo_font_face_t* m_current_face = nullptr;
  std::array<double, 4> m_current_frame{};
  std::vector<TextPiece> m_text;
  // Glyphs of one font, frame and colour waiting to be shown together, with their characters.
  struct GlyphRun {
    cairo_font_face_t* face = nullptr;
    std::array<double, 4> frame{};
    Rgb colour;
    std::vector<cairo_glyph_t> glyphs;
    std::string text;
    std::vector<cairo_text_cluster_t> clusters;
  } m_run;
  std::string m_tail;  // the SVG's last bytes, held back for the text layer
  std::map<std::string, std::shared_ptr<Picture>, std::less<>> m_pictures;
  double m_pixels_per_cm = 0;  // PNG only, after begin
};

}  // namespace kvel
