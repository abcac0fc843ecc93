// The table of the eleven graph forms and the rows the main form is extended by.
#include "editor/form_tables.h"

#include <string>

namespace kvel {

namespace {

// Short names keep each table row on one line. kFieldChoice has none, since no graph form uses a
// choice field, on which Enter would end the form.
constexpr int T = kFieldText, F = kFieldFile, ON = kToggleOn, OFF = kToggleOff,
              B = kFieldButton, L = kFieldLabel;

// Members are in the order of the braces in the table below, and the rows of a form become its
// fields in table order, which carries meaning. A kWriteSize field takes the value of the field
// after it, so the "size" rows holding 24 and 18 must stay neighbours, and Up and Down settle a
// tie in favour of the earlier field.
struct FieldRow {
  // Indexes the form set without a check, so it must stay below kGraphFormCount.
  int form;
  int x, y;
  const char* label;
  int width;
  int type;
  // For a button this is kButtonBase plus the number of the form it opens: Enter on Xnames has
  // kind 101, and 101 - 100 opens form 1.
  int kind;
  const char* keyword;
  // A button keeps its caption here. Toggles leave it empty, because show_field writes ON or OFF
  // into the value from the field's type.
  const char* value;  // initial value
};

// The graph forms, field by field in form order.
constexpr FieldRow kFormFields[] = {
    // Form 0, the main form.
    {0, 1, 1, "Size ", 4, T, kWriteSize, "size", "24"},
    {0, 12, 1, "", 4, T, kWriteWord, "size", "18"},
    {0, 19, 1, "Position ", 4, T, kWritePosition, "position", ""},
    {0, 34, 1, "", 4, T, kWritePosition, "position", ""},
    {0, 55, 1, "Border ", 3, ON, kWriteNobox, "nobox", ""},
    {0, 1, 2, "Title ", 27, T, kWriteTitle, "title", ""},
    {0, 37, 2, "Hei ", 4, T, kWriteWord, "title hei", ""},
    {0, 46, 2, "Dist ", 3, T, kWriteWord, "title dist", ""},
    {0, 55, 2, "Font ", 4, T, kWriteWord, "title font", ""},
    {0, 65, 2, "Color ", 7, T, kWriteWord, "title color", ""},
    {0, 1, 3, "XTitle ", 27, T, kWriteTitle, "xtitle", ""},
    {0, 37, 3, "Hei ", 4, T, kWriteWord, "xtitle hei", ""},
    {0, 46, 3, "Dist ", 3, T, kWriteWord, "xtitle dist", ""},
    {0, 55, 3, "Font ", 4, T, kWriteWord, "xtitle font", ""},
    {0, 65, 3, "Color ", 7, T, kWriteWord, "xtitle color", ""},
    {0, 1, 4, "YTitle ", 27, T, kWriteTitle, "ytitle", ""},
    {0, 37, 4, "Hei ", 4, T, kWriteWord, "ytitle hei", ""},
    {0, 46, 4, "Dist ", 3, T, kWriteWord, "ytitle dist", ""},
    {0, 55, 4, "Font ", 4, T, kWriteWord, "ytitle font", ""},
    {0, 65, 4, "Color ", 7, T, kWriteWord, "ytitle color", ""},
    {0, 1, 5, "Xaxis ", 3, ON, kWriteOffWord, "xaxis off", ""},
    {0, 12, 5, "Min ", 6, T, kWriteWord, "xaxis min", ""},
    {0, 23, 5, "Max ", 6, T, kWriteWord, "xaxis max", ""},
    {0, 34, 5, "Dticks ", 6, T, kWriteWord, "xaxis dticks", ""},
    {0, 48, 5, "Dsubticks ", 6, T, kWriteWord, "xaxis dsubticks", ""},
    {0, 65, 5, "LOG ", 3, OFF, kWriteOnWord, "xaxis log", ""},
    {0, 1, 6, "Yaxis ", 3, ON, kWriteOffWord, "yaxis off", ""},
    {0, 12, 6, "Min ", 6, T, kWriteWord, "yaxis min", ""},
    {0, 23, 6, "Max ", 6, T, kWriteWord, "yaxis max", ""},
    {0, 34, 6, "Dticks ", 6, T, kWriteWord, "yaxis dticks", ""},
    {0, 48, 6, "Dsubticks ", 6, T, kWriteWord, "yaxis dsubticks", ""},
    {0, 65, 6, "LOG ", 3, OFF, kWriteOnWord, "yaxis log", ""},
    {0, 1, 7, "Xlabels ", 3, ON, kWriteOffWord, "xlabels off", ""},
    {0, 14, 7, "Hei ", 4, T, kWriteWord, "xlabels hei", ""},
    {0, 23, 7, "Dist ", 4, T, kWriteWord, "xlabels dist", ""},
    {0, 33, 7, "Font ", 4, T, kWriteWord, "xlabels font", ""},
    {0, 43, 7, "Color ", 7, T, kWriteWord, "xlabels color", ""},
    {0, 58, 7, "", 6, B, kButtonBase + 1, "xnames", "Xnames"},
    {0, 66, 7, "Grid ", 3, OFF, kWriteOnWord, "xaxis grid", ""},
    {0, 1, 8, "Ylabels ", 3, ON, kWriteOffWord, "ylabels off", ""},
    {0, 14, 8, "Hei ", 4, T, kWriteWord, "ylabels hei", ""},
    {0, 23, 8, "Dist ", 4, T, kWriteWord, "ylabels dist", ""},
    {0, 33, 8, "Font ", 4, T, kWriteWord, "ylabels font", ""},
    {0, 43, 8, "Color ", 7, T, kWriteWord, "ylabels color", ""},
    {0, 58, 8, "", 6, B, kButtonBase + 2, "ynames", "Ynames"},
    {0, 66, 8, "Grid ", 3, OFF, kWriteOnWord, "yaxis grid", ""},
    {0, 1, 10, "", 6, B, kButtonBase + 5, "x2axis", "X2axis"},
    {0, 16, 10, "", 6, B, kButtonBase + 6, "y2axis", "Y2axis"},
    {0, 31, 10, "", 3, B, kButtonBase + 8, "bar", "Bar"},
    {0, 46, 10, "", 4, B, kButtonBase + 7, "fill", "Fill"},
    {0, 61, 10, "", 3, B, kButtonBase + 9, "let", "Let"},
    {0, 70, 10, "", 6, B, kButtonBase + 10, "xtra", "Xtra's"},
    {0, 1, 12, "Data Files", 0, L, kWriteWord, "", ""},
    {0, 23, 12, "Dn Marker    Lstyle Color Lwidth Smooth  Keytext     Err", 0, L, kWriteWord, "",
     ""},
    // Forms 1 to 4: names and places of the four axes.
    {1, 2, 3, "Xnames ", 64, T, kWriteLine, "xnames", ""},
    {1, 2, 5, "Xplaces ", 64, T, kWriteLine, "xplaces", ""},
    {2, 2, 3, "Ynames ", 64, T, kWriteLine, "ynames", ""},
    {2, 2, 5, "Yplaces ", 64, T, kWriteLine, "yplaces", ""},
    {3, 2, 3, "X2names ", 64, T, kWriteLine, "x2names", ""},
    {3, 2, 5, "X2places ", 64, T, kWriteLine, "x2places", ""},
    {4, 2, 3, "Y2names ", 64, T, kWriteLine, "y2names", ""},
    {4, 2, 5, "Y2places ", 64, T, kWriteLine, "y2places", ""},
    // Form 5, the second x axis.
    {5, 1, 4, "X2Title ", 27, T, kWriteTitle, "x2title", ""},
    {5, 37, 4, "Hei ", 4, T, kWriteWord, "x2title hei", ""},
    {5, 46, 4, "Dist ", 3, T, kWriteWord, "x2title dist", ""},
    {5, 55, 4, "Font ", 4, T, kWriteWord, "x2title font", ""},
    {5, 65, 4, "Color ", 7, T, kWriteWord, "x2title color", ""},
    {5, 1, 6, "X2axis ", 3, ON, kWriteOffWord, "x2axis off", ""},
    {5, 13, 6, "Min ", 6, T, kWriteWord, "x2axis min", ""},
    {5, 24, 6, "Max ", 6, T, kWriteWord, "x2axis max", ""},
    {5, 35, 6, "Dticks ", 6, T, kWriteWord, "x2axis dticks", ""},
    {5, 49, 6, "Dsubticks ", 6, T, kWriteWord, "x2axis dsubticks", ""},
    {5, 66, 6, "LOG ", 3, OFF, kWriteOnWord, "x2axis log", ""},
    {5, 1, 8, "X2labels ", 3, OFF, kWriteOnWord, "x2labels on", ""},
    {5, 15, 8, "Hei ", 4, T, kWriteWord, "x2labels hei", ""},
    {5, 24, 8, "Dist ", 4, T, kWriteWord, "x2labels dist", ""},
    {5, 34, 8, "Font ", 4, T, kWriteWord, "x2labels font", ""},
    {5, 44, 8, "Color ", 7, T, kWriteWord, "x2labels color", ""},
    {5, 59, 8, "", 5, B, kButtonBase + 3, "x2names", "Names"},
    // Form 6, the second y axis.
    {6, 1, 4, "Y2Title ", 27, T, kWriteTitle, "y2title", ""},
    {6, 37, 4, "Hei ", 4, T, kWriteWord, "y2title hei", ""},
    {6, 46, 4, "Dist ", 3, T, kWriteWord, "y2title dist", ""},
    {6, 55, 4, "Font ", 4, T, kWriteWord, "y2title font", ""},
    {6, 65, 4, "Color ", 7, T, kWriteWord, "y2title color", ""},
    {6, 1, 6, "Y2axis ", 3, ON, kWriteOffWord, "y2axis off", ""},
    {6, 12, 6, "Min ", 6, T, kWriteWord, "y2axis min", ""},
    {6, 23, 6, "Max ", 6, T, kWriteWord, "y2axis max", ""},
    {6, 34, 6, "Dticks ", 6, T, kWriteWord, "y2axis dticks", ""},
    {6, 48, 6, "Dsubticks ", 6, T, kWriteWord, "y2axis dsubticks", ""},
    {6, 65, 6, "LOG ", 3, OFF, kWriteOnWord, "y2axis log", ""},
    {6, 1, 8, "Y2labels ", 3, OFF, kWriteOnWord, "y2labels on", ""},
    {6, 15, 8, "Hei ", 4, T, kWriteWord, "y2labels hei", ""},
    {6, 24, 8, "Dist ", 4, T, kWriteWord, "y2labels dist", ""},
    {6, 34, 8, "Font ", 4, T, kWriteWord, "y2labels font", ""},
    {6, 44, 8, "Color ", 7, T, kWriteWord, "y2labels color", ""},
    {6, 59, 8, "", 4, B, kButtonBase + 4, "y2names", "Names"},
};

// Forms 7 to 10: five lines each of fills, bars, let lines and lines no field understands.
struct LineForm {
  // The same numbers appear in the kinds of the main form's Fill, Bar, Let and Xtra's buttons
  // (kButtonBase + 7 to + 10), so renumbering a form means changing both places.
  int form;
  const char* label;
  const char* keyword;
};
constexpr LineForm kLineForms[] = {
    {7, "Fill ", "fill"}, {8, "Bar ", "bar"}, {9, "Let ", "let"}, {10, "Xtra ", "xtra"}};
// Each of the four forms gets one field on each of these rows, all with the same label and
// keyword, so only their order tells them apart.
constexpr int kLineFormRows[] = {3, 5, 7, 9, 11};
constexpr int kLineFormColumn = 2;
// Columns shown, not a limit on the text: "Fill " at column 2 puts the value in columns 7 to 66. A
// longer one is cut there until its field is current, when show_field writes it whole.
constexpr int kLineFormWidth = 60;

// The main form's data-file fields: column 2, rows 13 on.
constexpr int kDataFileColumn = 2;
// Columns 2 to 21, which leaves column 22 blank before the dataset labels at column 23.
constexpr int kDataFileWidth = 20;
// Directly under the headings on row 12. Data files and datasets share rows 13 to 21, so Right
// moves from a file name to the marker field beside it.
constexpr int kFirstDataRow = 13;

// One dataset row: the columns of its fields, N standing for the dataset's name.
struct DatasetColumn {
  int x;
  // With 0, show_field draws nothing unless the field is current.
  int width;
  int type;
  int kind;
  const char* word;  // the keyword is N, a blank and this
};
// The marker column must stay first, because build_graph_forms gives the row's label to the first
// entry. "d1 " at column 23 puts the marker value in columns 26 to 35, clear of lstyle at 37.
constexpr DatasetColumn kDatasetColumns[] = {
    {23, 10, T, kWriteWord, "marker"},   // labelled with N and a blank
    {37, 4, T, kWriteWord, "lstyle"},    {42, 7, T, kWriteWord, "color"},
    {50, 4, T, kWriteWord, "lwidth"},    {56, 3, OFF, kWriteOnWord, "smooth"},
    {60, 15, T, kWriteQuotedWord, "key"}, {76, 3, T, kWriteWord, "err"},
    // Hidden fields: they carry these settings through a read and a write.
    {78, 0, T, kWriteWord, "errup"},     {78, 0, T, kWriteWord, "errdown"},
    {78, 0, T, kWriteWord, "msize"},     {78, 0, T, kWriteWord, "mscale"},
    {78, 0, T, kWriteWord, "errwidth"},
};

// Sets the current and the initial type and value alike, so a newly built form is in the same
// state as one that has been reset.
FormField make_field(int x, int y, std::string label, int width, int type, int kind,
                     std::string keyword, std::string value) {
  FormField field;
  field.x = x;
  field.y = y;
  field.label = std::move(label);
  field.width = width;
  field.type = field.initial_type = type;
  field.kind = kind;
  field.keyword = std::move(keyword);
  // Assignment runs from right to left: the argument is moved into initial_value, and value is
  // then copied from that, so both hold the text.
  field.value = field.initial_value = std::move(value);
  return field;
}

}  // namespace

// Works in three passes: the table's rows, the line forms, then the main form's repeated rows. In
// the main form the 54 table fields therefore have indices 0 to 53, the data files 54 to 62, and
// the datasets follow from 63 with 12 fields each, so the marker of d1 is at 63 + 12 = 75. A row
// added to the table for form 0 shifts all the later indices.
GraphFormSet build_graph_forms() {
  GraphFormSet forms;
  for (const FieldRow& row : kFormFields)
    forms[static_cast<std::size_t>(row.form)].fields.push_back(
        make_field(row.x, row.y, row.label, row.width, row.type, row.kind, row.keyword,
                   row.value));
  for (const LineForm& line_form : kLineForms)
    for (int row : kLineFormRows)
      forms[static_cast<std::size_t>(line_form.form)].fields.push_back(
          make_field(kLineFormColumn, row, line_form.label, kLineFormWidth, T, kWriteLine,
                     line_form.keyword, ""));

  // Refers to the vector itself, not to one of its elements, so it stays valid while the pushes
  // below make the vector grow.
  std::vector<FormField>& main_form = forms[kMainForm].fields;
  for (int r = 0; r < kDataFileFields; ++r)
    main_form.push_back(
        make_field(kDataFileColumn, kFirstDataRow + r, "", kDataFileWidth, F, kWriteLine, "data", ""));
  // The row number gives both the name and the place: r = 0 is "dn" on row 13, r = 1 is "d1" on
  // row 14 and r = 8 is "d8" on row 21.
  for (int r = 0; r < kDatasetRows; ++r) {
    std::string name = r == 0 ? "dn" : "d" + std::to_string(r);
    bool first = true;
    for (const DatasetColumn& column : kDatasetColumns) {
      // Every field of the row has the dataset's name as the first word of its keyword, as in "d3
      // lstyle", while only the first shows it as a label.
      main_form.push_back(make_field(column.x, kFirstDataRow + r, first ? name + " " : "",
                                     column.width, column.type, column.kind,
                                     name + " " + column.word, ""));
      first = false;
    }
  }
  return forms;
}

// Type and value are enough, since running a form changes nothing else within a field. Fields are
// neither added nor removed, so a current index that was valid stays valid.
void reset_graph_forms(GraphFormSet& forms) {
  for (FormEntry& entry : forms)
    for (FormField& field : entry.fields) {
      // A toggle's state lives in its type. Restoring the value alone would leave a flipped toggle
      // flipped, as show_field would write the value again from the type.
      field.type = field.initial_type;
      field.value = field.initial_value;
    }
}

// Without a blank, find gives npos and the whole keyword comes back: "data" stays "data", and
// "title hei" gives "title". The result is a view into the caller's text, which must outlive it.
std::string_view keyword_word(std::string_view keyword) {
  return keyword.substr(0, keyword.find(' '));
}

// Splits at the first blank only, and like keyword_word returns a view into the caller's text:
// "title hei" gives "hei".
std::string_view keyword_rest(std::string_view keyword) {
  std::size_t blank = keyword.find(' ');
  // The test for npos is needed: npos + 1 wraps to 0, so a one-word keyword such as "data" would
  // come back whole instead of empty.
  return blank == std::string_view::npos ? std::string_view{} : keyword.substr(blank + 1);
}

}  // namespace kvel
