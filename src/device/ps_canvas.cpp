#include "device/ps_canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "device/glyph_shape.h"

namespace kvel {

namespace {

// Decimals written: page centimetres to a micrometre, glyph units to a hundredth.
constexpr int kPageDecimals = 4;
constexpr int kGlyphDecimals = 2;
// Characters of a header comment's text that are kept.
constexpr std::size_t kMaxCommentText = 200;
// Glyphs shown by one xyshow at most.
constexpr std::size_t kLongestRun = 200;
// Codes and steps written on one line.
constexpr std::size_t kCodesPerLine = 64;
constexpr std::size_t kStepsPerLine = 10;
// Codes of a Type 3 font.
constexpr int kFontCodes = 256;

constexpr std::string_view kProlog =
    "%%BeginProlog\n"
    "/KVEL 64 dict def KVEL begin\n"
    "/m /moveto load def /l /lineto load def /c /curveto load def /h /closepath load def\n"
    "/f /fill load def /ef /eofill load def /s /stroke load def\n"
    "/W {clip newpath} bind def /eW {eoclip newpath} bind def\n"
    "/rg /setrgbcolor load def /w /setlinewidth load def /J /setlinecap load def\n"
    "/j /setlinejoin load def /d /setdash load def\n"
    "/KVm matrix def /M {KVm currentmatrix pop} bind def /R {KVm setmatrix} bind def\n"
    "/X {setfont M 3 1 roll translate concat 0 0 moveto xyshow R} bind def\n"
    "end\n"
    // The end of an included EPS picture (embed_eps), bound here so that operators the picture
    // defines again cannot change it.
    "userdict /KVEL$end {count userdict /KVEL$ops get sub dup 0 gt {{pop} repeat} {pop} ifelse\n"
    " countdictstack userdict /KVEL$dicts get sub dup 0 gt {{end} repeat} {pop} ifelse\n"
    " userdict /KVEL$dict get dup currentdict ne {begin} {pop} ifelse\n"
    " userdict /KVEL$inc get restore} bind put\n"
    "%%EndProlog\n";

// Appends `value` with at most `decimals` decimals, trailing zeros dropped.
void append_number(std::string& out, double value, int decimals) {
  // NaN and the infinities have no PostScript number, so they are written as 0.
  if (!std::isfinite(value)) value = 0;
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // A fixed value too long for the 64 characters, such as 1e70, fails here and is also written as
  // 0.
  if (ec != std::errc()) {
    out += '0';
    return;
  }
  char* last = end;
  char* dot = std::find(text, end, '.');
  // Zeros are dropped only behind a decimal point, so 10 with no decimals stays 10. With four
  // decimals 2.5000 becomes 2.5, and 3.0000 loses its point as well and becomes 3.
  if (dot != end) {
    while (last > dot + 1 && last[-1] == '0') --last;
    if (last == dot + 1) last = dot;
  }
  std::string_view number(text, static_cast<std::size_t>(last - text));
  // A tiny negative value such as -0.00001 rounds to -0.0000 and is cut to -0 by the steps above.
  if (number == "-0") number = "0";
  out += number;
}

// A header comment's text: printable, on one line, not too long.
std::string dsc_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (out.size() >= kMaxCommentText) break;
    out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
  }
  return out;
}

// UTF-8 `text` as the hexadecimal UTF-16BE string of a GlyphNames2Unicode entry.
std::string utf16_hex(std::string_view text) {
  std::string out = "<";
  char hex[8];
  auto unit = [&](unsigned u) {
    std::snprintf(hex, sizeof hex, "%04X", u);
    out += hex;
  };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned value = c;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) value = c & (0x3F >> more);
    ++i;
    for (; more > 0 && i < text.size(); --more, ++i)
      value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    if (value >= 0x10000) {
      value -= 0x10000;
      unit(0xD800 + (value >> 10));
      unit(0xDC00 + (value & 0x3FF));
    } else {
      unit(value);
    }
  }
  return out + ">";
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

PsCanvas::PsCanvas(platform::FileSystem& files, std::string path, bool encapsulated,
                   const OutputOptions& options)
    : m_file(files), m_path(std::move(path)), m_options(options), m_encapsulated(encapsulated) {}

std::string PsCanvas::error() const { return m_file.error(); }

void PsCanvas::put(std::string_view text) {
  m_out += text;
  if (m_out.size() >= kWriteBuffer) write_out();
}

void PsCanvas::write_out() {
  // The result is not looked at here: begin asks the file whether it failed, and finish returns
  // what commit says.
  m_file.write(m_out);
  m_out.clear();
}

