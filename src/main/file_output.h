// velrun -o FILE: the file device of the file's format, reporting through the program's
// messages.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "device/vector_device.h"

namespace kvel {

class Context;

// The device that writes `path` in the format of its extension (or of the extension
// `format_of`, such as ".pdf", when given); none (with `why` set) when it names no format.
std::unique_ptr<VectorDevice> make_output_device(Context& context, const std::string& path,
                                                 const OutputOptions& options, std::string& why,
                                                 std::string_view format_of = {});

}  // namespace kvel
