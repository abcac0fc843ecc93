#include "font_builder.h"
#include "tfm.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "encodings.h"
#include "glyph_characters.h"
#include "hershey.h"
#include "marker_shapes.h"
#include "outline.h"
#include "text/glyph_names.h"
#include "text/font_metrics.h"
#include "text/vector_glyphs.h"

namespace kvel::fontbuild {

namespace {

// Tolerances (in thousandths of the em) tried in turn until a font's glyph data fits; the
// coarse ones are reported when used. 3 units of a 10 cm high text are 0.3 mm, less than a
// pixel of the screen's page.
constexpr std::array<double, 4> kFineTolerances = {0.0, 0.25, 0.5, 0.75};
constexpr std::array<double, 4> kCoarseTolerances = {1.0, 1.5, 2.0, 3.0};
constexpr int kMaxListLength = 255;  // a ligature or kern count is one byte
constexpr int kAlwaysKept = 2;       // priority of the glyphs that are never dropped

struct Glyph {
  bool present = false;
  std::string name;
  std::vector<std::uint32_t> characters;  // what the glyph stands for
  Shape shape;
  CharMetric metric;
  int priority = 1;
};

struct Ligature {
  int first, next, result;
};
struct Kern {
  int first, next;
  double amount;
};

// TeX's ligatures of the Computer Modern text fonts that no AFM file lists.
constexpr std::array<std::array<const char*, 3>, 6> kTexLigatures = {{
    {"hyphen", "hyphen", "endash"},
    {"endash", "hyphen", "emdash"},
    {"quoteleft", "quoteleft", "quotedblleft"},
    {"quoteright", "quoteright", "quotedblright"},
    {"exclam", "quoteleft", "exclamdown"},
    {"question", "quoteleft", "questiondown"},
}};

// The standard f-ligatures, for the proportional URW faces: their AFM files list none although
// the fonts have the glyphs. Each is added only where the font has all three glyphs.
constexpr std::array<std::array<const char*, 3>, 5> kStandardFLigatures = {{
    {"f", "i", "fi"},
    {"f", "l", "fl"},
    {"f", "f", "ff"},
    {"ff", "i", "ffi"},
    {"ff", "l", "ffl"},
}};

// The metric record of an AFM glyph: AFM units are thousandths of the em, our unit.
CharMetric afm_metric(const AfmGlyph& g) {
  return {static_cast<float>(g.width / 1000), 0, static_cast<float>(g.box[0] / 1000),
          static_cast<float>(g.box[1] / 1000), static_cast<float>(g.box[2] / 1000),
          static_cast<float>(g.box[3] / 1000)};
}

// The metric record of a shape drawn in this tool, with its bounding box.
CharMetric shape_metric(const Shape& shape, double width) {
  CharMetric m;
  m.width = static_cast<float>(width / 1000);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (shape_bounds(shape, x1, y1, x2, y2)) {
    m.x1 = static_cast<float>(x1 / 1000);
    m.y1 = static_cast<float>(y1 / 1000);
    m.x2 = static_cast<float>(x2 / 1000);
    m.y2 = static_cast<float>(y2 / 1000);
  }
  return m;
}

// The glyph programs of a font at one tolerance, and the length of the glyph data they make
// when identical programs are stored once.
struct Encoded {
  std::array<std::vector<std::uint8_t>, 256> programs;
  std::map<std::vector<std::uint8_t>, int> users;  // glyphs of each distinct program
  int total = 0;

  // Takes code c out of the data.
  void drop(int c) {
    auto& program = programs[static_cast<std::size_t>(c)];
    if (program.empty()) return;
    if (--users[program] == 0) total -= static_cast<int>(program.size());
    program.clear();
  }
};

// encode_all: every present glyph at `tolerance`.
Encoded encode_all(const std::array<Glyph, 256>& glyphs, double tolerance, SimplifyStats& stats) {
  Encoded e;
  for (int c = 1; c < 256; ++c) {
    if (!glyphs[static_cast<std::size_t>(c)].present) continue;
    auto& program = e.programs[static_cast<std::size_t>(c)];
    program = encode_shape(glyphs[static_cast<std::size_t>(c)].shape, tolerance, stats);
    if (!program.empty() && e.users[program]++ == 0) e.total += static_cast<int>(program.size());
  }
  return e;
}

// Writes `bytes` to the file at `path`.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out && std::fclose(out) != 0) ok = false;
  if (!ok) error = "cannot write " + path;
  return ok;
}

}  // namespace