void PsCanvas::put_number(double value) {
  append_number(m_out, value, kPageDecimals);
  m_out += ' ';
}

// put_matrix: a PostScript matrix [a b c d tx ty] for x' = a·x + c·y + tx, y' = b·x + d·y + ty.
void PsCanvas::put_matrix(const Matrix& matrix) {
  const auto& m = matrix.m;
  put("[");
  // The matrix is stored by rows but PostScript wants it column by column, hence the crossed
  // indices.
  for (double v : {m[0][0], m[1][0], m[0][1], m[1][1], m[0][2], m[1][2]}) put_number(v);
  put("] ");
}

// begin: header (the EPS box left blank until the end), prolog, page set-up: centimetres,
// the page's own matrix kept as KVbase, everything cut to the page.
bool PsCanvas::begin(const OutputPage& page) {
  m_page = page;
  m_colour.reset();
  m_pen.reset();
  m_in_postscript = m_piece_open = false;
  m_postscript_matrix.reset();
  m_glyph_names.clear();
  m_glyph_variants.clear();
  m_fonts.clear();
  m_run = {};
  m_out.clear();
  if (!m_file.open(m_path)) return false;
  const double w = page.width * page_units::kPointsPerCm;
  const double h = page.height * page_units::kPointsPerCm;
  char line[160];
  if (m_encapsulated) {
    put("%!PS-Adobe-3.0 EPSF-3.0\n");
    write_out();
    m_box_at = m_file.offset();
    put(padded("%%BoundingBox: 0 0 0 0", kBoxFieldWidth) + "\n");
    put(padded("%%HiResBoundingBox: 0 0 0 0", kBoxFieldWidth) + "\n");
  } else {
    put("%!PS-Adobe-3.0\n");
    std::snprintf(line, sizeof line, "%%%%BoundingBox: 0 0 %d %d\n%%%%HiResBoundingBox: 0 0 %.4f %.4f\n",
                  static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)), w, h);
    put(line);
    put("%%Pages: 1\n");
  }
  if (!m_options.title.empty()) put("%%Title: " + dsc_text(m_options.title) + "\n");
  put("%%Creator: " + dsc_text(m_options.creator) + "\n");
  if (m_options.creation_time) put("%%CreationDate: " + iso_date(*m_options.creation_time) + "\n");
  put("%%LanguageLevel: 3\n%%EndComments\n");
  put(kProlog);
  if (!m_encapsulated) {
    std::snprintf(line, sizeof line,
                  "%%%%BeginSetup\n<< /PageSize [%.4f %.4f] >> setpagedevice\n%%%%EndSetup\n"
                  "%%%%Page: 1 1\n",
                  w, h);
    put(line);
  }
  put("KVEL begin\n");
  append_number(m_out, page_units::kPointsPerCm, 6);
  put(" dup scale /KVbase matrix currentmatrix def\n");
  put("0 0 ");
  put_number(page.width);
  put_number(page.height);
  put("rectclip ");
  append_number(m_out, kMiterLimit, 0);
  put(" setmiterlimit\n");
  return !m_file.failed();
}

// finish: the page shown, the trailer, the EPS box filled in, the file committed.
bool PsCanvas::finish(const PageBox& painted) {
  // Included PostScript may have left its line open and its own matrix set, so both are put right
  // before the trailer.
  leave_postscript();
  put("showpage\n%%Trailer\nend\n%%EOF\n");
  write_out();
  if (m_encapsulated) {
    // What was painted, cut to the page; the whole page when nothing was.
    double x1 = 0, y1 = 0, x2 = m_page.width, y2 = m_page.height;
    if (!painted.empty()) {
      x1 = std::clamp(painted.xmin, 0.0, m_page.width);
      y1 = std::clamp(painted.ymin, 0.0, m_page.height);
      x2 = std::clamp(painted.xmax, 0.0, m_page.width);
      y2 = std::clamp(painted.ymax, 0.0, m_page.height);
    }
    const double k = page_units::kPointsPerCm;
    char box[kBoxFieldWidth + 1];
    // The integer box is rounded outwards so that it holds all the paint: with 72/2.54 points per
    // centimetre, edges at 1 and 10 cm (28.35 and 283.46 points) become 28 and 284.
    std::snprintf(box, sizeof box, "%%%%BoundingBox: %d %d %d %d",
                  static_cast<int>(std::floor(x1 * k)), static_cast<int>(std::floor(y1 * k)),
                  static_cast<int>(std::ceil(x2 * k)), static_cast<int>(std::ceil(y2 * k)));
    char hires[kBoxFieldWidth + 1];
    std::snprintf(hires, sizeof hires, "%%%%HiResBoundingBox: %.4f %.4f %.4f %.4f", x1 * k,
                  y1 * k, x2 * k, y2 * k);
    // The new lines must be exactly as long as the blank ones, or they would run into the header
    // text behind them. snprintf cuts each at kBoxFieldWidth characters and padded fills it up to
    // that width.
    m_file.overwrite(m_box_at, padded(box, kBoxFieldWidth) + "\n" +
                                   padded(hires, kBoxFieldWidth) + "\n");
  }
  return m_file.commit();
}

