// The texts the graph forms, the wizard, the file chooser and the help viewer show, in one
// place for their source files.
#pragma once

namespace kvel::forms_texts {

// The forms.
inline constexpr const char* kNoAffect = "Key has no affect";
// Shown for codes above 200 that no case in handle_key takes; control codes up to 25 get kNoAffect
// instead.
inline constexpr const char* kUnimplemented = "Unimplemented command";
// The %d needs an int, so insert_character casts kValueLimit; the 255 counts bytes, so a value
// with multi-byte characters reaches it sooner.
inline constexpr const char* kValueTooLongFormat = "Field too long, %d characters at most";
// Shown when a typed quote is refused, and by apply_changes when write_graph_text had to drop
// quotes: in a "b c" the blank follows an odd number of quotes, so "a b c" is written.
inline constexpr const char* kNoQuoteInText = "No double quote inside a quoted text";
// Ends in a newline because unknown_line sends it to console_write, not to the status line.
inline constexpr const char* kUnrecognizedFormat = "Warning, unrecognized graph command {%s}\n";
inline constexpr const char* kWriteRefused =
    "No room for the graph block in the script, it is left as it was";
inline constexpr const char* kTooManyGraphsFormat = "Only the first %d graphs can be chosen here";

// The selection form.
inline constexpr const char* kGraphChoiceFormat = "Graph %d";
// Comes right after the listed graphs: with 3 graphs they hold indexes 0 to 2 and this choice 3,
// which graph_forms takes as the call for the wizard.
inline constexpr const char* kNewGraphChoice = "Add/Create new Graph";
inline constexpr const char* kSelectLabel =
    "Select the graph in your file which you want to change (1=first graph)";
// Leaving the main form this way still writes the changed fields into the script, since
// graph_forms ignores that form's result; leaving the selection form ends before any block is
// read.
inline constexpr const char* kExitLabel = "Use ^Z (Control+Z) to exit from each form";
inline constexpr const char* kSelectionKeyword = "vel loadgraph";

// The wizard.
inline constexpr const char* kWizardIntro =
    "\tAnswer the following questions to set up a simple graph\n";
inline constexpr const char* kWizardDefaults = "\t(press return for defaults)\n\n";
inline constexpr const char* kAskWidth = "Width of graph in cm";
inline constexpr const char* kAskHeight = "Height of graph in cm";
inline constexpr const char* kAskFileCount = "How many data files do you have to graph";
inline constexpr const char* kAskFileName = "Name of data file";
inline constexpr const char* kAskXMin = "Xaxis min";
inline constexpr const char* kAskXMax = "Xaxis max";
inline constexpr const char* kAskYMin = "Yaxis min";
inline constexpr const char* kAskYMax = "Yaxis max";
inline constexpr const char* kAskDatasetCount =
    "How many datasets do you want to draw lines or markers for";
inline constexpr const char* kAskLines = "Do you want lines drawn for these datasets";
inline constexpr const char* kAskMarkers = "Do you want markers drawn for these datasets";
inline constexpr const char* kNotANumber = "Not a number, please answer again";

// The file chooser.
inline constexpr const char* kChooserLabel = "Use arrow keys to select file then press return";
// A field's value is drawn directly after its label, so the closing blank keeps the two apart.
inline constexpr const char* kPatternLabel = "Disk/Dir Specification ";
inline constexpr const char* kCannotChangeDir = "Cannot change dir";
inline constexpr const char* kCannotReadDir = "Cannot read the directory";
inline constexpr const char* kPreviousPage = "<< previous names";
inline constexpr const char* kNextPage = "more names >>";

// The help viewer.
inline constexpr const char* kHelpTitleFormat = "Graph help on topic {%s},  sub topic {%s}";
inline constexpr const char* kEditorHelpTitle = "Help on the KVEL editor";
inline constexpr const char* kHelpNotFound = "help text not found sorry ??? \n";
inline constexpr const char* kHelpEnd = "Press any key to continue";
inline constexpr const char* kHelpNextScreen = "Press any key for next screen of help";
inline constexpr const char* kHelpOpenFailed = "Unable to open graph.hlp ";
inline constexpr const char* kHelpIndexHint = "Help: F1 the index of topics, Esc back";
// The closing blank separates the question from an answer edited right after it.
inline constexpr const char* kHelpIndexQuestion = "Help on which word (Enter: back to the script)? ";

}  // namespace kvel::forms_texts
