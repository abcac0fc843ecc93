#include "device/cairo_canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/eps_converter.h"

namespace kvel {

namespace {

// Points of a PNG line closer than this fraction of a pixel to the line they extend are
// passed over.
constexpr double kMergeFraction = 0.1;

constexpr const char* kResolutionLowered =
    "Picture of {%d x %d} pixels is too large, drawn at %d dpi \n";

cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
  return static_cast<CairoCanvas*>(closure)->write_bytes(data, length) ? CAIRO_STATUS_SUCCESS
                                                                      : CAIRO_STATUS_WRITE_ERROR;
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

// A converted picture: poppler's document over the PDF bytes (which it reads in place), or the
// reason there is none.
struct CairoCanvas::Picture {
  std::string pdf;
  GBytes* bytes = nullptr;
  PopplerDocument* document = nullptr;
  PopplerPage* page = nullptr;
  std::string failure;
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture() {
    if (page) g_object_unref(page);
    if (document) g_object_unref(document);
    if (bytes) g_bytes_unref(bytes);
  }
};

CairoCanvas::CairoCanvas(platform::FileSystem& files, std::string path, OutputFormat format,
                         const OutputOptions& options)
    : m_file(files), m_path(std::move(path)), m_format(format), m_options(options) {}

CairoCanvas::~CairoCanvas() { release(); }

void CairoCanvas::release() {
  if (m_cairo) cairo_destroy(m_cairo);
  m_cairo = nullptr;
  if (m_surface) {
    cairo_surface_finish(m_surface);
    cairo_surface_destroy(m_surface);
  }
  m_surface = nullptr;
}

std::string CairoCanvas::error() const { return m_error.empty() ? m_file.error() : m_error; }

bool CairoCanvas::write_bytes(const unsigned char* data, unsigned int length) {
  return m_file.write(data, length);
}

// begin: the surface of the format, its scale, the page white (PNG).
bool CairoCanvas::begin(const OutputPage& page) {
  release();
  m_error.clear();
  m_notice.clear();
  m_saved = 0;
  if (!m_file.open(m_path)) return false;
  double scale = 1;  // surface units per cm
  switch (m_format) {
    case OutputFormat::Pdf:
      scale = page_units::kPointsPerCm;
      m_surface = cairo_pdf_surface_create_for_stream(write_to_file, this, page.width * scale,
                                                      page.height * scale);
      break;
    case OutputFormat::Svg:
      // The SVG document is measured in centimetres, its viewBox in the page's centimetres.
      scale = 1;
      m_surface = cairo_svg_surface_create_for_stream(write_to_file, this, page.width, page.height);
      cairo_svg_surface_set_document_unit(m_surface, CAIRO_SVG_UNIT_CM);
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
      m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_png_width, m_png_height);
      break;
    }
  }
  if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
    m_error = cairo_status_to_string(cairo_surface_status(m_surface));
    m_file.abandon();
    return false;
  }
  m_cairo = cairo_create(m_surface);
  if (m_format == OutputFormat::Png) {
    cairo_set_source_rgb(m_cairo, 1, 1, 1);
    cairo_paint(m_cairo);
  }
  cairo_translate(m_cairo, 0, page.height * scale);
  cairo_scale(m_cairo, scale, -scale);
  cairo_set_miter_limit(m_cairo, kMiterLimit);
  return true;
}

