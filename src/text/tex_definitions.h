// The typesetter's vocabulary that users extend: macros with arguments, named math
// characters, single-character definitions, the math families and the math-code table. The
// tables live for the whole program and are saved to and loaded from `inittex.ini`
// (text/inittex.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvel {

struct TexMacro {
  std::string name;
  std::string text;
  std::int16_t arguments = 0;
};

struct TexMathChar {
  std::string name;
  std::int16_t code = 0;
};

// One size of a math family: the font and its scale relative to the text height.
struct MathFamilySize {
  std::int16_t font = 0;
  double scale = 0;
};

class TexDefinitions {
 public:
  static constexpr int kBuckets = 101;
  static constexpr int kFamilies = 16;
  static constexpr int kSizes = 4;  // text, script, script-script, unused
  static constexpr int kMathCodes = 128;
  static constexpr int kCharDefs = 256;

  // The bucket of `name`: h = h x 31 + b over its bytes (signed), modulo 65536, then 101.
  static int bucket_of(std::string_view name);

  // Defines or replaces macro `name`.
  void define_macro(std::string_view name, std::string_view text, int arguments);
  const TexMacro* find_macro(std::string_view name) const;
  void define_mathchar(std::string_view name, int code);
  std::optional<int> find_mathchar(std::string_view name) const;

  // Byte `byte` is replaced by `text` from now on (bytes above 127 are ignored).
  void define_chardef(int byte, std::string_view text);
  // Sets the definition of any byte 0 to 255, as read from inittex.ini ("" defines nothing).
  void load_chardef(int byte, std::string_view text);
  // The definition of `byte`, null when it has none.
  const std::string* chardef(int byte) const;
  // Clears the definitions of bytes 1 to 254, then ^ is "\sup " and _ is "\sub ".
  void reset_chardefs();

  void set_family(int family, int size, int font, double scale);
  MathFamilySize family(int family, int size) const;
  void set_mathcode(int character, int code);
  std::int16_t mathcode(int character) const;

  // The buckets in file order: bucket 0 to 100, each from its head.
  const std::array<std::vector<TexMacro>, kBuckets>& macro_buckets() const { return m_macros; }
  const std::array<std::vector<TexMathChar>, kBuckets>& mathchar_buckets() const {
    return m_mathchars;
  }

 private:
  // Each bucket holds its entries head first.
  std::array<std::vector<TexMacro>, kBuckets> m_macros;
  std::array<std::vector<TexMathChar>, kBuckets> m_mathchars;
  std::array<std::optional<std::string>, kCharDefs> m_chardefs;
  std::array<std::array<MathFamilySize, kSizes>, kFamilies> m_families{};
  std::array<std::int16_t, kMathCodes> m_mathcodes{};
};

}  // namespace kvel