void PsCanvas::abandon() {
  m_out.clear();
  m_file.abandon();
}

// write_path: the elements one for one; a glyph run as its procedure under the glyph's frame.
void PsCanvas::write_path(const PathBuilder& path) {
  leave_postscript();
  const std::vector<PathElement>& elements = path.elements();
  const std::vector<GlyphSpan>& glyphs = path.glyphs();
  std::size_t next_glyph = 0;
  std::size_t i = 0;
  int on_line = 0;
  while (i < elements.size()) {
    while (next_glyph < glyphs.size() && glyphs[next_glyph].end <= i) ++next_glyph;
    // Spans are taken in rising order, as next_glyph only moves forward. An empty span has been
    // passed over by the loop above, so the jump to span.end always gets ahead.
    if (next_glyph < glyphs.size() && glyphs[next_glyph].first == i) {
      const GlyphSpan& span = glyphs[next_glyph];
      // A new procedure's definition is written at this point, possibly in the middle of a path,
      // which is harmless because def does not touch the current path. Without a name the run's
      // elements are written singly below.
      std::optional<std::string> name = glyph_procedure(path, span);
      if (name) {
        put("M ");
        put_number(span.origin_x);
        put_number(span.origin_y);
        put("translate [");
        // Frame entries can be very small, so they get eight decimals: 0.00035 at four decimals
        // would be off by a seventh.
        for (double v : span.frame) append_number(m_out, v, 8), m_out += ' ';
        put("0 0] concat ");
        put(*name);
        // R brings back the page matrix before the path is painted, so the pen is not scaled by
        // the glyph's frame. The points already added stay where they are.
        put(" R\n");
        on_line = 0;
        i = span.end;
        ++next_glyph;
        continue;
      }
    }
    const PathElement& e = elements[i];
    switch (e.op) {
      case PathOp::Move: put_number(e.v[0]), put_number(e.v[1]), put("m "); break;
      case PathOp::Line: put_number(e.v[0]), put_number(e.v[1]), put("l "); break;
      case PathOp::Curve:
        for (int k = 0; k < 6; ++k) put_number(e.v[static_cast<std::size_t>(k)]);
        put("c ");
        break;
      case PathOp::Close: put("h "); break;
    }
    if (++on_line >= 4) {
      put("\n");
      on_line = 0;
    }
    ++i;
  }
  if (on_line > 0) put("\n");
}

// glyph_procedure: the run in glyph units; the same outline gets the same name.
std::optional<std::string> PsCanvas::glyph_procedure(const PathBuilder& path,
                                                     const GlyphSpan& span) {
  // Plain names rather than a structured binding: the lambda below uses them, which clang 14
  // (the fuzz build's compiler) does not allow for bindings.
  const auto [fa, fb, fc, fd] = span.frame;
  const double a = fa, b = fb, c = fc, d = fd;
  const double det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  auto to_glyph = [&](double px, double py, std::string& out) {
    px -= span.origin_x;
    py -= span.origin_y;
    append_number(out, (d * px - c * py) / det, kGlyphDecimals);
    out += ' ';
    append_number(out, (a * py - b * px) / det, kGlyphDecimals);
    out += ' ';
  };
  std::string body;
  for (std::size_t i = span.first; i < span.end; ++i) {
    const PathElement& e = path.elements()[i];
    switch (e.op) {
      case PathOp::Move: to_glyph(e.v[0], e.v[1], body), body += "m "; break;
      case PathOp::Line: to_glyph(e.v[0], e.v[1], body), body += "l "; break;
      case PathOp::Curve:
        to_glyph(e.v[0], e.v[1], body);
        to_glyph(e.v[2], e.v[3], body);
        to_glyph(e.v[4], e.v[5], body);
        body += "c ";
        break;
      case PathOp::Close: body += "h "; break;
    }
  }
  auto known = m_glyph_names.find(body);
  if (known != m_glyph_names.end()) return known->second;
  std::string name = "G" + std::to_string(span.font) + "_" + std::to_string(span.code);
  int variant = m_glyph_variants[name]++;
  if (variant > 0) name += "_" + std::to_string(variant);
  put("/" + name + " {" + body + "} bind def\n");
  m_glyph_names.emplace(std::move(body), name);
  return name;
}

