// The texts the editor shows: its status-line messages, questions and screen furniture, in one
// place for the editor's source files.
#pragma once

namespace kvel::editor_texts {

// The arguments are two long values and then a C string, in this order; printf-style formatting
// does not convert them, so a caller must pass exactly these types.
inline constexpr const char* kTitleFormat =
    "Memory Used=%ld  Free=%ld   KVEL V3.2d  Current file={%s}";
inline constexpr const char* kEndOfFileMark = "[EOF]";

// Movement beyond the ends of the script.
inline constexpr const char* kUpPastStart = "Backup past top of file";
inline constexpr const char* kAdvancePastEnd = "Advance past end of file";
// Worded like kUpPastStart but a separate constant, so rewording one leaves the other unchanged.
inline constexpr const char* kBackupPastTop = "Backup past top of file";

// edit_answer shows this for codes up to 25, except tab, that its switch does not handle.
inline constexpr const char* kNoAffect = "Key has no affect";
inline constexpr const char* kUnimplemented = "Unimplemented command";
inline constexpr const char* kTraceOn = "Trace is now ON";
inline constexpr const char* kTraceOff = "Trace is now off";
inline constexpr const char* kNotFound = "String was not found";
// Shown when no messages are stored; show_error_list then waits for one key and restores the help
// line.
inline constexpr const char* kNoErrors = "There were no errors, press return";
inline constexpr const char* kPressAnyKey = "Press any key to continue";

// Questions.
inline constexpr const char* kChangesQuestion = "Changes not saved,  save first ? (Y,N)";
inline constexpr const char* kExitQuestion = "Exit from kvel ? (Y,N)  [y]";
// prompt_line puts the answer directly after the question, so the final blank separates them: 39
// characters here start the answer in column 40.
inline constexpr const char* kLoadQuestion = "Name of file to load <return for menu> ";
inline constexpr const char* kSaveAsQuestion = "New vel file name ";
inline constexpr const char* kSearchQuestion = "Enter string to search for ";
inline constexpr const char* kOverwriteQuestion = "File exists, overwrite (Y/N)?";
inline constexpr const char* kWildcardName =
    "A file name cannot hold * or ?, nothing loaded or saved";

inline constexpr const char* kShellBanner = "Type in EXIT to return to KVEL\n\n";

// Refusals at the editor's limits.
inline constexpr const char* kLineTooLongFormat = "Line too long, %d characters at most";
// %zu matches the std::size_t limit; edit_answer formats into 80 bytes, so longer wording would be
// cut.
inline constexpr const char* kAnswerTooLongFormat = "Answer too long, %zu characters at most";

}  // namespace kvel::editor_texts
