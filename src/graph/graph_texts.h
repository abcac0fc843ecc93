// The messages of the graph module, in one place for its source files. The spellings are the
// program's own.
#pragma once

namespace kvel::graph::texts {

// The graph block.
inline constexpr const char* kTraceLine = "Graph   | %s %d \n";
// Ends without a line break, so the words of one traced line run on side by side until kTraceEnd
// closes the line.
inline constexpr const char* kTraceWord = "{%s} ";
inline constexpr const char* kTraceEnd = "\n";
// The arguments are a text and then an int, in that order; a mismatch with the conversions is
// undefined behaviour.
inline constexpr const char* kUnknownFirstWord = "Unrecoginzed graph sub command {%s} %d \n ";
inline constexpr const char* kTitleQualifier = "Expecting TITLE sub command, found {%s} pos %d\n";
inline constexpr const char* kNothingDrawn1 =
    "You must specify in a DN command weather to draw LINES, or MARKERS\n";
inline constexpr const char* kNothingDrawn2 = "e.g.   D3 LINE    or    D2 MARKER TRIANGLE\n";
// The noun and the limit are both arguments, so one text serves several tables: "FILL" with
// kTableEntries reads "Too many FILL lines in one graph (at most 19)".
inline constexpr const char* kTableFull = "Too many %s lines in one graph (at most %d) \n";
inline constexpr const char* kDataDatasets = "DATA dataset";  // what kTableFull names for DATA
inline constexpr const char* kDatasetRange = "Dataset number out of range 1..%d {%s} \n";
// Fits the case where ShortText::assign returns false: with kShortText it reads "longer than 8
// characters".
inline constexpr const char* kTextCut = "Text longer than %d characters cut {%s} \n";

// Datasets and data files.
inline constexpr const char* kColumnWord = "Expecting Dn=Ca,Cb   (no spaces) {%s}\n";
// Differs from kColumnWord only in having one blank before the bracket instead of three, which is
// enough to tell the two apart in the output.
inline constexpr const char* kColumnDataset = "Expecting Dn=Ca,Cb (no spaces) {%s}\n";
inline constexpr const char* kListWord = "Warning, found {%s}, expecting   data a.dat d1 d2 d3 \n";
inline constexpr const char* kOpenData = "Unable to open data file {%s} \n";
// The EPS code keeps its own constant with this same spelling, so a change here does not reach it.
inline constexpr const char* kReason = "Reason: %s\n";
// The two numbers are printed without labels, so their meaning rests on the order in which the
// call passes them.
inline constexpr const char* kInconsistent = "MUST FIX *** Inconsistent columns in {%s} %d %d \n";
inline constexpr const char* kExpectColumns =
    "Warning, expecting %d coloumns in data file {%s} found %d \n";
inline constexpr const char* kTooManyPoints =
    "Too many points in {%s}, reduce points, split file or use VAX KVEL \n";
inline constexpr const char* kColumnBeyond =
    "Column %d of data file {%s} and those after it are not read: datasets end at %d \n";
inline constexpr const char* kNotText =
    "Data file {%s} holds bytes that are not text, it is not used \n";
inline constexpr const char* kDatasetMemory = "Memory allocation error, graph dataset \n";
// Passes the line as an argument and not as the format, so a percent sign in it prints as it
// stands.
inline constexpr const char* kLetLine = "%s\n";
inline constexpr const char* kLetEquals = "Found {%s} When expecting {=} at token %d \n";
// Found comes first, wanted second. Both are texts, so the compiler cannot notice a swap.
inline constexpr const char* kLetWanted = "Found token {%s} Wanted {%s} \n";
inline constexpr const char* kLetExpect1 = "Expecting    FROM exp TO exp [ STEP exp] \n";
inline constexpr const char* kLetExpect2 = "or expression containing Dataset d1,d2 etc\n";
inline constexpr const char* kLetExpect3 = "But only got {%s}\n";
// The 60 is part of the text and not an argument, so it does not follow a changed number of steps.
inline constexpr const char* kLetLogStep =
    "Due to LOG xaxis stepsize is taken as number of steps (set to 60)\n";
inline constexpr const char* kLetOverwrite = "Over Writing DATASET %d \n";
// Takes the step as text, so a word that is no number can still be shown as it was written.
inline constexpr const char* kLetStep = "LET step must be a positive number {%s} \n";
inline constexpr const char* kLetNoDataset = "LET names dataset %d, which has no points \n";
inline constexpr const char* kDnQualifier = "Unrecoginzed GRAPH DN sub command {%s} \n ";
inline constexpr const char* kBigfileColumns =
    "Expecting \"file.name,xcoloumn,ycolumn\" found [%s] \n";

// Axes.
inline constexpr const char* kAxisType = "axis type did not match {%s} assuming xaxis \n";
// The doubled percent sign prints as one, giving "GRAPH %AXIS", but only when this string is
// itself the format.
inline constexpr const char* kAxisQualifier = "Unrecognized GRAPH %%AXIS sub command {%s} %d\n";
inline constexpr const char* kLabelsQualifier = "Expecting LABELS sub command, found {%s} pos %d \n";
inline constexpr const char* kSideQualifier = "Expecting SIDE sub command, found {%s} pos %d \n";
inline constexpr const char* kTicksQualifier = "Expecting TICKS sub command, found {%s} pos %d \n";
inline constexpr const char* kSubticksQualifier =
    "Expecting SUBTICKS sub command, found {%s} pos %d \n";
inline constexpr const char* kAxisTitleQualifier =
    "Expecting axis TITLE sub command, found {%s} pos %d\n";
// %g keeps six significant digits, so bounds of 1.0000001 and 1.0000002 both print as 1.
inline constexpr const char* kRangeError = "Axis range error min=%g max=%g \n";
inline constexpr const char* kTooManyTicks = "too many ticks \n";
inline constexpr const char* kTooManySubticks = "too many subticks \n";
inline constexpr const char* kTooManyPlaces = "Too many places\n";
inline constexpr const char* kLogZero = "FATAL ERROR, LOG AXIS WITH MIN OF ZERO***\n";
// The arguments are limit, noun and word. AxisRecord holds names and places in separate lists,
// each limited to kMaxPlaces, which is 49.
inline constexpr const char* kPlacesFull = "At most %d %s on one axis, the rest is ignored {%s} \n";

// Drawing.
inline constexpr const char* kNoSpread =
    "Warning no data (or no spread) and no min,max so making up range\n";
inline constexpr const char* kFillX1 = "Not a valid fill option {%s} wanted FILL X1,D1 \n";
inline constexpr const char* kFillX2 = "Not a valid fill option {%s} wanted FILL D2,X2 \n";
inline constexpr const char* kFillPair = "Expecting FILL D1,D2  found {%s}\n";
inline constexpr const char* kFillOne = "Expecting FILL d1 found {%s} \n";
// Names four forms, as many as FillKind has kinds besides Invalid; a new kind needs its form added
// here.
inline constexpr const char* kFillInvalid =
    "Invalid fill option, wanted d1,d2 or x1,d1 or d1,x2 or d1 \n";
// The two literals join into one format, and both conversions sit in the first.
inline constexpr const char* kFillQualifier =
    "Unrecoginzed GRAPH FILL sub command {%s} %d (Note: KVEL syntax change\n"
    "  Expected COLOR,XMIN,XMAX,YMIN,YMAX \n ";
inline constexpr const char* kFillNoDatasetAtAll = "No data in fill dataset at all \n";
inline constexpr const char* kFillNoData = "No data in fill dataset \n";
inline constexpr const char* kBarDataset = "Error in bar command {%s}  token number %d \n";
inline constexpr const char* kBarQualifier = "Unrecoginzed GRAPH BAR sub command {%s} %d \n ";
inline constexpr const char* kBarZero = "Error, bars zero dataset \n";
inline constexpr const char* kBarData = "error in bar data dn=%d  ngrp=%d\n";
inline constexpr const char* kBarNoY = "No data in bargraph dataset. d(%d) \n";
inline constexpr const char* kBarNoDatasets = "No data in bargraph datasets\n";
// BarGroup's arrays have exactly kMaxBarsPerGroup places, so a 21st dataset has to be refused
// before it is stored.
inline constexpr const char* kBarGroupFull = "At most %d datasets in one bar group {%s} \n";
inline constexpr const char* kErrNoDatasetAtAll = "Dataset %d doesn't exist at all\n";
inline constexpr const char* kErrNoDataset = "Dataset %d doesn't exist\n";

// Key.
inline constexpr const char* kKeyQualifier =
    "Unrecoginzed GRAPH KEY sub command {%s} %d \n"
    "Expected  KEY POS BL,TL,BR,TR HEI .6 NOBOX OFFSET 2 3 \n";
inline constexpr const char* kKeyBlockWord = "Unrecoginzed KEY sub command {%s} %d \n ";
inline constexpr const char* kKeyPosition = "Expecting POS BL,BR,TR or TL \n";
inline constexpr const char* kKeyFull = "At most %d rows in one key, the rest is left out \n";
inline constexpr const char* kKeyNoEntry = "KEY line {%s} before any row, the key is not drawn \n";

// Smoothing.
inline constexpr const char* kSmoothRefusal = "%s  %ld \n";
// The refusals below that open with these characters repeat them in full, so a new spelling must
// be made in each.
inline constexpr const char* kSmoothPrefix = "Cannot SMOOTH: ";
// smooth_points fits in mode mode_flag + 1, so flags 0 and 1 give the valid modes 1 and 2, and a
// flag of 2 would give 3.
inline constexpr const char* kSmoothMode = "Cannot SMOOTH: Mode out of proper range 1..2";
inline constexpr const char* kSmoothL = "Cannot SMOOTH: L = 1 or less";
inline constexpr const char* kSmoothM = "Cannot SMOOTH: M = 1 or less";
// Both values are long. The wanted one follows from N = M (L - 1) + 1: 5 data points with M = 3
// need 13.
inline constexpr const char* kSmoothNValue = "Improper n value %ld, wanted %ld \n";
inline constexpr const char* kSmoothNDetail = "n0 %ld, lm1 %ld,  m0 %ld  l0 %ld \n";
inline constexpr const char* kSmoothN = "Cannot SMOOTH: Improper N value";
// fit_curve takes float, so x values that differ as double can arrive equal: 16777216 and 16777217
// both become 16777216.
inline constexpr const char* kSmoothIdentical1 = "Identical x values 1, %g %g \n";
inline constexpr const char* kSmoothIdenticalUp = "Identical x values i, %g %g \n";
inline constexpr const char* kSmoothIdenticalDown = "Identical x aavalues i, %g %g \n";
// In mode 1 y is a function of x, so two points with equal x have no slope between them, even
// where their y differ.
inline constexpr const char* kSmoothIdenticalX = "Cannot SMOOTH: Identical X values";
inline constexpr const char* kSmoothSequence = "Cannot SMOOTH: X values out of sequence";
// In mode 2 only a wholly repeated point leaves a chord without length: (1,2) and (1,5) share x
// but lie 3 apart.
inline constexpr const char* kSmoothIdenticalXY = "Cannot SMOOTH: Identical X and Y values";

}  // namespace kvel::graph::texts
