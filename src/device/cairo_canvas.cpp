#include "device/cairo_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/cairo_library.h"
#include "platform/eps_converter.h"
#include "platform/pdf_page.h"
#include "platform/png_writer.h"

namespace kvel {

namespace {

// cairo's functions: every call to them comes after begin() has loaded them.
const platform::CairoLibrary& cairo_api() { return platform::cairo_functions(); }

// Glyph programs are in thousandths of the text height.
constexpr double kGlyphUnits = 1000;
// The empty glyphs that carry the characters of outlined glyphs: codes from here.
constexpr int kTextOnlyGlyphs = 256;
// Glyphs shown in one call at most.
constexpr std::size_t kLongestRun = 1000;
// How far from its origin a glyph may reach, glyph units.
constexpr double kGlyphReach = 4000;
// The SVG's last bytes held back until its end is known.
constexpr std::size_t kHeldBack = 64;
// Joining glyphs into the SVG's text pieces, in ems: how far off the baseline a glyph may be,
// the gap that is a word space, the gap beyond which a glyph starts a new piece.
constexpr double kSameBaseline = 0.05;
constexpr double kWordSpace = 0.2;
constexpr double kFarApart = 2.0;
// Points of a PNG line closer than this fraction of a pixel to the line they extend are
// passed over.
constexpr double kMergeFraction = 0.1;

constexpr const char* kResolutionLowered =
    "Picture of {%d x %d} pixels is too large, drawn at %d dpi \n";

// The closure is the canvas given as `this` when the stream was set up. A refused write becomes a
// cairo error status, which finish later finds.
cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
  return static_cast<CairoCanvas*>(closure)->write_bytes(data, length) ? CAIRO_STATUS_SUCCESS
                                                                      : CAIRO_STATUS_WRITE_ERROR;
}

// A user font's link to the canvas whose glyphs it draws.
struct FaceData {
  const CairoCanvas* canvas;
  int font;
};
const cairo_user_data_key_t kFaceKey{};

void delete_face_data(void* data) { delete static_cast<FaceData*>(data); }

// The glyph in font space, which is glyph units: the outline filled by the nonzero rule.
cairo_status_t render_glyph(cairo_scaled_font_t* scaled_font, unsigned long glyph, cairo_t* cr,
                            cairo_text_extents_t* extents) {
  auto* data = static_cast<FaceData*>(
      cairo_api().font_face_get_user_data(cairo_api().scaled_font_get_font_face(scaled_font), &kFaceKey));
  if (!data) return CAIRO_STATUS_SUCCESS;
  const CairoCanvas::FontGlyph* shown = data->canvas->font_glyph(data->font, static_cast<int>(glyph));
  if (!shown) return CAIRO_STATUS_SUCCESS;
  extents->x_advance = shown->advance;
  for (const PathElement& e : shown->path.elements()) {
    switch (e.op) {
      case PathOp::Move: cairo_api().move_to(cr, e.v[0], e.v[1]); break;
      case PathOp::Line: cairo_api().line_to(cr, e.v[0], e.v[1]); break;
      case PathOp::Curve: cairo_api().curve_to(cr, e.v[0], e.v[1], e.v[2], e.v[3], e.v[4], e.v[5]); break;
      case PathOp::Close: cairo_api().close_path(cr); break;
    }
  }
  cairo_api().set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_api().fill(cr);
  return CAIRO_STATUS_SUCCESS;
}

// The font's extents in glyph units: cairo bounds what a text may paint by them, so they
// cover the largest glyphs (the extension font's, a few ems).
cairo_status_t init_font(cairo_scaled_font_t*, cairo_t*, cairo_font_extents_t* extents) {
  extents->ascent = kGlyphReach;
  extents->descent = kGlyphReach;
  extents->height = 2 * kGlyphReach;
  extents->max_x_advance = kGlyphReach;
  extents->max_y_advance = 0;
  return CAIRO_STATUS_SUCCESS;
}

// Text for XML character data and attributes.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
}

cairo_line_cap_t cap_of(int cap) {
  switch (cap) {
    case 1: return CAIRO_LINE_CAP_ROUND;
    case 2: return CAIRO_LINE_CAP_SQUARE;
    default: return CAIRO_LINE_CAP_BUTT;
  }
}

