// The typesetter's messages, in one place.
#pragma once

namespace kvel::typesetter_msg {
// These are printf formats, so a caller's arguments must match the conversions in number, order
// and type; changing a conversion here means changing the calls that use it.
constexpr const char* kUnrecognized = "Unrecognized control sequence {%s} \n";
constexpr const char* kTooManyEnds = "Too many end group brackets \n";
constexpr const char* kNotImplemented = "A valid VEL-TEX primitive which isn't implemented yet %d \n";
constexpr const char* kSaving = "Saving definitions\n";
constexpr const char* kNoInittex = "Could not open INITTEX file \n";
constexpr const char* kLoop = "Loop in text macros\n";
constexpr const char* kDamagedInittex = "Damaged INITTEX file, using the built-in definitions: \n";
// %zu takes a std::size_t; passing a plain int here is undefined behaviour.
constexpr const char* kInittexTooLarge =
    "INITTEX file larger than %zu bytes, using the built-in definitions: \n";
constexpr const char* kSaveFailed = "INITTEX file not saved, the old one is kept \n";
// The precision caps the quoted text at 40 bytes, so a long definition cannot flood the message.
// It counts bytes, so a multi-byte character may be cut in half.
constexpr const char* kNotSaved = "Definition too long to save {%.40s} \n";
constexpr const char* kTooManyGroups = "Too many begin group brackets (more than %d) \n";
// The int limit comes first, then the name, of which at most 20 bytes are printed.
constexpr const char* kNameTooLong = "Control sequence name too long (more than %d letters) {%.20s} \n";
constexpr const char* kArgumentTooLong = "Text argument too long (more than %d characters) \n";
constexpr const char* kExpansionTooLong = "Text too long after macro expansion (more than %d bytes) \n";
constexpr const char* kPcodeTooLong = "Text too long, more than %d words of text p-code \n";
constexpr const char* kReplacementTooLong = "Macro replacement too long {%s} \n";
constexpr const char* kScriptsTooDeep = "Super- and subscripts nested too deeply (more than %d) \n";
// Takes the character after the # first, then the text: '9' and "a#9" give "not #9 {a#9}".
constexpr const char* kBadArgumentMarker = "Macro arguments are #1 to #8, not #%c {%.30s} \n";
constexpr const char* kNoMacroName = "No macro name after def \n";
constexpr const char* kBadCharCode = "Character code out of range {%s} \n";
constexpr const char* kNoFamilyFont = "Math family %d has no font \n";
// Four hex digits are a minimum, padded with zeros: 0x41 prints as U+0041, 0x1F600 as U+1F600.
constexpr const char* kNoCharacter = "Character U+%04X not in any font \n";
constexpr const char* kMathTooDeep = "Formula nested too deeply (more than %d levels) \n";
constexpr const char* kBadDelimiter = "Not a delimiter {%s} \n";
constexpr const char* kNoRight = "\\left without its \\right \n";
// The backslashes are doubled because a single one before r would be a carriage return.
constexpr const char* kNoLeft = "\\right without its \\left \n";
constexpr const char* kNotInFormula = "Not for a formula, left out {%s} \n";
constexpr const char* kMathNotClosed = "Formula without its closing \\) \n";
constexpr const char* kDudWrap = "dud pcode in wrap pcode %d   i=%d \n";
constexpr const char* kDudSetGlue = "dud (in set glue) pcode in text pcode %d i=%d\n";
// Takes two ints, like the two dud messages above, but the second has no label.
constexpr const char* kDudDraw = "dud3 pcode in text pcode %d %d \n";
}  // namespace kvel::typesetter_msg
