// Opening a file the user's script or the installation names, and saying why it could not be
// opened: the message (a format whose one %s is the file's name) goes through the messages,
// then "Reason: " and the system's reason is printed on the console.
#pragma once

#include <string_view>

#include "platform/files.h"

namespace kvel {

class Console;
class Messages;

// Where an open failure is reported.
struct FileReport {
  Messages& messages;
  Console& console;
};

// Reports that `name` could not be opened for the reason `error` (an errno value).
void report_open_failure(const FileReport& report, const char* message, std::string_view name,
                         int error);

// Opens `name` for reading through `files`; a file that does not open is reported.
platform::File open_or_report(platform::FileSystem& files, const FileReport& report,
                              std::string_view name, const char* message);

}  // namespace kvel