cairo_line_join_t join_of(int join) {
  switch (join) {
    case 1: return CAIRO_LINE_JOIN_ROUND;
    case 2: return CAIRO_LINE_JOIN_BEVEL;
    default: return CAIRO_LINE_JOIN_MITER;
  }
}

}  // namespace

// A converted picture: the first page of its PDF, or the reason there is none.
struct CairoCanvas::Picture {
  std::unique_ptr<platform::PdfPage> page;
  std::string failure;
};

CairoCanvas::CairoCanvas(platform::FileSystem& files, std::string path, OutputFormat format,
                         const OutputOptions& options)
    : m_file(files), m_path(std::move(path)), m_format(format), m_options(options) {}

CairoCanvas::~CairoCanvas() { release(); }

void CairoCanvas::release() {
  if (m_cairo) cairo_api().destroy(m_cairo);
  m_cairo = nullptr;
  if (m_surface) {
    cairo_api().surface_finish(m_surface);
    cairo_api().surface_destroy(m_surface);
  }
  m_surface = nullptr;
  m_pixels = {};
  for (auto& [font, face] : m_faces) cairo_api().font_face_destroy(face);
  m_faces.clear();
  m_font_glyphs.clear();
  m_current_face = nullptr;
  m_text.clear();
  m_tail.clear();
}

std::string CairoCanvas::error() const { return m_error.empty() ? m_file.error() : m_error; }

// write_bytes: the SVG's last bytes are held back, so that the text layer can go in before
// the document's end.
bool CairoCanvas::write_bytes(const unsigned char* data, unsigned int length) {
  if (m_format != OutputFormat::Svg) return m_file.write(data, length);
  m_tail.append(reinterpret_cast<const char*>(data), length);
  if (m_tail.size() <= kHeldBack) return true;
  const std::size_t out = m_tail.size() - kHeldBack;
  const bool ok = m_file.write(m_tail.data(), out);
  m_tail.erase(0, out);
  return ok;
}

// begin: the surface of the format, its scale, the page white (PNG).
bool CairoCanvas::begin(const OutputPage& page) {
  release();
  m_error.clear();
  m_notice.clear();
  m_saved = 0;
  if (!platform::load_cairo(m_error)) return false;
  if (!m_file.open(m_path)) return false;
  double scale = 1;  // surface units per cm
  switch (m_format) {
    case OutputFormat::Pdf:
      scale = page_units::kPointsPerCm;
      m_surface = cairo_api().pdf_surface_create_for_stream(write_to_file, this, page.width * scale,
                                                            page.height * scale);
      if (cairo_api().surface_status(m_surface) == CAIRO_STATUS_SUCCESS) set_pdf_metadata();
      break;
    case OutputFormat::Svg:
      // The SVG document and its viewBox are in points: cairo keeps coordinates to 1/256 of
      // a unit, 0.0014 mm.
      scale = page_units::kPointsPerCm;
      m_surface = cairo_api().svg_surface_create_for_stream(write_to_file, this, page.width * scale,
                                                            page.height * scale);
      cairo_api().svg_surface_set_document_unit(m_surface, CAIRO_SVG_UNIT_PT);
      break;
    default: {
      double dpi = std::clamp(m_options.dpi, OutputOptions::kMinDpi, OutputOptions::kMaxDpi);
      double pixels = page.width * page.height * (dpi / page_units::kCmPerInch) *
                      (dpi / page_units::kCmPerInch);
      if (pixels > OutputOptions::kMaxPngPixels) {
        const double asked_w = std::ceil(page.width / page_units::kCmPerInch * dpi);
        const double asked_h = std::ceil(page.height / page_units::kCmPerInch * dpi);
        dpi = std::floor(dpi * std::sqrt(OutputOptions::kMaxPngPixels / pixels));
        char text[160];
        std::snprintf(text, sizeof text, kResolutionLowered, static_cast<int>(asked_w),
                      static_cast<int>(asked_h), static_cast<int>(dpi));
        m_notice = text;
      }
      scale = dpi / page_units::kCmPerInch;
      m_pixels_per_cm = scale;
      m_png_width = std::max(1, static_cast<int>(std::ceil(page.width * scale - 1e-6)));
      m_png_height = std::max(1, static_cast<int>(std::ceil(page.height * scale - 1e-6)));
      // The page starts white.
      const int stride = cairo_api().format_stride_for_width(CAIRO_FORMAT_RGB24, m_png_width);
      if (stride > 0) m_pixels = platform::PageMemory(static_cast<std::size_t>(stride) * m_png_height);
      if (m_pixels.empty()) {
        m_error = cairo_api().status_to_string(CAIRO_STATUS_NO_MEMORY);
        m_file.abandon();
        return false;
      }
      std::memset(m_pixels.data(), 0xff, m_pixels.size());
      m_surface = cairo_api().image_surface_create_for_data(m_pixels.data(), CAIRO_FORMAT_RGB24, m_png_width,
                                                            m_png_height, stride);
      break;
    }
  }
  if (cairo_api().surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
    m_error = cairo_api().status_to_string(cairo_api().surface_status(m_surface));
    m_file.abandon();
    return false;
  }
  m_cairo = cairo_api().create(m_surface);
  m_page = page;
  m_scale = scale;
  cairo_api().translate(m_cairo, 0, page.height * scale);
  cairo_api().scale(m_cairo, scale, -scale);
  cairo_api().set_miter_limit(m_cairo, kMiterLimit);
  return true;
}

