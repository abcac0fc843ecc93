/*
 * Works out how much an archive will unpack to without decompressing anything, and parses a text
 * list that carries the same totals. The zip side searches backwards for the closing record,
 * follows it to the central directory and walks the headers there, adding up sizes. One unreadable
 * header discards the whole result, so a partial total is not returned. The list side is
 * independent and more lenient: a bad line costs only itself.
 */
#include "install/archive_contents.h"

#include <sstream>

#include "base/ascii.h"

namespace kvel::install {

namespace {

// The two zip records read here. Offsets are from the record's signature.
namespace eocd {  // end of central directory
constexpr std::string_view kSignature{"PK\x05\x06", 4};
constexpr std::size_t kSize = 22, kEntries = 10, kDirectorySize = 12, kDirectoryOffset = 16;
// The archive comment that follows the record has a 16-bit length, so the record starts at most
// this far before the last place it could fit.
constexpr std::size_t kMaxComment = 0xFFFF;
}  // namespace eocd
namespace central {  // one central directory header
constexpr std::string_view kSignature{"PK\x01\x02", 4};
constexpr std::size_t kSize = 46, kUnpackedSize = 24, kNameLength = 28, kExtraLength = 30,
                      kCommentLength = 32;
}  // namespace central
constexpr std::uint32_t kZip64Mark = 0xFFFFFFFFu;

// Little-endian fields of a byte string; a field past its end reads as absent.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : m_bytes(bytes) {}
  std::optional<std::uint32_t> u16(std::size_t at) const { return field(at, 2); }
  std::optional<std::uint32_t> u32(std::size_t at) const { return field(at, 4); }
  bool signature(std::size_t at, std::string_view mark) const {
    return at <= m_bytes.size() && m_bytes.size() - at >= mark.size() && m_bytes.substr(at, mark.size()) == mark;
  }
  std::size_t size() const { return m_bytes.size(); }

 private:
  std::optional<std::uint32_t> field(std::size_t at, std::size_t width) const {
    // Testing `at` first keeps the unsigned subtraction from wrapping when the offset lies beyond
    // the end.
    if (at > m_bytes.size() || m_bytes.size() - at < width) return std::nullopt;
    std::uint32_t value = 0;
    // Takes the highest byte first: bytes 34 12 give 0x12, then 0x1234. Without the cast, bytes
    // above 0x7F could sign-extend and spoil the value.
    for (std::size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(m_bytes[at + i]);
    return value;
  }
  std::string_view m_bytes;
};

}  // namespace

std::optional<ArchiveContents> zip_contents(std::string_view archive) {
  FieldReader zip(archive);
  if (zip.size() < eocd::kSize) return std::nullopt;
  std::size_t end = zip.size() - eocd::kSize;
  std::size_t lowest = end > eocd::kMaxComment ? end - eocd::kMaxComment : 0;
  std::optional<std::size_t> found;
  // Decrementing inside the test visits `end` down to `lowest`, both included, and still
  // terminates when `lowest` is 0.
  for (std::size_t at = end + 1; at-- > lowest;) {
    if (zip.signature(at, eocd::kSignature)) {
      found = at;
      break;
    }
  }
  if (!found) return std::nullopt;
  auto entries = zip.u16(*found + eocd::kEntries);
  auto directory_size = zip.u32(*found + eocd::kDirectorySize);
  auto directory_offset = zip.u32(*found + eocd::kDirectoryOffset);
  // A field filled with ones means that the real value is kept in a zip64 record, which is not
  // read here.
  if (!entries || !directory_size || !directory_offset || *entries == 0xFFFF || *directory_offset == kZip64Mark)
    return std::nullopt;

  ArchiveContents contents;
  std::size_t at = *directory_offset;
  for (std::uint32_t i = 0; i < *entries; ++i) {
    if (!zip.signature(at, central::kSignature)) return std::nullopt;
    auto size = zip.u32(at + central::kUnpackedSize);
    auto name_length = zip.u16(at + central::kNameLength);
    auto extra_length = zip.u16(at + central::kExtraLength);
    auto comment_length = zip.u16(at + central::kCommentLength);
    if (!size || !name_length || !extra_length || !comment_length || *size == kZip64Mark) return std::nullopt;
    std::size_t name_at = at + central::kSize;
    // Must come before the look at the name's last byte, which indexes the archive directly.
    if (name_at + *name_length > zip.size()) return std::nullopt;
    bool directory = *name_length > 0 && archive[name_at + *name_length - 1] == '/';
    if (!directory) {
      contents.bytes += *size;
      ++contents.files;
    }
    // A header at 100 with a 9-byte name, 12 extra bytes and no comment puts the next one at 100 +
    // 46 + 9 + 12 = 167. The signature test there catches an offset past the end.
    at = name_at + *name_length + *extra_length + *comment_length;
  }
  return contents;
}

std::map<std::string, ListedArchive> read_disk_list(std::string_view text) {
  std::map<std::string, ListedArchive> list;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, extra;
    long long disk = 0, bytes = -1, files = -1;
    if (!(fields >> name) || name[0] == '#') continue;
    // The signs are checked here because the casts below would turn a negative number into a huge
    // one. A carriage return at the line's end counts as white space, not as an extra field.
    if (!(fields >> disk >> bytes >> files) || (fields >> extra) || disk < 1 || disk > kMaxDisks || bytes < 0 || files < 0) continue;
    // A later line replaces an earlier one for the same name, whatever the case of its letters.
    list[ascii_upper(name)] = {static_cast<int>(disk),
                               {static_cast<std::uint64_t>(bytes), static_cast<std::uint64_t>(files)}};
  }
  return list;
}

}  // namespace kvel::install
