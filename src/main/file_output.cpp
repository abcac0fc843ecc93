#include "main/file_output.h"

#include <cstdio>

#include "main/context.h"

namespace kvel {

namespace {

// A file device reports problems through the message routine and shows message lines on the
// standard output.
class FileDeviceReports : public DeviceReports {
 public:
  explicit FileDeviceReports(Messages& messages) : m_messages(messages) {}
  void report(std::string_view text) override {
    m_messages.emit_message("%.*s", static_cast<int>(text.size()), text.data());
  }
  void show_message(std::string_view text) override {
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
  }

 private:
  Messages& m_messages;
};

}  // namespace

std::unique_ptr<VectorDevice> make_output_device(Context& context, const std::string& path,
                                                 const OutputOptions& options, std::string& why,
                                                 std::string_view format_of) {
  std::optional<OutputFormatInfo> format =
      format_for_file(format_of.empty() ? std::string_view(path) : format_of);
  if (!format) {
    why = "unknown output file extension (use .pdf, .svg, .eps, .ps or .png): " + path;
    return nullptr;
  }
  return make_file_device(*format, path, context.files, options,
                          std::make_unique<FileDeviceReports>(context.messages));
}

}  // namespace kvel
