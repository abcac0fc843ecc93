// The messages of the expression compiler, the evaluator and the variables, in one place for
// their source files. The spellings are the program's own.
#pragma once

namespace kvel::expr_texts {

// Evaluation.
inline constexpr const char* kMathError = "%s: %s error\n";
inline constexpr const char* kSingular = "SING";
inline constexpr const char* kDomain = "DOMAIN";
inline constexpr const char* kOverflow = "OVERFLOW";
inline constexpr const char* kDivideByZero = "Divide by zero %s %s \n";
inline constexpr const char* kUnknownPrimitive = "Unrecognezed pcode exp prim %d at position=%d \n";
inline constexpr const char* kCodeCutShort = "Expression code cut short at position=%d \n";
inline constexpr const char* kStackFull = "Expression stack full, more than %d values \n";
inline constexpr const char* kStackStuffedUp = "Stack stuffed up in EVAL %d \n";
inline constexpr const char* kStringOperator = "Operator {%s} is not valid for strings \n";
// The formats are printf-style and convert nothing, so v has to be passed as a long and cp as an
// int.
inline constexpr const char* kNotAnExpression = "PCODE, Expecting expression, v=%ld cp=%d \n";
inline constexpr const char* kPastRecord = "Expression runs past the end of its record %d \n";
inline constexpr const char* kSuspiciouslyLong = "Expession is suspiciously long %d \n";
inline constexpr const char* kStackUnderflow = "Expression stack underflow at code %d \n";
inline constexpr const char* kStringCut = "String too long, cut to %d characters \n";

// Compiling an expression.
inline constexpr const char* kAborting = "Aborting expression parsing. \n";
// For `1+` the tokens run out after the operator; fail() then adds kAborting and restores the
// record's old length.
inline constexpr const char* kOperandMissing = "Expression ends where an operand is expected \n";
// A lone unknown word compiles as a string; only a further token, as in `abc+1`, brings this up.
inline constexpr const char* kUnquotedString = "Expression contained unquoted string\n";
// Does not abort: `(1+2` still compiles, with its pending operators written at the end. Nested
// arguments stay silent.
inline constexpr const char* kMissingRightBrackets = "Missing right brackets\n";
// The number is the buffer's whole capacity, not the words needed.
inline constexpr const char* kBufferFull =
    "Expression too long, no room in its buffer of %d words \n";
// Applies where an operand is expected; after a complete operand, a `)` at depth 0 just ends the
// expression.
inline constexpr const char* kTooManyRightBrackets = "Too many right brackets found in exp \n";
inline constexpr const char* kNumberTooLong = "Number too long {%.60s} \n";
inline constexpr const char* kExpectingString = "Expecting string {%s} \n";
// With no final newline, report() passes false to emit_formatted, so adding one changes more than
// the text.
inline constexpr const char* kSubLeftBracket = "Expecting left bracket after function name";
inline constexpr const char* kFunctionLeftBracket = "Expecting left bracket after functsion name";
// Sent at the first surplus argument, before it is compiled, so got is want + 1.
inline constexpr const char* kTooManySubArguments = "Too many U paramters got=%d want=%d \n";
inline constexpr const char* kTooManyArguments = "Too many paramters got=%d want=%d \n";
inline constexpr const char* kRightBracket = "Expecting right bracket after function arguments \n";
inline constexpr const char* kUnexpectedInArguments = "Unexpected {%.30s} in function arguments \n";
// Want is the operand count, not the declared one: `XPOS()` passes with 0, while `LEFT$("a")`
// gives got=1 want=2.
inline constexpr const char* kTooFewArguments = "Too few paramters got=%d want=%d \n";
inline constexpr const char* kWrongType = "Function of wrong type Expecting {%s} \n";
// Counts operators still waiting, not all those in the expression, since push_operator first
// writes out the ones that bind tighter.
inline constexpr const char* kTooComplex =
    "Expression too complex, more than %d operators pending \n";
// Passed as the format itself, so a `%` here would start a conversion. The record stays untouched.
inline constexpr const char* kZeroLength = "Zero length expression\n";

// Variables.
inline constexpr const char* kTooManyLocals = "Too many local variables \n";
inline constexpr const char* kTooManyGlobals = "Too many global variables \n";
// The precision cuts the name shown to 30 characters.
inline constexpr const char* kTableFull = "Variable table full, {%.30s} not created \n";
inline constexpr const char* kTooManyFrames = "Too many nested local frames (%d) \n";
inline constexpr const char* kNoLocalSaved = "Cannot free local as none saved \n";
inline constexpr const char* kBadIndex = "Variable index is wrong %d \n";
inline constexpr const char* kNoLocals = "No local variables assigned \n";
inline constexpr const char* kNotDefined = "ERROR, variable not defined\n";
inline constexpr const char* kStringNotDefined = "String Variable not defined %d \n";

}  // namespace kvel::expr_texts
