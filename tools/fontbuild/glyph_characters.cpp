/*
 * Turns a glyph's name into the Unicode characters it stands for, trying several readings in turn
 * and keeping the first that answers. The built-in table is asked first, then the uniXXXX form,
 * then the face itself; a name that none of them knows is cut down, at a dot or at a size ending,
 * and tried again. A ligature gives several characters, in reading order. An empty result means
 * that no reading was found, so callers need no separate error path. Nothing is kept between
 * calls.
 */
#include "glyph_characters.h"

#include <array>
#include <string_view>

namespace kvel::fontbuild {

namespace {

struct NamedCharacters {
  std::string_view name;
  // Aggregate initialisation fills unused places with 0, so "ff" is stored as f, f, 0, while "ffi"
  // uses all three places and has no 0 after it. A loop over this must therefore stop at the
  // array's end too.
  std::array<std::uint32_t, 3> characters;  // 0 ends the list
};

// Ligatures as letters, and the names of TeX's fonts that the Adobe glyph list lacks or
// gives otherwise.
constexpr NamedCharacters kTexNames[] = {
    {"ff", {'f', 'f'}}, {"fi", {'f', 'i'}}, {"fl", {'f', 'l'}}, {"ffi", {'f', 'f', 'i'}},
    {"ffl", {'f', 'f', 'l'}}, {"dotlessj", {0x237}},
    {"epsilon1", {0x3F5}}, {"theta1", {0x3D1}}, {"pi1", {0x3D6}}, {"rho1", {0x3F1}},
    {"sigma1", {0x3C2}}, {"phi1", {0x3C6}}, {"phi", {0x3D5}}, {"epsilon", {0x3B5}},
    {"arrowlefttophalf", {0x21BC}}, {"arrowleftbothalf", {0x21BD}},
    {"arrowrighttophalf", {0x21C0}}, {"arrowrightbothalf", {0x21C1}},
    {"arrowhookleft", {0x21A9}}, {"arrowhookright", {0x21AA}}, {"triangleright", {0x25B7}},
    {"triangleleft", {0x25C1}}, {"star", {0x22C6}}, {"partialdiff", {0x2202}},
    {"flat", {0x266D}}, {"natural", {0x266E}}, {"sharp", {0x266F}}, {"slurbelow", {0x2323}},
    {"slurabove", {0x2322}}, {"lscript", {0x2113}}, {"weierstrass", {0x2118}},
    {"vector", {0x20D7}}, {"tie", {0x2040}},
    {"minus", {0x2212}}, {"asteriskmath", {0x2217}}, {"diamondmath", {0x22C4}},
    {"minusplus", {0x2213}}, {"circleplus", {0x2295}}, {"circleminus", {0x2296}},
    {"circlemultiply", {0x2297}}, {"circledivide", {0x2298}}, {"circledot", {0x2299}},
    {"circlecopyrt", {0x25EF}}, {"openbullet", {0x25E6}}, {"equivasymptotic", {0x224D}},
    {"equivalence", {0x2261}}, {"reflexsubset", {0x2286}}, {"reflexsuperset", {0x2287}},
    {"lessequal", {0x2264}}, {"greaterequal", {0x2265}}, {"precedesequal", {0x2AAF}},
    {"followsequal", {0x2AB0}}, {"similar", {0x223C}}, {"approxequal", {0x2248}},
    {"propersubset", {0x2282}}, {"propersuperset", {0x2283}}, {"lessmuch", {0x226A}},
    {"greatermuch", {0x226B}}, {"precedes", {0x227A}}, {"follows", {0x227B}},
    {"arrowleft", {0x2190}}, {"arrowright", {0x2192}}, {"arrowup", {0x2191}},
    {"arrowdown", {0x2193}}, {"arrowboth", {0x2194}}, {"arrownortheast", {0x2197}},
    {"arrowsoutheast", {0x2198}}, {"similarequal", {0x2243}}, {"arrowdblleft", {0x21D0}},
    {"arrowdblright", {0x21D2}}, {"arrowdblup", {0x21D1}}, {"arrowdbldown", {0x21D3}},
    {"arrowdblboth", {0x21D4}}, {"arrownorthwest", {0x2196}}, {"arrowsouthwest", {0x2199}},
    {"proportional", {0x221D}}, {"prime", {0x2032}}, {"infinity", {0x221E}},
    {"element", {0x2208}}, {"owner", {0x220B}}, {"triangle", {0x25B3}},
    {"triangleinv", {0x25BD}}, {"negationslash", {0x338}}, {"mapsto", {0x21A6}},
    {"universal", {0x2200}}, {"existential", {0x2203}}, {"emptyset", {0x2205}},
    {"Rfractur", {0x211C}}, {"Ifractur", {0x2111}}, {"latticetop", {0x22A4}},
    {"perpendicular", {0x22A5}}, {"aleph", {0x2135}}, {"union", {0x222A}},
    {"intersection", {0x2229}}, {"unionmulti", {0x228E}}, {"logicaland", {0x2227}},
    {"logicalor", {0x2228}}, {"turnstileleft", {0x22A2}}, {"turnstileright", {0x22A3}},
    {"floorleft", {0x230A}}, {"floorright", {0x230B}}, {"ceilingleft", {0x2308}},
    {"ceilingright", {0x2309}}, {"angbracketleft", {0x27E8}}, {"angbracketright", {0x27E9}},
    {"bardbl", {0x2016}}, {"arrowbothv", {0x2195}}, {"arrowdblbothv", {0x21D5}},
    {"wreathproduct", {0x2240}}, {"radical", {0x221A}}, {"coproduct", {0x2210}},
    {"nabla", {0x2207}}, {"integral", {0x222B}}, {"unionsq", {0x2294}},
    {"intersectionsq", {0x2293}}, {"subsetsqequal", {0x2291}}, {"supersetsqequal", {0x2292}},
    {"lessorequalslant", {0x2A7D}}, {"greaterorequalslant", {0x2A7E}},
    {"summation", {0x2211}}, {"product", {0x220F}}, {"contintegral", {0x222E}},
    {"parenleft", {'('}}, {"parenright", {')'}}, {"bracketleft", {'['}},
    {"bracketright", {']'}}, {"braceleft", {'{'}}, {"braceright", {'}'}}, {"slash", {'/'}},
    {"backslash", {'\\'}}, {"hatwide", {0x2C6}}, {"hatwider", {0x2C6}}, {"hatwidest", {0x2C6}},
    {"tildewide", {0x2DC}}, {"tildewider", {0x2DC}}, {"tildewidest", {0x2DC}},
    {"vextendsingle", {0x2223}}, {"vextenddouble", {0x2225}},
};

// Endings of the sizes and forms of the extension font's glyphs, longest first.
constexpr std::string_view kSizeEndings[] = {"display", "bigg", "Bigg", "text", "big", "Big"};

// Linear search by exact, case-sensitive name; the first matching entry wins. Each entry holds at
// least one character, so an empty result can only mean that the name is absent.
std::vector<std::uint32_t> from_table(std::string_view name) {
  for (const NamedCharacters& entry : kTexNames) {
    if (entry.name != name) continue;
    std::vector<std::uint32_t> out;
    for (std::uint32_t c : entry.characters)
      if (c) out.push_back(c);
    return out;
  }
  return {};
}

// uniXXXX names.
std::uint32_t from_uni_name(std::string_view name) {
  // Exactly four digits must follow the prefix, which keeps the value within 0xFFFF; a longer name
  // such as "uni00410042" is refused. 0 stands for no match, so "uni0000" counts as one too.
  if (name.size() != 7 || !name.starts_with("uni")) return 0;
  std::uint32_t value = 0;
  for (char c : name.substr(3)) {
    // Only upper-case hex digits pass: "uni221E" gives 0x221E, but "uni221e" is refused at its
    // last digit.
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return 0;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace

std::vector<std::uint32_t> glyph_characters(const std::string& name, Type1Face& face) {
  if (name.empty() || name == ".notdef") return {};
  // Comes before the face is asked, so that the table's choice wins where both know the name:
  // "phi" is 0x3D5 here whatever the face says.
  if (auto known = from_table(name); !known.empty()) return known;
  if (std::uint32_t c = from_uni_name(name)) return {c};
  if (std::uint32_t c = face.character_of(name)) return {c};
  std::size_t dot = name.find('.');
  // Cuts at the first dot, so "a.x.y" is looked up as "a"; the shorter name has no dot left, so
  // the recursion goes one level deep. Requiring dot > 0 keeps a leading dot from leaving an empty
  // name.
  if (dot != std::string::npos && dot > 0) return glyph_characters(name.substr(0, dot), face);
  // "parenleftbigg" loses "bigg" and gives '('; "summationdisplay" gives 0x2211. The rest is
  // sought in the table alone, so an ordinary name that happens to end in "text" or "big" isn't
  // taken for a sized form unless its stem is listed.
  for (std::string_view ending : kSizeEndings)
    if (name.size() > ending.size() && name.ends_with(ending))
      if (auto base = from_table(name.substr(0, name.size() - ending.size())); !base.empty())
        return base;
  return {};
}

}  // namespace kvel::fontbuild
