// Every text vinstall shows, in one place. A `^` marks the letter that is shown in the
// highlight colour (in hints and button captions).
#pragma once

namespace kvel::install::texts {

// The background and the banner.
inline constexpr const char* kTitle = "KVEL Installation Program V2.0";
// The version kvel shows on its status line.
inline constexpr const char* kBannerName = "KVEL Version 3.2d";
// The banner writes one entry per row from row 4 of a window of 9 rows and 49 columns. These five
// end in row 8, which leaves room for one more.
inline constexpr const char* kBannerCredits[] = {
    "A graphics language for drawings",
    "and scientific graphs",
    "",
    "Installs KVEL from its distribution disks",
};
inline constexpr const char* kPressAnyKey = "Press any key to continue...";

// Buttons.
inline constexpr const char* kYes = "^YES";
// The mark only shows the key; the keys accepted are the strings given to Installer::wait_for,
// such as "YNQ". Change a letter in both places.
inline constexpr const char* kNo = "^NO";
inline constexpr const char* kQuit = "^QUIT";
inline constexpr const char* kContinue = "^CONTINUE";
inline constexpr const char* kSelect = "^SELECT";

// The paths.
inline constexpr const char* kPathsTitle = "Enter Source/Destination Paths";
inline constexpr const char* kSourceLabel = "Source Path";
inline constexpr const char* kDestinationLabel = "Destination Path";
inline constexpr const char* kSourceHint = "Enter the full path where installation files will be found";
inline constexpr const char* kDestinationHint = "Enter the full path where KVEL will be kept";
// The 40 repeats kPathFieldWidth; change both together.
inline constexpr const char* kPathTooLong = "That path is longer than 40 characters; please shorten it";
// A complaint has one row of 80 columns, and write_marked does not shorten it: kNoArchives below
// already takes 78.
inline constexpr const char* kNoSourceDirectory =
    "The source path does not exist: insert the disk or correct the path";
inline constexpr const char* kBackslashInLinuxPath =
    "A path that starts with / or ~ cannot hold a \\; please correct it";
inline constexpr const char* kOnlyYourHome = "~ stands for your own home directory only (~/...)";
// `%` is the drive letter.
inline constexpr const char* kNoSuchDrive = "Drive %: stands for no directory (VEL_DRIVE_% names one)";
inline constexpr const char* kNoArchives =
    "No installation archives in the source path: insert disk 1 or correct the path";
// Beside a path, the directory it stands for.
inline constexpr const char* kIsLinuxPath = "is ";
inline constexpr const char* kPathsQuestion = "Are these paths correct?";
// The path follows directly, hence the final blank. The length also places the Linux path on the
// next row: column 3 + 15 = 18 here, 3 + 20 = 23 for the destination.
inline constexpr const char* kSourceIs = "Source path is ";
inline constexpr const char* kDestinationIs = "Destination path is ";
inline constexpr const char* kPathsConfirmHint =
    "Press ^Y to accept entries, ^N to modify, ^Q to quit installation";

// The options.
inline constexpr const char* kOptionsTitle = "Select Installation Options";
// Followed by the unpacked bytes alone. The warning below also counts an allowance per file, so it
// can appear while this number is still under the free space.
inline constexpr const char* kSpaceUsed = "     Space used by installation (bytes) : ";
inline constexpr const char* kNotEnoughSpace = "Not enough diskspace for these options!";
// The hint names the options the disks hold: "^1 thru ^8", or "^1, ^3 or ^5".
inline constexpr const char* kOptionsHintStart = "Press ";
// Used for more than two options that run from 1 without a gap; options 1 and 2 alone read "^1 or
// ^2".
inline constexpr const char* kOptionsHintThru = " thru ";
inline constexpr const char* kOptionsHintOr = " or ";
inline constexpr const char* kOptionsHintEnd = " to select/deselect option, ^C to continue, ^Q to quit";
inline constexpr const char* kOptionsQuestion = "Are these options correct?";
inline constexpr const char* kOptionsConfirmHint =
    "Press ^Y to accept selections, ^N to modify, ^Q to quit installation";
inline constexpr const char* kNoneSelected = "You have not selected any options";
inline constexpr const char* kNoneSelectedHint = "Press ^S to select options, ^Q to quit installation";
inline constexpr const char* kQuitQuestion = "Are you sure you want to quit?";
inline constexpr const char* kQuitHint = "Press ^Q to quit installation, ^C to continue";

// Fatal errors.
inline constexpr const char* kFatalError = "Fatal Error!";
// fatal_box writes the reasons from row 4 and this line after a blank row. Four reasons put it in
// row 9 and the key prompt in row 11 of 12; with six, the prompt would fall outside the window and
// line_at would drop it.
inline constexpr const char* kWillAbort = "Installation will be aborted";
// These 8 characters and the 60 that first_line keeps of the archive program's output make 68,
// which fits the box's 69 columns.
inline constexpr const char* kReason = "Reason: ";
inline constexpr const char* kDirectoryError = "Error creating subdirectory structure";
inline constexpr const char* kFailedOn = "Failed on ";
inline constexpr const char* kCheckThatPath = "Check that path ";
// The archive program ended without a word of its own: its exit status follows.
inline constexpr const char* kExitStatus = "exit status ";
inline constexpr const char* kExists = " exists";
inline constexpr const char* kNoArchiveProgram = "PKUNZIP.EXE could not be found";
inline constexpr const char* kPleaseCopy = "Please copy PKUNZIP.EXE to ";
inline constexpr const char* kCopyFailed = "PKUNZIP.EXE could not be copied to ";
inline constexpr const char* kNoMemory = "Not enough memory to run PKUNZIP";
inline constexpr const char* kReleaseMemory = "Please release memory";
// Given when the archive program reports no archive, and also when it cannot be started for a
// reason other than memory.
inline constexpr const char* kNoSourceFiles = "Could not find source files";
inline constexpr const char* kCheckSource = "Check source files are in ";
inline constexpr const char* kUnpackFailed = "Could not unpack ";
inline constexpr const char* kNoSpace = "Not enough diskspace for the installation";
// with_name puts ready-made text in place of the first `%s`. This is not a printf format: a second
// `%s` would be shown as written.
inline constexpr const char* kSpaceNeeded = "The options chosen need %s bytes";
inline constexpr const char* kSpaceFree = "The destination has %s bytes free";
inline constexpr const char* kClearFailed = "Could not delete the old files in ";

// Unpacking.
inline constexpr const char* kUnarchiving = "Unarchiving files and copying to destinations...";
inline constexpr const char* kYetToInstall = "Selected options yet to be installed";
inline constexpr const char* kInsertDisk = "Insert next disk into drive ";
// Has no marks because centred_line shows `^` as written; kDiskHint carries them on the status
// line.
inline constexpr const char* kPressCWhenDone = "Press C when done, or Q to quit";
inline constexpr const char* kDiskHint = "Press ^C after inserting disk, ^Q to quit installation";

// A run that ended before every selected option was installed.
inline constexpr const char* kIncompleteTitle = "Installation is incomplete";
inline constexpr const char* kNotInstalled = "These options were not installed:";
inline constexpr const char* kPathNotAddedYet = "The path for KVEL was not added";

// The start-up file (names are filled in with the real files).
inline constexpr const char* kPathBoxTitle = "Path for KVEL";
inline constexpr const char* kAddPathQuestion = "Add path for KVEL to %s file?";
inline constexpr const char* kAddPathHint = "Press ^Y to add path to %s, ^N to leave as is";
inline constexpr const char* kSuccess = "Success!";
// Also shown when the file needed no change and was left alone.
inline constexpr const char* kNowIncludes = "%s now includes KVEL path";
inline constexpr const char* kStartupError = "Error modifying %s file";
inline constexpr const char* kPathNotAdded = "Path not added";
inline constexpr const char* kNotAffected = "This does not affect the KVEL installtion";
// Why the start-up file was not changed, beside the system's reasons.
inline constexpr const char* kNoHome = "HOME is not set";
inline constexpr const char* kNotOnPath = "the destination cannot stand on a PATH";
// Stands in the question when no start-up file can be worked out; answering Y then leads to the
// error box with kNoHome.
inline constexpr const char* kDefaultStartupName = "~/.profile";

// Completion.
inline constexpr const char* kCompleteTitle = "Installation is now complete";
inline constexpr const char* kCompleteIntro = "For the new path to take effect either";
inline constexpr const char* kCompleteLogIn = "      1) log out and log in again, or";
inline constexpr const char* kCompleteRunFile = "      2) run the file ";
// The `.` command runs the file in the current shell; run as a program, it could change the PATH
// of its own process only.
inline constexpr const char* kCompleteRunHow = "         in your shell with the . command";
inline constexpr const char* kCompleteBgi[] = {
    "If you already have the graphics driver files, you can",
    "avoid a second copy by setting VEL_BGI to their directory,",
    "for example with a line in your start-up file",
};
inline constexpr const char* kCompleteBgiExample = "      export VEL_BGI=$HOME/...";

}  // namespace kvel::install::texts