// define_font: a Type 3 font in glyph units (scaled by 1000, so that its text space is glyph
// units); BuildGlyph finds the glyph's procedure by name, BuildChar by code. The names of a
// code the glyph names file leaves out, or that another code took first, are made from it.
// Every code's characters go into GlyphNames2Unicode at once: ghostscript reads the map when
// it first meets the font.
void PsCanvas::define_font(int font) {
  Type3Font& type3 = m_fonts[font];
  std::map<std::string, int> taken;
  std::string characters;
  for (int code = 1; code < kFontCodes; ++code) {
    const GlyphMeaning meaning = m_options.glyphs->glyph_meaning(font, code);
    std::string name = meaning.name;
    if (name.empty() || name == ".notdef" || taken.count(name))
      name = "g" + std::to_string(code);
    taken.emplace(name, code);
    if (!meaning.text.empty()) characters += "/" + name + " " + utf16_hex(meaning.text) + (code % 6 ? " " : "\n");
    type3.names[static_cast<std::size_t>(code)] = name;
  }
  const std::string id = std::to_string(font);
  put("/KVD" + id + " 12 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def\n"
      "/FontBBox [-4000 -4000 4000 4000] def /FontName /KVEL-F" + id + " def\n/Encoding [/.notdef");
  for (int code = 1; code < kFontCodes; ++code) {
    put(code % 8 == 0 ? "\n/" : " /");
    put(type3.names[static_cast<std::size_t>(code)]);
  }
  put("] def\n/CharProcs 64 dict dup /.notdef {0 0 setcharwidth} put def\n"
      "/FontInfo 2 dict dup /GlyphNames2Unicode << " + characters + ">> put def\n"
      "/BuildGlyph {exch /CharProcs get exch 2 copy known not {pop /.notdef} if get exec} bind def\n"
      "/BuildChar {1 index /Encoding get exch get 1 index /BuildGlyph get exec} bind def\n"
      "end def\n/F" + id + " /KVEL-F" + id + " KVD" + id + " definefont 1000 scalefont def\n");
}

// define_glyph: the glyph's procedure, its advance, its outline in glyph units filled. The glyph is not cached (setcharwidth): it is
// painted as its outline each time, at its exact place, as every other path is.
void PsCanvas::define_glyph(const GlyphUse& use) {
  Type3Font& type3 = m_fonts[use.font];
  const std::size_t code = static_cast<std::size_t>(use.code);
  type3.defined[code] = true;
  const std::string id = std::to_string(use.font);
  const GlyphShape& shape = *use.shape;
  put("KVD" + id + " /CharProcs get /" + type3.names[code] + " {");
  append_number(m_out, use.meaning->advance * 1000, kGlyphDecimals);
  put(" 0 setcharwidth\n");
  int on_line = 0;
  for (const PathElement& e : shape.path.elements()) {
    const int numbers = e.op == PathOp::Curve ? 6 : e.op == PathOp::Close ? 0 : 2;
    for (int k = 0; k < numbers; ++k)
      append_number(m_out, e.v[static_cast<std::size_t>(k)], kGlyphDecimals), m_out += ' ';
    put(e.op == PathOp::Move ? "m " : e.op == PathOp::Line ? "l " : e.op == PathOp::Curve ? "c " : "h ");
    if (++on_line >= 4) put("\n"), on_line = 0;
  }
  put("f} bind put\n");
}

// show_glyph: the font's glyph by code; glyphs of one font, frame and colour in a row are
// shown together.
void PsCanvas::show_glyph(const GlyphUse& use, const Rgb& colour) {
  if (use.code < 1 || use.code >= kFontCodes) return;
  if (!m_run.codes.empty() && (m_run.font != use.font || m_run.frame != use.frame ||
                               !(m_run.colour == colour) || m_run.codes.size() >= kLongestRun))
    flush_glyphs();
  if (m_run.codes.empty()) leave_postscript();
  if (!m_fonts.count(use.font)) define_font(use.font);
  if (!m_fonts[use.font].defined[static_cast<std::size_t>(use.code)]) define_glyph(use);
  m_run.font = use.font;
  m_run.frame = use.frame;
  m_run.colour = colour;
  m_run.codes.push_back(use.code);
  m_run.origins.push_back({use.origin_x, use.origin_y});
}