// finish: the PNG encoded, or the document closed; then the file committed.
bool CairoCanvas::finish(const PageBox& painted) {
  if (!m_cairo) return false;
  flush_glyphs();
  while (m_saved > 0) {
    cairo_api().restore(m_cairo);
    --m_saved;
  }
  cairo_status_t status = cairo_api().status(m_cairo);
  if (status == CAIRO_STATUS_SUCCESS && m_format == OutputFormat::Png) {
    cairo_api().surface_flush(m_surface);
    platform::RgbPicture picture;
    picture.width = cairo_api().image_surface_get_width(m_surface);
    picture.height = cairo_api().image_surface_get_height(m_surface);
    picture.pixels = cairo_api().image_surface_get_data(m_surface);
    picture.stride = static_cast<std::size_t>(cairo_api().image_surface_get_stride(m_surface));
    picture.dpi = static_cast<int>(std::lround(m_scale * page_units::kCmPerInch));
    // The encoder works in the surface's memory; the surface is not drawn on again.
    platform::PngBytesTo file_bytes(
        [this](const std::uint8_t* data, std::size_t length) { return m_file.write(data, length); });
    platform::PngResult encoded = platform::encode_png(picture, file_bytes);
    if (!encoded.ok) {
      m_error = m_file.failed() ? m_file.error() : encoded.message;
      status = CAIRO_STATUS_WRITE_ERROR;
    }
  }
  cairo_api().destroy(m_cairo);
  m_cairo = nullptr;
  cairo_api().surface_finish(m_surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_api().surface_status(m_surface);
  cairo_api().surface_destroy(m_surface);
  m_surface = nullptr;
  m_pixels = {};
  if (status == CAIRO_STATUS_SUCCESS && m_format == OutputFormat::Svg) {
    std::size_t end = m_tail.rfind("</svg>");
    if (end == std::string::npos) end = m_tail.size();
    std::string rest = m_tail.substr(0, end) + text_layer() + m_tail.substr(end);
    m_tail.clear();
    if (!m_file.write(rest.data(), rest.size())) status = CAIRO_STATUS_WRITE_ERROR;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    if (m_error.empty()) m_error = m_file.failed() ? m_file.error() : cairo_api().status_to_string(status);
    m_file.abandon();
    return false;
  }
  return m_file.commit();
}

void CairoCanvas::abandon() {
  release();
  m_file.abandon();
}

void CairoCanvas::set_path(const PathBuilder& path) {
  flush_glyphs();
  cairo_api().new_path(m_cairo);
  for (const PathElement& e : path.elements()) {
    switch (e.op) {
      case PathOp::Move: cairo_api().move_to(m_cairo, e.v[0], e.v[1]); break;
      case PathOp::Line: cairo_api().line_to(m_cairo, e.v[0], e.v[1]); break;
      case PathOp::Curve:
        cairo_api().curve_to(m_cairo, e.v[0], e.v[1], e.v[2], e.v[3], e.v[4], e.v[5]);
        break;
      case PathOp::Close: cairo_api().close_path(m_cairo); break;
    }
  }
}

void CairoCanvas::fill(const PathBuilder& path, FillRule rule, const Rgb& colour) {
  if (!m_cairo) return;
  set_path(path);
  cairo_api().set_fill_rule(m_cairo,
                            rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_api().set_source_rgb(m_cairo, colour.red, colour.green, colour.blue);
  cairo_api().fill(m_cairo);
}

void CairoCanvas::stroke(const PathBuilder& path, const Pen& pen, const Rgb& colour) {
  if (!m_cairo) return;
  set_path(path);
  cairo_api().set_source_rgb(m_cairo, colour.red, colour.green, colour.blue);
  cairo_api().set_line_width(m_cairo, pen.width);
  cairo_api().set_line_cap(m_cairo, cap_of(pen.cap));
  cairo_api().set_line_join(m_cairo, join_of(pen.join));
  cairo_api().set_dash(m_cairo, pen.dashes.data(), static_cast<int>(pen.dashes.size()), pen.dash_offset);
  cairo_api().stroke(m_cairo);
}

void CairoCanvas::clip(const PathBuilder& path, FillRule rule) {
  if (!m_cairo) return;
  set_path(path);
  cairo_api().set_fill_rule(m_cairo,
                            rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_api().clip(m_cairo);
}

void CairoCanvas::save_clip() {
  if (!m_cairo) return;
  flush_glyphs();
  cairo_api().save(m_cairo);
  ++m_saved;
}

void CairoCanvas::restore_clip() {
  if (!m_cairo || m_saved == 0) return;
  flush_glyphs();
  cairo_api().restore(m_cairo);
  --m_saved;
  m_current_face = nullptr;  // the font and its matrix went back with the state
}

// --- Glyphs as fonts

const CairoCanvas::FontGlyph* CairoCanvas::font_glyph(int font, int code) const {
  auto found = m_font_glyphs.find({font, code});
  return found == m_font_glyphs.end() ? nullptr : &found->second;
}

cairo_font_face_t* CairoCanvas::font_face(int font) {
  auto found = m_faces.find(font);
  if (found != m_faces.end()) return found->second;
  cairo_font_face_t* face = cairo_api().user_font_face_create();
  cairo_api().user_font_face_set_init_func(face, init_font);
  cairo_api().user_font_face_set_render_glyph_func(face, render_glyph);
  auto* data = new FaceData{this, font};
  if (cairo_api().font_face_set_user_data(face, &kFaceKey, data, delete_face_data) != CAIRO_STATUS_SUCCESS)
    delete data;
  m_faces.emplace(font, face);
  return face;
}

// show_glyph: the glyph of the KVEL font's user font, its font matrix the glyph's frame (glyph
// units to page centimetres), with the characters it stands for (PDF's ToUnicode map). Glyphs
// of one font, frame and colour in a row are shown in one call.
void CairoCanvas::show_glyph(const GlyphUse& use, const Rgb& colour) {
  if (!m_cairo) return;
  auto key = std::make_pair(use.font, use.code);
  if (!m_font_glyphs.count(key))
    m_font_glyphs.emplace(key, FontGlyph{use.shape->path, use.meaning->advance * kGlyphUnits});
  add_to_run(use, static_cast<unsigned long>(use.code), colour);
}

// show_characters: an empty glyph of the font's user font, above its 256 codes, with the
// glyph's advance and characters.
void CairoCanvas::show_characters(const GlyphUse& use) {
  if (!m_cairo) return;
  const int index = use.code + kTextOnlyGlyphs;
  auto key = std::make_pair(use.font, index);
  if (!m_font_glyphs.count(key))
    m_font_glyphs.emplace(key, FontGlyph{PathBuilder{}, use.meaning->advance * kGlyphUnits});
  add_to_run(use, static_cast<unsigned long>(index), m_run.glyphs.empty() ? Rgb{} : m_run.colour);
}

void CairoCanvas::add_to_run(const GlyphUse& use, unsigned long index, const Rgb& colour) {
  cairo_font_face_t* face = font_face(use.font);
  if (!m_run.glyphs.empty() &&
      (m_run.face != face || m_run.frame != use.frame || !(m_run.colour == colour) ||
       m_run.glyphs.size() >= kLongestRun))
    flush_glyphs();
  m_run.face = face;
  m_run.frame = use.frame;
  m_run.colour = colour;
  m_run.glyphs.push_back({index, use.origin_x, use.origin_y});
  const std::string& text = use.meaning->text;
  m_run.text += text;
  m_run.clusters.push_back({static_cast<int>(text.size()), 1});
  if (m_format == OutputFormat::Svg && !text.empty()) add_text(use);
}

void CairoCanvas::flush_glyphs() {
  if (m_run.glyphs.empty() || !m_cairo) return;
  if (m_run.face != m_current_face) {
    cairo_api().set_font_face(m_cairo, m_run.face);
    m_current_face = m_run.face;
    m_current_frame = {};
  }
  if (m_run.frame != m_current_frame) {
    const auto& f = m_run.frame;
    cairo_matrix_t matrix;
    cairo_api().matrix_init(&matrix, f[0], f[1], f[2], f[3], 0, 0);
    cairo_api().set_font_matrix(m_cairo, &matrix);
    m_current_frame = f;
  }
  cairo_api().set_source_rgb(m_cairo, m_run.colour.red, m_run.colour.green, m_run.colour.blue);
  const int count = static_cast<int>(m_run.glyphs.size());
  if (m_format == OutputFormat::Pdf && !m_run.text.empty())
    cairo_api().show_text_glyphs(m_cairo, m_run.text.data(), static_cast<int>(m_run.text.size()),
                                 m_run.glyphs.data(), count, m_run.clusters.data(), count,
                                 static_cast<cairo_text_cluster_flags_t>(0));
  else
    cairo_api().show_glyphs(m_cairo, m_run.glyphs.data(), count);
  m_run.glyphs.clear();
  m_run.text.clear();
  m_run.clusters.clear();
}

// add_text: a glyph that follows the last piece along its baseline, in the same frame, joins
// it (after a blank when the gap is a word space's); any other starts a piece.
void CairoCanvas::add_text(const GlyphUse& use) {
  const auto& f = use.frame;
  const double em = std::sqrt(std::fabs(f[0] * f[3] - f[1] * f[2])) * kGlyphUnits;
  const double advance = use.meaning->advance * kGlyphUnits;
  if (!m_text.empty() && m_text.back().frame == f) {
    TextPiece& last = m_text.back();
    const double dx = use.origin_x - last.end_x, dy = use.origin_y - last.end_y;
    const double length = std::hypot(f[0], f[1]);  // page cm per glyph unit along the baseline
    const double along = (dx * f[0] + dy * f[1]) / length / em;
    const double across = (dy * f[0] - dx * f[1]) / length / em;
    if (std::fabs(across) < kSameBaseline && along > -kWordSpace && along < kFarApart) {
      if (along > kWordSpace) last.text += ' ';
      last.text += use.meaning->text;
      last.end_x = use.origin_x + f[0] * advance;
      last.end_y = use.origin_y + f[1] * advance;
      return;
    }
  }
  TextPiece piece;
  piece.x = use.origin_x;
  piece.y = use.origin_y;
  piece.end_x = use.origin_x + f[0] * advance;
  piece.end_y = use.origin_y + f[1] * advance;
  piece.size = em;
  piece.angle = std::atan2(f[1], f[0]) * 180 / 3.14159265358979323846;
  piece.frame = f;
  piece.text = use.meaning->text;
  m_text.push_back(std::move(piece));
}

// text_layer: each piece as an invisible text element over its glyphs, as long as they are.
std::string CairoCanvas::text_layer() const {
  if (m_text.empty()) return "";
  std::string out = "<g fill-opacity=\"0\" stroke=\"none\" font-family=\"serif\">\n";
  char number[160];
  for (const TextPiece& piece : m_text) {
    const double x = piece.x * m_scale, y = (m_page.height - piece.y) * m_scale;
    const double length = std::hypot(piece.end_x - piece.x, piece.end_y - piece.y) * m_scale;
    std::snprintf(number, sizeof number, "<text x=\"%.3f\" y=\"%.3f\" font-size=\"%.3f\"", x, y,
                  piece.size * m_scale);
    out += number;
    if (piece.angle != 0) {
      std::snprintf(number, sizeof number, " transform=\"rotate(%.3f %.3f %.3f)\"", -piece.angle, x, y);
      out += number;
    }
    if (length > 0) {
      std::snprintf(number, sizeof number, " textLength=\"%.3f\" lengthAdjust=\"spacingAndGlyphs\"",
                    length);
      out += number;
    }
    out += ">";
    append_escaped(out, piece.text);
    out += "</text>\n";
  }
  out += "</g>\n";
  return out;
}

// set_pdf_metadata: title, creator and, when given, the creation date.
void CairoCanvas::set_pdf_metadata() {
  if (!m_options.title.empty())
    cairo_api().pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, m_options.title.c_str());
  if (!m_options.creator.empty())
    cairo_api().pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, m_options.creator.c_str());
  if (m_options.creation_time) {
    const std::string date = iso_date(*m_options.creation_time);
    cairo_api().pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
    cairo_api().pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
  }
}

// picture: converted on first use (a file's text comes with the same box each time); a
// failure is kept too, so it is not tried again.
const CairoCanvas::Picture& CairoCanvas::picture(std::string_view text,
                                                 const EpsPlacement& placement) {
  auto known = m_pictures.find(text);
  if (known != m_pictures.end()) return *known->second;
  auto made = std::make_shared<Picture>();
  std::string why;
  std::optional<std::string> pdf = platform::convert_eps_to_pdf(
      text, placement.x1, placement.y1, placement.x2, placement.y2, why);
  if (!pdf) {
    made->failure = why;
  } else {
    made->page = platform::PdfPage::open(std::move(*pdf), made->failure);
  }
  return *m_pictures.emplace(std::string(text), std::move(made)).first->second;
}

// embed_eps: the picture's page, y downwards from its top, mapped onto its bounding box in the
// file's units, then by the placement onto the page; clipped to the box.
EpsOutcome CairoCanvas::embed_eps(std::string_view text, const EpsPlacement& placement) {
  if (!m_cairo) return {false, error()};
  const Picture& shown = picture(text, placement);
  if (!shown.page) return {false, shown.failure};
  const double page_width = shown.page->width(), page_height = shown.page->height();
  if (!(page_width > 0) || !(page_height > 0)) return {false, "the converted picture is empty"};
  flush_glyphs();
  const auto& m = placement.to_page.m;
  cairo_matrix_t to_page;
  cairo_api().matrix_init(&to_page, m[0][0], m[1][0], m[0][1], m[1][1], m[0][2], m[1][2]);
  cairo_api().save(m_cairo);
  cairo_api().transform(m_cairo, &to_page);
  cairo_api().new_path(m_cairo);
  cairo_api().rectangle(m_cairo, placement.x1, placement.y1, placement.x2 - placement.x1,
                        placement.y2 - placement.y1);
  cairo_api().clip(m_cairo);
  cairo_api().translate(m_cairo, placement.x1, placement.y2);
  cairo_api().scale(m_cairo, (placement.x2 - placement.x1) / page_width,
                    -(placement.y2 - placement.y1) / page_height);
  shown.page->render(m_cairo);
  cairo_api().restore(m_cairo);
  m_current_face = nullptr;  // the picture's own text may have chosen fonts
  return {true, ""};
}

// line_grain: PNG strokes short pieces and passes over points within a tenth of a pixel of
// the line they extend; PDF and SVG keep long pieces and every point.
LineGrain CairoCanvas::line_grain() const {
  if (m_format != OutputFormat::Png || m_pixels_per_cm <= 0) return LineGrain{};
  return LineGrain{LineGrain::kRasterPiece, kMergeFraction / m_pixels_per_cm};
}

}  // namespace kvel