// finish: the PNG encoded, or the document closed; then the file committed.
bool CairoCanvas::finish(const PageBox& painted) {
  if (!m_cairo) return false;
  while (m_saved > 0) {
    cairo_restore(m_cairo);
    --m_saved;
  }
  cairo_status_t status = cairo_status(m_cairo);
  if (status == CAIRO_STATUS_SUCCESS && m_format == OutputFormat::Png)
    status = cairo_surface_write_to_png_stream(m_surface, write_to_file, this);
  cairo_destroy(m_cairo);
  m_cairo = nullptr;
  cairo_surface_finish(m_surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(m_surface);
  cairo_surface_destroy(m_surface);
  m_surface = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) {
    m_error = m_file.failed() ? m_file.error() : cairo_status_to_string(status);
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
  cairo_new_path(m_cairo);
  for (const PathElement& e : path.elements()) {
    switch (e.op) {
      case PathOp::Move: cairo_move_to(m_cairo, e.v[0], e.v[1]); break;
      case PathOp::Line: cairo_line_to(m_cairo, e.v[0], e.v[1]); break;
      case PathOp::Curve:
        cairo_curve_to(m_cairo, e.v[0], e.v[1], e.v[2], e.v[3], e.v[4], e.v[5]);
        break;
      case PathOp::Close: cairo_close_path(m_cairo); break;
    }
  }
}

void CairoCanvas::fill(const PathBuilder& path, FillRule rule, const Rgb& colour) {
  if (!m_cairo) return;
  set_path(path);
  cairo_set_fill_rule(m_cairo, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                         : CAIRO_FILL_RULE_WINDING);
  cairo_set_source_rgb(m_cairo, colour.red, colour.green, colour.blue);
  cairo_fill(m_cairo);
}

void CairoCanvas::stroke(const PathBuilder& path, const Pen& pen, const Rgb& colour) {
  if (!m_cairo) return;
  set_path(path);
  cairo_set_source_rgb(m_cairo, colour.red, colour.green, colour.blue);
  cairo_set_line_width(m_cairo, pen.width);
  cairo_set_line_cap(m_cairo, cap_of(pen.cap));
  cairo_set_line_join(m_cairo, join_of(pen.join));
  cairo_set_dash(m_cairo, pen.dashes.data(), static_cast<int>(pen.dashes.size()), pen.dash_offset);
  cairo_stroke(m_cairo);
}

void CairoCanvas::clip(const PathBuilder& path, FillRule rule) {
  if (!m_cairo) return;
  set_path(path);
  cairo_set_fill_rule(m_cairo, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                         : CAIRO_FILL_RULE_WINDING);
  cairo_clip(m_cairo);
}

void CairoCanvas::save_clip() {
  if (!m_cairo) return;
  cairo_save(m_cairo);
  ++m_saved;
}

void CairoCanvas::restore_clip() {
  if (!m_cairo || m_saved == 0) return;
  cairo_restore(m_cairo);
  --m_saved;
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
    made->pdf = std::move(*pdf);
    made->bytes = g_bytes_new_static(made->pdf.data(), made->pdf.size());
    GError* error = nullptr;
    made->document = poppler_document_new_from_bytes(made->bytes, nullptr, &error);
    if (made->document) made->page = poppler_document_get_page(made->document, 0);
    if (!made->page) {
      made->failure = error && error->message ? error->message : "the converted picture has no page";
    }
    if (error) g_error_free(error);
  }
  return *m_pictures.emplace(std::string(text), std::move(made)).first->second;
}

// embed_eps: the picture's page, y downwards from its top, mapped onto its bounding box in the
// file's units, then by the placement onto the page; clipped to the box.
EpsOutcome CairoCanvas::embed_eps(std::string_view text, const EpsPlacement& placement) {
  if (!m_cairo) return {false, error()};
  const Picture& shown = picture(text, placement);
  if (!shown.page) return {false, shown.failure};
  double page_width = 0, page_height = 0;
  poppler_page_get_size(shown.page, &page_width, &page_height);
  if (!(page_width > 0) || !(page_height > 0)) return {false, "the converted picture is empty"};
  const auto& m = placement.to_page.m;
  cairo_matrix_t to_page;
  cairo_matrix_init(&to_page, m[0][0], m[1][0], m[0][1], m[1][1], m[0][2], m[1][2]);
  cairo_save(m_cairo);
  cairo_transform(m_cairo, &to_page);
  cairo_new_path(m_cairo);
  cairo_rectangle(m_cairo, placement.x1, placement.y1, placement.x2 - placement.x1,
                  placement.y2 - placement.y1);
  cairo_clip(m_cairo);
  cairo_translate(m_cairo, placement.x1, placement.y2);
  cairo_scale(m_cairo, (placement.x2 - placement.x1) / page_width,
              -(placement.y2 - placement.y1) / page_height);
  poppler_page_render_for_printing(shown.page, m_cairo);
  cairo_restore(m_cairo);
  return {true, ""};
}

// line_grain: PNG strokes short pieces and passes over points within a tenth of a pixel of
// the line they extend; PDF and SVG keep long pieces and every point.
LineGrain CairoCanvas::line_grain() const {
  if (m_format != OutputFormat::Png || m_pixels_per_cm <= 0) return LineGrain{};
  return LineGrain{LineGrain::kRasterPiece, kMergeFraction / m_pixels_per_cm};
}

}  // namespace kvel
