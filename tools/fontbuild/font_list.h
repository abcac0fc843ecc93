// The list of fonts the build makes (tools/fontbuild/fonts.list). One font a line:
//
//   NAME NUMBER METRIC-FILE VECTOR-FILE KIND SOURCE [OPTION ...] [-- DESCRIPTION]
//
// KIND is `lm` (Latin Modern: SOURCE.pfb and SOURCE.afm), `urw` (URW base 35: SOURCE.t1 and
// SOURCE.afm), `hershey` (SOURCE.jhf) or `marker` (the marker shapes; SOURCE is `-`).
// Options:
//   enc=text | enc=builtin | enc=FILE.enc   the encoding (default text, see encodings.h)
//   ligatures=tex                           TeX's dash, quote and Spanish-mark ligatures
//   glyph=CODE:SOURCE:NAME                  code CODE takes glyph NAME of font SOURCE
//   spacing=mono                            the inter-word space neither stretches nor shrinks
// `#` starts a comment; a line starting with `##` is a heading that font.dat repeats.
#pragma once

#include <string>
#include <vector>

namespace kvel::fontbuild {

enum class SourceKind { LatinModern, Urw, Hershey, Marker };

struct GlyphOverride {
  int code = 0;
  std::string source;
  std::string glyph;
};

struct FontSpec {
  int line = 0;  // in the list, for messages
  std::string name;
  int number = 0;
  std::string metric_file;
  std::string vector_file;
  SourceKind kind = SourceKind::LatinModern;
  std::string source;
  std::string encoding = "text";
  bool tex_ligatures = false;
  bool mono_spacing = false;
  std::vector<GlyphOverride> overrides;
  std::string description;
};

// One entry of the list: a font, or a heading.
struct ListEntry {
  bool heading = false;
  std::string text;  // the heading's text
  FontSpec font;
};

// Reads the list at `path`; false (with `error` naming the line) on a line it cannot read.
bool read_font_list(const std::string& path, std::vector<ListEntry>& entries, std::string& error);

}  // namespace kvel::fontbuild
