/*
 * Makes one attempt to open a file and passes the error number of a failed open on to the two-part
 * report.
 */
#include "base/file_report.h"

#include <string>

#include "base/console.h"
#include "base/messages.h"

namespace kvel {

void report_open_failure(const FileReport& report, const char* message, std::string_view name,
                         int error) {
  // The view need not end in a zero byte, which %s relies on, so the name is copied first.
  const std::string shown(name);
  report.messages.emit_message(message, shown.c_str());
  report.console.print_reason("Reason", error);
}

platform::File open_or_report(platform::FileSystem& files, const FileReport& report,
                              std::string_view name, const char* message) {
  int error = 0;
  platform::File file = files.open_read(name, error);
  if (!file.is_open()) report_open_failure(report, message, name, error);
  // A file that failed to open is returned too, so the caller must still test is_open().
  return file;
}

}  // namespace kvel
