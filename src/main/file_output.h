// velrun -o FILE: the file device of the file's format, reporting through the program's
// messages, its glyphs from the program's fonts, its date from SOURCE_DATE_EPOCH when that is
// set (the reproducible-builds convention: the same script gives the same file), else now.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "device/vector_device.h"

namespace kvel {

class GlyphPrograms;
class Messages;
namespace platform {
class System;
class FileSystem;
}  // namespace platform

// What a file device is made from: the glyphs it sets text with, the clock and environment it
// dates the file by, the file system it writes through and the messages it reports to.
struct OutputServices {
  GlyphPrograms& glyphs;
  platform::System& system;
  platform::FileSystem& files;
  Messages& messages;
};

// The title a file gets: the script's file name without its directory, else the output
// file's; none when both are the standard streams ("-").
std::string document_title(const std::string& script, const std::string& output);

// The device that writes `path` in the format of its extension (or of the extension
// `format_of`, such as ".pdf", when given); none (with `why` set) when it names no format.
std::unique_ptr<VectorDevice> make_output_device(const OutputServices& services,
                                                 const std::string& path,
                                                 const OutputOptions& options, std::string& why,
                                                 std::string_view format_of = {});

}  // namespace kvel
