// The messages of the graphics core (the state, paths, markers and names), in one place for
// its source files. The spellings are the program's own.
#pragma once

namespace kvel::graphics_texts {

// The graphics state.
inline constexpr const char* kZeroPage = "G_OPEN, Width or height was zero w=%d, h=%d\n";
inline constexpr const char* kInvalidCap = "Invalid line cap, {%d}, valid numbers are \n";
inline constexpr const char* kCapNumbers = "\t0= butt, 1=round, 2=projecting square \n";
inline constexpr const char* kInvalidJoin = "Invalid line join, {%d}, valid numbers are \n";
inline constexpr const char* kJoinNumbers = "\t0= mitre, 1=round, 2=bevel \n";
inline constexpr const char* kZeroHeight = "========================************ HEIGHT SET TO ZERO\n";
inline constexpr const char* kFlatMatrix = "Image matrix FLAT, a 1D world, giving up \n";
inline constexpr const char* kTooManySaves = "Over 99 GSAVE's, probably a loop in you're code\n";
inline constexpr const char* kRestoreAtTop = "Attempt to GRESTORE at top of stack\n";

// Paths.
inline constexpr const char* kZeroVector = "Cannot work out angle of zero length vector\n";
inline constexpr const char* kCurveTooLong = "Too many param in curve\n";

// Markers.
inline constexpr const char* kTooManyMarkers = "Too many markers defined \n";
inline constexpr const char* kInvalidMarkerName = "Invalid marker name {%s} \n";
inline constexpr const char* kInvalidMarkerNumber = "Invalid marker number %d \n";
inline constexpr const char* kSubBeforeMarker = "You MUST define the sub before defineing the marker\n";

// Names.
inline constexpr const char* kTooManyNames = "Too many names in vel file, reuse them\n";
inline constexpr const char* kNameNotDefined = "Name not defined {%s} \n";

}  // namespace kvel::graphics_texts
