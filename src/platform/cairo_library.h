// cairo, loaded when the first file page is drawn with it (PDF, SVG, PNG): it and the
// libraries it needs (pixman, fontconfig, freetype, X11's) are about two thirds of what a
// program would load at start-up otherwise, and runs that draw only on the screen or the
// recording device never use it. Its functions are reached through one table of the
// functions' own types, declared by cairo's headers.
#pragma once

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <string>

namespace kvel::platform {

// The functions used, each by its name without the "cairo_" prefix.
#define KVEL_CAIRO_FUNCTIONS(X)                                                              \
  X(clip) X(close_path) X(create) X(curve_to) X(destroy) X(fill) X(font_face_destroy)       \
  X(font_face_get_user_data) X(font_face_set_user_data) X(format_stride_for_width)          \
  X(image_surface_create_for_data) X(image_surface_get_data) X(image_surface_get_height)    \
  X(image_surface_get_stride) X(image_surface_get_width) X(line_to) X(matrix_init)          \
  X(move_to) X(new_path) X(pdf_surface_create_for_stream) X(pdf_surface_set_metadata)       \
  X(rectangle) X(restore) X(save) X(scale) X(scaled_font_get_font_face) X(set_dash)         \
  X(set_fill_rule) X(set_font_face) X(set_font_matrix) X(set_line_cap) X(set_line_join)     \
  X(set_line_width) X(set_miter_limit) X(set_source_rgb) X(show_glyphs) X(show_text_glyphs) \
  X(status) X(status_to_string) X(stroke) X(surface_destroy) X(surface_finish)              \
  X(surface_flush) X(surface_status) X(svg_surface_create_for_stream)                       \
  X(svg_surface_set_document_unit) X(transform) X(translate) X(user_font_face_create)       \
  X(user_font_face_set_init_func) X(user_font_face_set_render_glyph_func)

struct CairoLibrary {
#define KVEL_CAIRO_MEMBER(name) decltype(&::cairo_##name) name = nullptr;
  KVEL_CAIRO_FUNCTIONS(KVEL_CAIRO_MEMBER)
#undef KVEL_CAIRO_MEMBER
};

// The soname loaded, as the build found it.
extern const char* const kCairoLibrary;

// The table, cairo loaded on the first call; null, with `why` set, when it cannot be loaded
// or lacks a function. Later calls give the same answer.
const CairoLibrary* load_cairo(std::string& why);

// The table once load_cairo has given it.
const CairoLibrary& cairo_functions();

}  // namespace kvel::platform