FontBuilder::FontBuilder(const SourceDirs& dirs, const std::string& out_dir)
    : m_dirs(dirs), m_out_dir(out_dir) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) m_library = library;
}

// The faces go before the FreeType library that made them.
FontBuilder::~FontBuilder() {
  m_sources.clear();
  if (m_library) FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

// source: SOURCE.t1 (URW) or SOURCE.pfb (Latin Modern) with SOURCE.afm.
FontBuilder::Source* FontBuilder::source(SourceKind kind, const std::string& name, std::string& error) {
  std::string key = (kind == SourceKind::Urw ? "urw:" : "lm:") + name;
  auto found = m_sources.find(key);
  if (found != m_sources.end()) return &found->second;
  std::string outline = kind == SourceKind::Urw ? m_dirs.urw + "/" + name + ".t1"
                                                : m_dirs.lm_type1 + "/" + name + ".pfb";
  std::string metrics = kind == SourceKind::Urw ? m_dirs.urw + "/" + name + ".afm"
                                                : m_dirs.lm_afm + "/" + name + ".afm";
  if (!m_library) {
    error = "FreeType could not be started";
    return nullptr;
  }
  Source s;
  s.face = std::make_unique<Type1Face>(static_cast<FT_Library>(m_library), outline);
  if (!s.face->is_open()) {
    error = "cannot open the outlines " + outline;
    return nullptr;
  }
  if (!read_afm(metrics, s.afm, error)) return nullptr;
  return &m_sources.emplace(key, std::move(s)).first->second;
}

// build: glyphs, ligatures, kerns and header from the sources, fitted, then written.
bool FontBuilder::build(const FontSpec& font, FontReport& report, std::string& error) {
  std::array<Glyph, 256> glyphs;
  std::vector<Ligature> ligatures;
  std::vector<Kern> kerns;
  FontMetricHeader header;
  Source* main = nullptr;

  if (font.kind == SourceKind::LatinModern || font.kind == SourceKind::Urw) {
    main = source(font.kind, font.source, error);
    if (!main) return false;
    Encoding encoding;
    if (font.encoding == "text") {
      encoding = text_encoding();
    } else if (font.encoding == "builtin") {
      for (const auto& [name, g] : main->afm.glyphs)
        if (g.code >= 0 && g.code < 256) encoding[static_cast<std::size_t>(g.code)] = {name};
    } else if (!read_enc_file(m_dirs.lm_enc + "/" + font.encoding, encoding, error)) {
      return false;
    }
    // Code 0 cannot hold a glyph (word 0 of the index is the data length): its glyph moves
    // to code 128 where that is free (the TeX math encodings leave 128 to 255 unused).
    constexpr std::size_t kCodeZeroMovesTo = 128;
    if (!encoding[0].empty()) {
      if (encoding[kCodeZeroMovesTo].empty()) {
        encoding[kCodeZeroMovesTo] = encoding[0];
        report.notes.push_back("code 0 (" + encoding[0].front() + ") is at " + std::to_string(kCodeZeroMovesTo));
      } else {
        report.notes.push_back("code 0 cannot hold a glyph: " + encoding[0].front() + " is left out");
      }
      encoding[0].clear();
    }
    for (int c = 0; c < 256; ++c) {
      for (const std::string& name : encoding[static_cast<std::size_t>(c)]) {
        auto afm = main->afm.glyphs.find(name);
        if (afm == main->afm.glyphs.end()) continue;
        std::optional<Shape> shape = main->face->glyph_shape(name);
        if (!shape) continue;
        Glyph& g = glyphs[static_cast<std::size_t>(c)];
        g.present = true;
        g.name = name;
        g.characters = glyph_characters(name, *main->face);
        g.shape = *shape;
        g.metric = afm_metric(afm->second);
        g.priority = font.encoding == "text" ? text_code_priority(c) : 1;
        break;
      }
      if (!glyphs[static_cast<std::size_t>(c)].present && font.encoding == "text" &&
          text_code_priority(c) == kAlwaysKept)
        report.missing.push_back(std::to_string(c) + " " + encoding[static_cast<std::size_t>(c)].front());
    }
    // The math faces (TeX encodings, indexed as their TFM files are) keep their italic
    // corrections in the metric record's spare word.
    if (font.kind == SourceKind::LatinModern && font.encoding != "text" && !m_dirs.lm_tfm.empty()) {
      std::array<double, 256> italic{};
      std::string tfm_error;
      if (read_tfm_italics(m_dirs.lm_tfm + "/" + font.source + ".tfm", italic, tfm_error)) {
        for (int c = 0; c < 256; ++c) {
          const int tfm_code = c == static_cast<int>(kCodeZeroMovesTo) ? 0 : c;
          Glyph& g = glyphs[static_cast<std::size_t>(c)];
          if (g.present) g.metric.reserved = static_cast<float>(italic[static_cast<std::size_t>(tfm_code)]);
        }
      } else {
        report.notes.push_back("no italic corrections: " + tfm_error);
      }
    }
    for (const GlyphOverride& o : font.overrides) {
      Source* other = source(font.kind, o.source, error);
      if (!other) return false;
      auto afm = other->afm.glyphs.find(o.glyph);
      std::optional<Shape> shape = other->face->glyph_shape(o.glyph);
      if (afm == other->afm.glyphs.end() || !shape) {
        error = "font " + o.source + " has no glyph " + o.glyph;
        return false;
      }
      Glyph& g = glyphs[static_cast<std::size_t>(o.code)];
      g = {true, o.glyph, glyph_characters(o.glyph, *other->face), *shape,
           afm_metric(afm->second), kAlwaysKept};
      report.notes.push_back("code " + std::to_string(o.code) + " is " + o.glyph + " of " + o.source);
    }
    // The codes of each glyph name: ligature results go to the first, kerns to all.
    std::multimap<std::string, int> codes_of;
    for (int c = 1; c < 256; ++c)
      if (glyphs[static_cast<std::size_t>(c)].present) codes_of.emplace(glyphs[static_cast<std::size_t>(c)].name, c);
    auto first_code = [&](const std::string& name) {
      auto it = codes_of.find(name);
      return it == codes_of.end() ? 0 : it->second;
    };
    std::set<int> overridden;
    for (const GlyphOverride& o : font.overrides) overridden.insert(o.code);
    for (int c = 1; c < 256; ++c) {
      const Glyph& g = glyphs[static_cast<std::size_t>(c)];
      if (!g.present || overridden.count(c)) continue;
      auto afm = main->afm.glyphs.find(g.name);
      if (afm == main->afm.glyphs.end()) continue;
      for (const auto& [next, result] : afm->second.ligatures) {
        int n = first_code(next), r = first_code(result);
        if (n && r) ligatures.push_back({c, n, r});
      }
      if (font.tex_ligatures)
        for (const auto& lig : kTexLigatures)
          if (g.name == lig[0] && first_code(lig[1]) && first_code(lig[2]))
            ligatures.push_back({c, first_code(lig[1]), first_code(lig[2])});
      if (font.kind == SourceKind::Urw && !font.mono_spacing)
        for (const auto& lig : kStandardFLigatures)
          if (g.name == lig[0] && first_code(lig[1]) && first_code(lig[2]))
            ligatures.push_back({c, first_code(lig[1]), first_code(lig[2])});
    }
    for (const KernPair& pair : main->afm.kerns) {
      if (pair.amount == 0) continue;
      auto firsts = codes_of.equal_range(pair.first);
      auto seconds = codes_of.equal_range(pair.second);
      for (auto a = firsts.first; a != firsts.second; ++a)
        for (auto b = seconds.first; b != seconds.second; ++b)
          if (!overridden.count(a->second) && !overridden.count(b->second))
            kerns.push_back({a->second, b->second, pair.amount / 1000});
    }
    // The header: TeX's space parameters where the AFM file records them, else the space
    // glyph's width with half of it as stretch and a third as shrink.
    const AfmFont& afm = main->afm;
    double space = glyphs[32].present ? glyphs[32].metric.width : 0;
    if (afm.tex_dimension[2]) {
      header.space = static_cast<float>(*afm.tex_dimension[2]);
      header.stretch = static_cast<float>(afm.tex_dimension[3].value_or(0));
      header.shrink = static_cast<float>(afm.tex_dimension[4].value_or(0));
    } else {
      header.space = static_cast<float>(space);
      header.stretch = font.mono_spacing ? 0.0f : static_cast<float>(space / 2);
      header.shrink = font.mono_spacing ? 0.0f : static_cast<float>(space / 3);
    }
    header.slant = afm.tex_dimension[1] ? static_cast<float>(*afm.tex_dimension[1])
                                        : static_cast<float>(std::tan(-afm.italic_angle * std::numbers::pi / 180));
    for (int i = 0; i < 4; ++i) header.box[static_cast<std::size_t>(i)] = static_cast<float>(afm.box[i] / 1000);
  } else if (font.kind == SourceKind::Hershey) {
    std::vector<HersheyGlyph> hershey;
    if (!read_hershey(m_dirs.hershey + "/" + font.source + ".jhf", hershey, error)) return false;
    for (std::size_t i = 0; i < hershey.size() && 32 + i < 127; ++i) {
      Glyph& g = glyphs[32 + i];
      double width = 0;
      g.name = text_encoding()[32 + i].front();
      g.characters = {static_cast<std::uint32_t>(32 + i)};
      g.shape = hershey_shape(hershey[i], width);
      g.metric = shape_metric(g.shape, width);
      g.present = true;
      g.priority = kAlwaysKept;
    }
    double space = glyphs[32].metric.width;
    header.space = static_cast<float>(space);
    header.stretch = static_cast<float>(space / 2);
    header.shrink = static_cast<float>(space / 3);
  } else {
    for (int c = 1; c < 256; ++c) {
      double width = 0;
      std::optional<Shape> shape = marker_shape(c, width);
      if (!shape) continue;
      Glyph& g = glyphs[static_cast<std::size_t>(c)];
      g = {true, "marker" + std::to_string(c), {}, *shape, shape_metric(*shape, width), kAlwaysKept};
    }
  }

  // Fit the glyph data below the limit: finer tolerances first, then (reported) the coarser
  // ones, whose differences stay below a screen pixel at 10 cm text height, and only then drop
  // the glyphs that matter least, at the coarsest tolerance.
  constexpr int kLimit = vector_file::kMaxGlyphData;
  std::set<int> dropped;
  SimplifyStats stats;
  Encoded encoded;
  bool fits = false;
  std::vector<double> tolerances(kFineTolerances.begin(), kFineTolerances.end());
  tolerances.insert(tolerances.end(), kCoarseTolerances.begin(), kCoarseTolerances.end());
  for (double tolerance : tolerances) {
    stats = {};
    encoded = encode_all(glyphs, tolerance, stats);
    report.tolerance = tolerance;
    if (encoded.total < kLimit) {
      fits = true;
      if (tolerance > kFineTolerances.back())
        report.notes.push_back("needed a tolerance of " + std::to_string(tolerance) + " units");
      break;
    }
  }
  // The glyphs that may go, least important first, highest code first among equals.
  std::vector<int> order;
  for (int c = 1; c < 256; ++c)
    if (glyphs[static_cast<std::size_t>(c)].present && glyphs[static_cast<std::size_t>(c)].priority < kAlwaysKept)
      order.push_back(c);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return std::tie(glyphs[static_cast<std::size_t>(a)].priority, b) <
           std::tie(glyphs[static_cast<std::size_t>(b)].priority, a);
  });
  for (std::size_t i = 0; !fits && i < order.size(); ++i) {
    // A glyph whose program another code shares costs nothing.
    const auto& program = encoded.programs[static_cast<std::size_t>(order[i])];
    if (!program.empty() && encoded.users[program] > 1) continue;
    dropped.insert(order[i]);
    encoded.drop(order[i]);
    fits = encoded.total < kLimit;
  }
  if (!fits) {
    // The text faces keep printable ASCII and the Latin-1 letters: a build that would drop
    // one of them fails here rather than making letters of width 0.
    error = "the glyphs that must stay take " + std::to_string(encoded.total) + " bytes, more than the limit";
    return false;
  }
  report.dropped.assign(dropped.begin(), dropped.end());
  if (stats.curves_to_lines || stats.curves_merged || stats.lines_merged || stats.segments_dropped)
    report.notes.push_back("simplified: " + std::to_string(stats.curves_to_lines) + " curves to lines, " +
                           std::to_string(stats.curves_merged) + " curves and " +
                           std::to_string(stats.lines_merged) + " lines merged, " +
                           std::to_string(stats.segments_dropped) + " empty pieces dropped");
  auto kept = [&](int c) {
    return c > 0 && c < 256 && glyphs[static_cast<std::size_t>(c)].present && !dropped.count(c);
  };

  // The vector file: the index, then the programs, identical ones stored once.
  std::vector<std::uint8_t> data;
  std::array<std::uint16_t, vector_file::kIndexWords> index{};
  std::map<std::vector<std::uint8_t>, int> stored;
  for (int c = 1; c < 256; ++c) {
    const std::vector<std::uint8_t>& program = encoded.programs[static_cast<std::size_t>(c)];
    if (!kept(c) || program.empty()) continue;
    auto found = stored.find(program);
    if (found == stored.end()) {
      found = stored.emplace(program, static_cast<int>(data.size())).first;
      data.insert(data.end(), program.begin(), program.end());
    }
    index[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(found->second);
    ++report.glyphs;
  }
  const auto length = static_cast<std::uint16_t>(data.size());
  index[0] = length;
  for (int c = 1; c < 256; ++c)
    if (!kept(c) || encoded.programs[static_cast<std::size_t>(c)].empty())
      index[static_cast<std::size_t>(c)] = length;  // the empty program in the pad
  std::vector<std::uint8_t> fve(vector_file::kIndexBytes);
  for (int c = 0; c < vector_file::kIndexWords; ++c)
    font_bytes::store_u16(fve, 2 * static_cast<std::size_t>(c), index[static_cast<std::size_t>(c)]);
  fve.insert(fve.end(), data.begin(), data.end());
  report.data_bytes = static_cast<int>(data.size());

  // The metric file.
  std::vector<std::uint8_t> fmt;
  auto raw_header = header.encode();
  fmt.insert(fmt.end(), raw_header.begin(), raw_header.end());
  for (int c = 0; c < 256; ++c) {
    CharMetric m = kept(c) ? glyphs[static_cast<std::size_t>(c)].metric : CharMetric{};
    auto raw = m.encode();
    fmt.insert(fmt.end(), raw.begin(), raw.end());
  }
  for (int c = 1; c < 256; ++c) {
    if (!kept(c)) continue;
    std::vector<std::pair<int, int>> ligs;
    for (const Ligature& l : ligatures)
      if (l.first == c && kept(l.next) && kept(l.result) &&
          std::none_of(ligs.begin(), ligs.end(), [&](auto& p) { return p.first == l.next; }))
        ligs.emplace_back(l.next, l.result);
    std::vector<std::pair<int, double>> ks;
    for (const Kern& k : kerns)
      if (k.first == c && kept(k.next) &&
          std::none_of(ks.begin(), ks.end(), [&](auto& p) { return p.first == k.next; }))
        ks.emplace_back(k.next, k.amount);
    if (ligs.size() > kMaxListLength) ligs.resize(kMaxListLength);
    if (ks.size() > kMaxListLength) {
      std::stable_sort(ks.begin(), ks.end(), [](auto& a, auto& b) { return std::fabs(a.second) > std::fabs(b.second); });
      report.notes.push_back("code " + std::to_string(c) + " keeps its " + std::to_string(kMaxListLength) +
                             " largest of " + std::to_string(ks.size()) + " kerns");
      ks.resize(kMaxListLength);
    }
    if (ligs.empty() && ks.empty()) continue;
    fmt.push_back(static_cast<std::uint8_t>(c));
    fmt.push_back(static_cast<std::uint8_t>(ligs.size()));
    for (auto& l : ligs) fmt.push_back(static_cast<std::uint8_t>(l.first));
    for (auto& l : ligs) fmt.push_back(static_cast<std::uint8_t>(l.second));
    fmt.push_back(static_cast<std::uint8_t>(ks.size()));
    for (auto& k : ks) fmt.push_back(static_cast<std::uint8_t>(k.first));
    for (auto& k : ks) {
      std::array<std::uint8_t, metric_file::kKernRecordBytes> record{};
      font_bytes::store_f32(record, 0, static_cast<float>(k.second));
      fmt.insert(fmt.end(), record.begin(), record.end());
    }
    report.ligatures += static_cast<int>(ligs.size());
    report.kerns += static_cast<int>(ks.size());
  }
  fmt.push_back(metric_file::kEndOfLigKern);

  // The glyph names file: each kept glyph's name and characters.
  std::string names = "! " + font.name + ": code, glyph name, the characters (hexadecimal)\n";
  for (int c = 1; c < 256; ++c) {
    if (!kept(c)) continue;
    const Glyph& g = glyphs[static_cast<std::size_t>(c)];
    std::string name = g.name.empty() ? "g" + std::to_string(c) : g.name;
    names += glyph_name_line({c, name, g.characters}) + "\n";
  }
  std::vector<std::uint8_t> fnm(names.begin(), names.end());

  return write_file(m_out_dir + "/" + font.vector_file, fve, error) &&
         write_file(m_out_dir + "/" + font.metric_file, fmt, error) &&
         write_file(m_out_dir + "/" + glyph_names_file(font.vector_file), fnm, error);
}

}  // namespace kvel::fontbuild
