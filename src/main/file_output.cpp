/*
 * Builds the device that writes a drawing to a file, and the title such a file carries. The format
 * comes from an extension; the glyphs and a date go into a copy of the caller's options, which
 * make_file_device receives together with an adapter for messages. That adapter holds the messages
 * by reference, so they must outlive it.
 */
#include "main/file_output.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "base/messages.h"
#include "platform/files.h"
#include "platform/system.h"

namespace kvel {

namespace {

// A file device reports problems through the message routine and shows message lines on the
// standard output.
class FileDeviceReports : public DeviceReports {
 public:
  explicit FileDeviceReports(Messages& messages) : m_messages(messages) {}
  void report(std::string_view text) override {
    // The precision carries the length, since a string_view need not end in a zero byte, and a %
    // inside the text is not read as a format.
    m_messages.emit_message("%.*s", static_cast<int>(text.size()), text.data());
  }
  void show_message(std::string_view text) override {
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
  }

 private:
  Messages& m_messages;
};

constexpr const char* kSourceDateVariable = "SOURCE_DATE_EPOCH";

// source_date: the variable's value when it is a whole number of seconds, else none.
std::optional<long long> source_date(platform::System& system) {
  std::optional<std::string> value = system.getenv(kSourceDateVariable);
  if (!value || value->empty()) return std::nullopt;
  long long seconds = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), seconds);
  // The number must fill the whole value: 12x stops at the x and gives none, as does a number too
  // large for long long.
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return seconds;
}

}  // namespace

std::string document_title(const std::string& script, const std::string& output) {
  // With script "-" and output "out/a.pdf" the title is "a.pdf".
  const std::string& path = script.empty() || script == "-" ? output : script;
  if (path.empty() || path == "-") return "";
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::unique_ptr<VectorDevice> make_output_device(const OutputServices& services,
                                                 const std::string& path,
                                                 const OutputOptions& options, std::string& why,
                                                 std::string_view format_of) {
  std::optional<OutputFormatInfo> format =
      format_for_file(format_of.empty() ? std::string_view(path) : format_of);
  if (!format) {
    why = "unknown output file extension (use .pdf, .svg, .eps, .ps or .png): " + path;
    return nullptr;
  }
  OutputOptions chosen = options;
  chosen.glyphs = &services.glyphs;
  // A time set by the caller wins, then the environment's; the clock is read only when both are
  // absent.
  if (!chosen.creation_time) chosen.creation_time = source_date(services.system);
  if (!chosen.creation_time) chosen.creation_time = static_cast<long long>(services.system.now());
  return make_file_device(*format, path, services.files, chosen,
                          std::make_unique<FileDeviceReports>(services.messages));
}

}  // namespace kvel
