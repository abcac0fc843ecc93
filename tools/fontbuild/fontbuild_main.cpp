// kvel_fontbuild: builds KVEL's font directory from Debian's free fonts.
//
//   kvel_fontbuild --list fonts.list --out DIR --lm-type1 DIR --lm-afm DIR --lm-enc DIR --lm-tfm DIR
//                  --urw DIR --hershey DIR
//
// For each font of the list it writes the metric file and the vector file into the output
// directory, then font.dat, the table that names them all. It prints one line per font (its
// glyph count, the bytes of glyph data, the simplification tolerance) and says what it had
// to simplify or drop to keep the glyph data under the vector file's limit. The exit status
// is 0 when every font was built.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "font_builder.h"
#include "font_list.h"

namespace {

using kvel::fontbuild::FontBuilder;
using kvel::fontbuild::FontReport;
using kvel::fontbuild::FontSpec;
using kvel::fontbuild::ListEntry;
using kvel::fontbuild::SourceDirs;

// Writes font.dat into `out_dir` from the list's entries.
bool write_font_dat(const std::string& out_dir, const std::vector<ListEntry>& entries) {
  std::string path = out_dir + "/font.dat";
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return false;
  std::fprintf(out,
               "! font.dat: KVEL's font table, written by the font build tool from\n"
               "! tools/fontbuild/fonts.list; the font files named here lie beside it.\n"
               "!\n"
               "! One font a line: name (at most 30 characters), number (1 to 99), metric file\n"
               "! (.FMT), vector file (.FVE). What follows the fourth column describes the\n"
               "! font and is not read. Columns are separated by blanks, tabs or commas;\n"
               "! \"!\" starts a comment. A later line with the same number replaces an\n"
               "! earlier one. Names are matched in upper case: RM and rm are one font.\n"
               "! Metrics and glyphs are in thousandths of the text height.\n");
  for (const ListEntry& entry : entries) {
    if (entry.heading) {
      std::fprintf(out, "!\n! %s\n", entry.text.c_str());
      continue;
    }
    const FontSpec& f = entry.font;
    std::fprintf(out, "%-10s %2d  %-14s %-14s %s\n", f.name.c_str(), f.number, f.metric_file.c_str(),
                 f.vector_file.c_str(), f.description.c_str());
  }
  return std::fclose(out) == 0;
}

// The codes of `codes` as a short text: "200-255 180 …".
std::string code_list(const std::vector<int>& codes) {
  std::string text;
  for (std::size_t i = 0; i < codes.size();) {
    std::size_t j = i;
    while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1) ++j;
    if (!text.empty()) text += ' ';
    text += std::to_string(codes[i]);
    if (j > i) text += "-" + std::to_string(codes[j]);
    i = j + 1;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string list, out;
  SourceDirs dirs;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--list") list = value;
    else if (key == "--out") out = value;
    else if (key == "--lm-type1") dirs.lm_type1 = value;
    else if (key == "--lm-afm") dirs.lm_afm = value;
    else if (key == "--lm-enc") dirs.lm_enc = value;
    else if (key == "--lm-tfm") dirs.lm_tfm = value;
    else if (key == "--urw") dirs.urw = value;
    else if (key == "--hershey") dirs.hershey = value;
    else {
      std::fprintf(stderr, "kvel_fontbuild: unknown option %s\n", key.c_str());
      return 2;
    }
  }
  if (list.empty() || out.empty()) {
    std::fprintf(stderr, "usage: kvel_fontbuild --list FILE --out DIR [--lm-type1 DIR --lm-afm DIR "
                         "--lm-enc DIR --lm-tfm DIR --urw DIR --hershey DIR]\n");
    return 2;
  }
  std::vector<ListEntry> entries;
  std::string error;
  if (!kvel::fontbuild::read_font_list(list, entries, error)) {
    std::fprintf(stderr, "kvel_fontbuild: %s\n", error.c_str());
    return 1;
  }
  FontBuilder builder(dirs, out);
  int failures = 0;
  for (const ListEntry& entry : entries) {
    if (entry.heading) continue;
    const FontSpec& font = entry.font;
    FontReport report;
    if (!builder.build(font, report, error)) {
      std::fprintf(stderr, "kvel_fontbuild: %s (%d): %s\n", font.name.c_str(), font.number, error.c_str());
      ++failures;
      continue;
    }
    std::printf("font %2d %-8s %3d glyphs, %5d bytes of glyph data, tolerance %.2f, %d ligatures, %d kerns\n",
                font.number, font.name.c_str(), report.glyphs, report.data_bytes, report.tolerance,
                report.ligatures, report.kerns);
    if (!report.dropped.empty())
      std::printf("        dropped to fit: codes %s\n", code_list(report.dropped).c_str());
    for (const std::string& missing : report.missing)
      std::printf("        the source has no glyph for code %s\n", missing.c_str());
    for (const std::string& note : report.notes) std::printf("        %s\n", note.c_str());
  }
  // font.dat comes last: the build takes it as the sign that the directory is complete.
  if (failures == 0 && !write_font_dat(out, entries)) {
    std::fprintf(stderr, "kvel_fontbuild: cannot write %s/font.dat\n", out.c_str());
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