// flush_glyphs: the run's codes with xyshow's steps from glyph to glyph in text space (glyph
// units, through the frame's inverse), placed at the first glyph's origin under the frame.
void PsCanvas::flush_glyphs() {
  if (m_run.codes.empty()) return;
  set_colour(m_run.colour);
  // Plain names, not a structured binding: the lambda below uses them (clang 14).
  const double a = m_run.frame[0], b = m_run.frame[1], c = m_run.frame[2], d = m_run.frame[3];
  const double det = a * d - b * c;
  put("<");
  char hex[4];
  // Lines are kept short (DSC asks for at most 255 characters).
  for (std::size_t i = 0; i < m_run.codes.size(); ++i) {
    if (i > 0 && i % kCodesPerLine == 0) m_out += '\n';
    std::snprintf(hex, sizeof hex, "%02X", m_run.codes[i]);
    m_out += hex;
  }
  put("> [");
  // Each glyph's place from the first, rounded as the steps are written, so that the
  // rounding does not add up along the run.
  const double grain = std::pow(10.0, kGlyphDecimals);
  auto place = [&](const Point& p) -> Point {
    const double dx = p.x - m_run.origins.front().x, dy = p.y - m_run.origins.front().y;
    return {std::round((d * dx - c * dy) / det * grain) / grain, std::round((a * dy - b * dx) / det * grain) / grain};
  };
  Point at{0, 0};
  for (std::size_t i = 0; i < m_run.codes.size(); ++i) {
    const Point next = i + 1 < m_run.codes.size() ? place(m_run.origins[i + 1]) : at;
    append_number(m_out, next.x - at.x, kGlyphDecimals), m_out += ' ';
    append_number(m_out, next.y - at.y, kGlyphDecimals);
    m_out += (i + 1) % kStepsPerLine == 0 ? '\n' : ' ';
    at = next;
  }
  put("] ");
  put_number(m_run.origins.front().x);
  put_number(m_run.origins.front().y);
  put("[");
  char number[32];
  for (double v : m_run.frame) {
    std::snprintf(number, sizeof number, "%.9g ", v);
    m_out += number;
  }
  put("0 0] F" + std::to_string(m_run.font) + " X\n");
  m_run.codes.clear();
  m_run.origins.clear();
}

// show_characters: the code's glyph of the Type 3 font is left empty (the outline is drawn
// as a path), so that only its name and characters are shown.
void PsCanvas::show_characters(const GlyphUse& use) {
  static const GlyphShape kNothing;
  GlyphUse text_only = use;
  text_only.shape = &kNothing;
  show_glyph(text_only, m_colour.value_or(Rgb{}));
}

void PsCanvas::set_colour(const Rgb& colour) {
  if (m_colour && *m_colour == colour) return;
  append_number(m_out, colour.red, 4), m_out += ' ';
  append_number(m_out, colour.green, 4), m_out += ' ';
  append_number(m_out, colour.blue, 4);
  put(" rg\n");
  m_colour = colour;
}

void PsCanvas::fill(const PathBuilder& path, FillRule rule, const Rgb& colour) {
  // This comes before the colour, which would otherwise be written onto an open included line and
  // then be forgotten when write_path leaves the included PostScript.
  leave_postscript();
  set_colour(colour);
  write_path(path);
  put(rule == FillRule::EvenOdd ? "ef\n" : "f\n");
}

void PsCanvas::stroke(const PathBuilder& path, const Pen& pen, const Rgb& colour) {
  leave_postscript();
  set_colour(colour);
  // Only the pen settings that differ are written, and the size tells whether any were. An empty
  // buffer may mean that put has just written them out, so it gets the newline too.
  const std::size_t before = m_out.size();
  if (!m_pen || m_pen->width != pen.width) put_number(pen.width), put("w ");
  if (!m_pen || m_pen->cap != pen.cap) put(std::to_string(pen.cap) + " J ");
  if (!m_pen || m_pen->join != pen.join) put(std::to_string(pen.join) + " j ");
  if (!m_pen || m_pen->dashes != pen.dashes || m_pen->dash_offset != pen.dash_offset) {
    put("[");
    for (double dash : pen.dashes) put_number(dash);
    put("] ");
    put_number(pen.dash_offset);
    put("d ");
  }
  if (m_out.size() != before || m_out.empty()) put("\n");
  m_pen = pen;
  write_path(path);
  put("s\n");
}

