// The archive program's work, on Debian's libzip. The archive is read whole through the
// platform layer and opened from memory; every entry is then checked and read into memory,
// and only when all of them passed are the directories made and the files written, so a
// damaged or hostile archive writes nothing.
#include "install/unpacker.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "platform/disk.h"

namespace kvel::install {

namespace {

namespace status = unpack_status;

// What the archive program says, beside the entry or the system's reason.
namespace says {
constexpr const char* kNoArchive = "no archive ";
constexpr const char* kTooLarge = "archive larger than 64 MB";
constexpr const char* kNotZip = "not a readable zip archive: ";
constexpr const char* kEmpty = "the archive holds no files";
constexpr const char* kTooMany = "too many entries in the archive";
constexpr const char* kRefusedEntry = "refused entry ";
constexpr const char* kRefusedLink = "refused link in archive";
constexpr const char* kEntryTooLarge = "entry too large: ";
constexpr const char* kUnpackedTooLarge = "the archive unpacks to more than 256 MB";
constexpr const char* kDamagedEntry = "damaged archive: ";
constexpr const char* kCannotWrite = "cannot write ";
}  // namespace says

static_assert(kMaxArchiveBytes == 64u << 20 && kMaxUnpackedBytes == 256u << 20,
              "the texts name the limits");

constexpr unsigned kDirectoryMode = 0755;
constexpr unsigned kFileMode = 0644;
constexpr std::size_t kReadChunk = 65536;

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// One entry, checked and read, waiting to be written.
struct Entry {
  std::vector<std::string> parts;  // the path's names, without empty and `.` ones
  bool directory = false;
  unsigned mode = kFileMode;
  std::string bytes;
};

// An entry name that would be written outside the directory: absolute, with a drive, or
// with a `..` component (either separator counts).
bool unsafe_name(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  std::size_t pos = 0;
  while (pos <= name.size()) {
    std::size_t end = name.find_first_of("/\\", pos);
    if (end == std::string::npos) end = name.size();
    if (end - pos == 2 && name.compare(pos, 2, "..") == 0) return true;
    pos = end + 1;
  }
  return false;
}

std::vector<std::string> parts_of(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= name.size()) {
    std::size_t end = name.find('/', pos);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(pos, end - pos);
    if (!part.empty() && part != ".") parts.push_back(part);
    pos = end + 1;
  }
  return parts;
}

// Reads entry `index` whole; libzip checks its size and check sum as the end is read.
UnpackResult read_entry(zip_t* archive, zip_uint64_t index, const std::string& name,
                        zip_uint64_t size, std::string& bytes) {
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, index, 0));
  if (!file) return {status::kDamaged, says::kDamagedEntry + name + ": " + zip_strerror(archive)};
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  char extra;
  for (;;) {
    // One byte past the declared size is asked for, so an entry longer than it says fails.
    char* into = got < bytes.size() ? &bytes[got] : &extra;
    std::size_t want = got < bytes.size() ? std::min(kReadChunk, bytes.size() - got) : 1;
    zip_int64_t n = zip_fread(file.get(), into, want);
    if (n < 0) return {status::kDamaged, says::kDamagedEntry + name + ": " + zip_file_strerror(file.get())};
    if (n == 0) break;
    if (got >= bytes.size()) return {status::kDamaged, says::kDamagedEntry + name + ": longer than it says"};
    got += static_cast<std::size_t>(n);
  }
  if (got != bytes.size()) return {status::kDamaged, says::kDamagedEntry + name + ": shorter than it says"};
  return {};
}

// Checks entry `index` and reads it into `entry`.
UnpackResult check_entry(zip_t* archive, zip_uint64_t index, Entry& entry, std::uint64_t& unpacked) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
    return {status::kDamaged, says::kDamagedEntry + std::string(zip_strerror(archive))};
  std::string name = st.name;
  if (unsafe_name(name) || parts_of(name).empty()) return {status::kUnsafeEntry, says::kRefusedEntry + name};
  entry.parts = parts_of(name);
  entry.directory = name.back() == '/';

  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
    return {status::kDamaged, says::kDamagedEntry + name};
  if (system == ZIP_OPSYS_UNIX) {
    unsigned mode = attributes >> 16;
    switch (mode & S_IFMT) {
      case 0: break;
      case S_IFREG: break;
      case S_IFDIR: entry.directory = true; break;
      case S_IFLNK: return {status::kUnsafeEntry, says::kRefusedLink};
      default: return {status::kUnsafeEntry, says::kRefusedEntry + name};
    }
    if ((mode & 0777) != 0) entry.mode = mode & 0777;
  }
  if (entry.directory) {
    if (st.size != 0) return {status::kDamaged, says::kDamagedEntry + name};
    return {};
  }
  if (st.size > kMaxEntryBytes) return {status::kDamaged, says::kEntryTooLarge + name};
  unpacked += st.size;
  if (unpacked > kMaxUnpackedBytes) return {status::kDamaged, says::kUnpackedTooLarge};
  return read_entry(archive, index, name, st.size, entry.bytes);
}

// Makes `path` a directory unless it is one already.
int ensure_directory(platform::Disk& disk, const std::string& path) {
  if (disk.is_directory(path)) return 0;
  return disk.make_directory(path);
}

UnpackResult write_entry(platform::Disk& disk, const std::string& directory, const Entry& entry) {
  std::string path = directory;
  std::size_t dirs = entry.directory ? entry.parts.size() : entry.parts.size() - 1;
  for (std::size_t i = 0; i < entry.parts.size(); ++i) {
    path += "/" + entry.parts[i];
    int error = i < dirs ? ensure_directory(disk, path)
                         : disk.replace_file(path, entry.bytes, entry.mode);
    if (error != 0) return {status::kWriteFailed, says::kCannotWrite + path + ": " + platform::Disk::reason(error)};
  }
  return {};
}

}  // namespace

UnpackResult unpack_archive(platform::Disk& disk, const std::string& archive, const std::string& directory) {
  if (!disk.is_regular_file(archive)) return {status::kNoArchive, says::kNoArchive + archive};
  int read_error = 0;
  std::optional<std::string> bytes = disk.read_file(archive, kMaxArchiveBytes, read_error);
  if (!bytes) {
    if (read_error == EFBIG) return {status::kDamaged, says::kTooLarge};
    return {status::kNoArchive, says::kNoArchive + archive + ": " + platform::Disk::reason(read_error)};
  }

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes->data(), bytes->size(), 0, &error);
  if (!source) {
    UnpackResult result{status::kDamaged, says::kNotZip + std::string(zip_error_strerror(&error))};
    zip_error_fini(&error);
    return result;
  }
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!zip) {
    zip_source_free(source);
    UnpackResult result{status::kDamaged, says::kNotZip + std::string(zip_error_strerror(&error))};
    zip_error_fini(&error);
    return result;
  }
  zip_error_fini(&error);

  zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count <= 0) return {status::kDamaged, says::kEmpty};
  if (static_cast<std::uint64_t>(count) > kMaxEntries) return {status::kDamaged, says::kTooMany};
  std::vector<Entry> entries(static_cast<std::size_t>(count));
  std::uint64_t unpacked = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    UnpackResult checked = check_entry(zip.get(), static_cast<zip_uint64_t>(i), entries[static_cast<std::size_t>(i)], unpacked);
    if (!checked.ok()) return checked;
  }
  zip.reset();
  bytes.reset();

  for (const Entry& entry : entries) {
    UnpackResult written = write_entry(disk, directory, entry);
    if (!written.ok()) return written;
  }
  return {};
}

}  // namespace kvel::install
