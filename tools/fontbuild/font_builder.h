// Builds one font of the list: collects its glyphs from the sources, fits their programs into
// the vector file's limit and writes the metric file (.FMT) and the vector file (.FVE).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "afm.h"
#include "font_list.h"
#include "type1_face.h"

namespace kvel::fontbuild {

// Where the source fonts are.
struct SourceDirs {
  std::string lm_type1;
  std::string lm_afm;
  std::string lm_enc;
  std::string lm_tfm;  // TFM files: the italic corrections of the math faces
  std::string urw;
  std::string hershey;
};

// What building a font came to, for the tool's report.
struct FontReport {
  int glyphs = 0;
  int data_bytes = 0;
  double tolerance = 0;
  int ligatures = 0;
  int kerns = 0;
  std::vector<int> dropped;             // codes whose glyphs did not fit
  std::vector<std::string> missing;     // printable ASCII glyphs the sources lack
  std::vector<std::string> notes;       // anything else worth saying
};

class FontBuilder {
 public:
  FontBuilder(const SourceDirs& dirs, const std::string& out_dir);
  ~FontBuilder();
  FontBuilder(const FontBuilder&) = delete;
  FontBuilder& operator=(const FontBuilder&) = delete;

  // Builds `font`; false (with `error` set) when a source is missing or the font cannot be
  // made to fit.
  bool build(const FontSpec& font, FontReport& report, std::string& error);

 private:
  struct Source {
    std::unique_ptr<Type1Face> face;
    AfmFont afm;
  };
  // The Type 1 source `name` of `kind` (loaded once); null with `error` set when missing.
  Source* source(SourceKind kind, const std::string& name, std::string& error);

  SourceDirs m_dirs;
  std::string m_out_dir;
  void* m_library = nullptr;  // FT_Library
  std::map<std::string, Source> m_sources;
};

}  // namespace kvel::fontbuild