void PsCanvas::clip(const PathBuilder& path, FillRule rule) {
  write_path(path);
  put(rule == FillRule::EvenOdd ? "eW\n" : "W\n");
}

void PsCanvas::save_clip() {
  leave_postscript();
  put("gsave\n");
}

void PsCanvas::restore_clip() {
  leave_postscript();
  put("grestore\n");
  // grestore brings back the colour and pen from the time of the gsave, which need not be the ones
  // written last.
  forget_settings();
}

// comment: one line, its line ends made blanks.
void PsCanvas::comment(std::string_view text) {
  flush_glyphs();
  std::string line = "% ";
  for (char ch : text) line += (ch == '\n' || ch == '\r') ? ' ' : ch;
  while (line.size() > 2 && line.back() == ' ') line.pop_back();
  put(line + "\n");
}

// postscript_line: verbatim, under the page matrix of its coordinates. A text may be a piece
// of a longer line: nothing is added to it, and the next text of our own starts a new line.
void PsCanvas::postscript_line(std::string_view text, const Matrix& matrix) {
  flush_glyphs();
  if (!m_in_postscript || !m_postscript_matrix || !(*m_postscript_matrix == matrix)) {
    end_postscript_piece();
    put("KVbase setmatrix ");
    put_matrix(matrix);
    put("concat\n");
    m_postscript_matrix = matrix;
  }
  m_in_postscript = true;
  put(text);
  if (!text.empty()) m_piece_open = text.back() != '\n';
  forget_settings();
}

void PsCanvas::end_postscript_piece() {
  if (m_piece_open) put("\n");
  m_piece_open = false;
}

void PsCanvas::leave_postscript() {
  flush_glyphs();
  if (!m_in_postscript) return;
  end_postscript_piece();
  put("KVbase setmatrix\n");
  m_in_postscript = false;
  m_postscript_matrix.reset();
  forget_settings();
}

void PsCanvas::forget_settings() {
  m_colour.reset();
  m_pen.reset();
}

// embed_eps: the file as a document of its own. Its state is saved and the counts of the
// stacks kept (in userdict, which the file cannot pop); showpage and the like are made
// harmless; the picture is placed and clipped to its box. These are put in userdict after
// the save, so that the restore gives an including picture (our own EPS output included in
// another drawing) its own values back. The text is read through a
// SubFileDecode filter that ends at a mark the text does not hold, and run under `stopped`,
// so a file that is cut short or fails stops itself and no more: the rest of it is skipped,
// both stacks are cleaned back to their counts, our dictionary is put back if the file took
// it off (found as it was, not by a name the file may have defined again), and the saved
// state is restored, by the procedure KVEL$end of the prolog.
EpsOutcome PsCanvas::embed_eps(std::string_view text, const EpsPlacement& placement) {
  leave_postscript();
  std::string mark = "%KVEL-end-of-included-file";
  while (text.find(mark) != std::string_view::npos) mark += "-";
  put("currentdict save userdict /KVEL$inc 3 -1 roll put userdict /KVEL$dict 3 -1 roll put\n"
      "count userdict /KVEL$ops 3 -1 roll put countdictstack userdict /KVEL$dicts 3 -1 roll put\n"
      "userdict begin /showpage {} def /copypage {} def /erasepage {} def /quit {} def\n"
      "/exitserver {pop} def /a4small {} def /legal {} def /letter {} def /note {} def\n");
  put("KVbase setmatrix ");
  put_matrix(placement.to_page);
  put("concat\n");
  put_number(placement.x1);
  put_number(placement.y1);
  put_number(placement.x2 - placement.x1);
  put_number(placement.y2 - placement.y1);
  put("rectclip newpath\n0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin 10 setmiterlimit "
      "[] 0 setdash false setstrokeadjust\n"
      "/KVEL$file currentfile << /EODCount 0 /EODString (");
  put(mark);
  put(") >> /SubFileDecode filter def\n"
      "{KVEL$file cvx stopped {$error /newerror false put} if KVEL$file flushfile} exec\n"
      "%%BeginDocument: included.eps\n");
  put(text);
  if (text.empty() || (text.back() != '\n' && text.back() != '\r')) put("\n");
  put("%%EndDocument\n");
  put(mark);
  put("\nuserdict /KVEL$end get exec\n");
  forget_settings();
  return {true, ""};
}

}  // namespace kvel
