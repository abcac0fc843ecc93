#include "main/file_output.h"

#include <cstdio>

#include "main/context.h"

namespace kvel {

std::unique_ptr<VectorDevice> make_output_device(Context& context, const std::string& path,
                                                 const OutputOptions& options, std::string& why,
                                                 std::string_view format_of) {
  std::optional<OutputFormatInfo> format =
      format_for_file(format_of.empty() ? std::string_view(path) : format_of);
  if (!format) {
    why = "unknown output file extension (use .pdf, .svg, .eps, .ps or .png): " + path;
    return nullptr;
  }
  DeviceCoreLink core;
  GraphicsState& graphics = context.graphics;
  core.current_point = [&graphics] {
    Point here = graphics.get_current_point();
    Point page = graphics.transform_point(here.x, here.y);
    return Point2{page.x, page.y};
  };
  core.text_height = [&graphics] { return graphics.get_text_height(); };
  core.draw_glyph = [&context](int font, int code) { context.myfont.draw_glyph(font, code); };
  core.report = [&context](std::string_view text) {
    context.messages.emit_message("%.*s", static_cast<int>(text.size()), text.data());
  };
  core.show_message = [](std::string_view text) {
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
  };
  return make_file_device(*format, path, context.files, options, std::move(core));
}

}  // namespace kvel
