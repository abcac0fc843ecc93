// The fill-in forms: a form is a list of fields on the 80 x 25 text screen, each with its
// place, label, width, type, write-back kind, value and the graph words it stands for. The
// eleven graph forms are built from one table; the selection form and the file chooser build
// their fields at run time.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvel {

// What a field is. Types 1 to 6 can be made current; a label is shown only.
enum FieldType : int {
  kFieldText = 1,
  kFieldFile = 2,
  kToggleOn = 3,
  kToggleOff = 4,
  kFieldButton = 5,
  kFieldChoice = 6,
  kFieldLabel = 7,
};

// How a field goes back into a graph block (W the first word of its keyword, R the rest).
enum WriteBack : int {
  kWriteWord = 0,        // "R V " on the line of W
  kWriteLine = 1,        // a line of its own: W V (an Xtra line: V)
  kWriteTitle = 2,       // a line of its own: W "V", continued by later fields of W
  kWriteQuotedWord = 4,  // R "V" on the line of W
  kWriteOnWord = 6,      // R on the line of W when the toggle is on
  kWriteSize = 7,        // "size V V2 " with the next field's value
  kWriteNobox = 8,       // "nobox " when the toggle is off
  kWritePosition = 9,    // not in the block: the operands of its amove line
  kWriteOffWord = 10,    // R on the line of W when the toggle is off
  kButtonBase = 100,     // a button opens form kind - 100
};

struct FormField {
  int x = 1, y = 1;      // screen column and row of the label (1-based)
  std::string label;     // the value follows directly after it
  int width = 0;         // columns for the value; 0 shows it only while current
  int type = kFieldText;
  int kind = kWriteWord;
  std::string value;     // empty when the field has none
  std::string keyword;   // the graph words, lower case; also the help topic
  // What every use of the forms starts from.
  int initial_type = kFieldText;
  std::string initial_value;

  bool selectable() const { return type >= kFieldText && type <= kFieldChoice; }
  bool is_toggle() const { return type == kToggleOn || type == kToggleOff; }
};

// One form and the index of its current field, kept from one use to the next.
struct FormEntry {
  int current = 0;
  std::vector<FormField> fields;
};

constexpr int kGraphFormCount = 11;   // form 0 the main form, 1 to 10 its sub-forms
constexpr int kMainForm = 0;
constexpr int kXtraForm = 10;         // receives the lines no field understands
constexpr int kDataFileFields = 9;    // data-file fields of the main form
constexpr int kDatasetRows = 9;       // dn, d1 ... d8
constexpr std::size_t kValueLimit = 255;  // characters of a value (a 256-byte buffer)

using GraphFormSet = std::array<FormEntry, kGraphFormCount>;

// The eleven graph forms with their initial values, the main form extended by its data-file
// fields and dataset rows.
GraphFormSet build_graph_forms();

// Every field back to its initial type and value; the current fields stay.
void reset_graph_forms(GraphFormSet& forms);

// The first word of a keyword and the rest after the first blank.
std::string_view keyword_word(std::string_view keyword);
std::string_view keyword_rest(std::string_view keyword);

}  // namespace kvel
