// TeX font metric (TFM) files: only the italic corrections, which AFM files do not carry and
// math mode needs (a letter's superscript and the space after it lean out by them).
#pragma once

#include <array>
#include <string>

namespace kvel::fontbuild {

// The italic correction of each character code of the TFM file at `path`, as a fraction of
// the design size (0 for codes it has none for); false (with `error`) when it cannot be read.
bool read_tfm_italics(const std::string& path, std::array<double, 256>& italic, std::string& error);

}  // namespace kvel::fontbuild
