// The archive program's work, on Debian's libzip. The archive is read whole through the
// platform layer and opened from memory; every entry is then checked and read into memory,
// the entries are checked against each other and against what the destination holds, and
// only when all of that passed is anything written, so a damaged or hostile archive writes
// nothing. The destination is walked one name at a time from a directory held open, never
// following a link, and the files are first written under new names and renamed into place
// only when every one of them was written: a full disk leaves the destination as it was.
#include "install/unpacker.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/directory_at.h"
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
constexpr const char* kTooDeep = "entry more than 32 directories deep: ";
constexpr const char* kNameTooLong = "name longer than 255 bytes in entry ";
constexpr const char* kCollides = "two entries for one name: ";
constexpr const char* kLinkInDestination = "link in the destination at ";
constexpr const char* kInTheWay = "the destination holds something else at ";
constexpr const char* kCannotOpen = "cannot open ";
}  // namespace says

static_assert(kMaxEntryDepth == 32 && kMaxNameBytes == 255, "the texts name the limits");
// Entry names in messages are cut to this many bytes.
constexpr std::size_t kShownNameBytes = 120;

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

std::string shown(const std::string& name) {
  return name.size() <= kShownNameBytes ? name : name.substr(0, kShownNameBytes) + "...";
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += (i ? "/" : "") + parts[i];
  return path;
}

// The number of leading names of an entry that are directories: all of a directory entry's,
// all but the last of a file's.
std::size_t directory_count(const Entry& entry) {
  return entry.directory ? entry.parts.size() : entry.parts.size() - 1;
}

// The entries against each other: depth and name lengths within the limits, no name both a
// file and a directory, no file twice.
UnpackResult check_names(const std::vector<Entry>& entries) {
  std::map<std::string, bool> seen;  // path -> is a directory
  for (const Entry& entry : entries) {
    std::string name = joined(entry.parts, entry.parts.size());
    if (entry.parts.size() > kMaxEntryDepth) return {status::kUnsafeEntry, says::kTooDeep + shown(name)};
    for (const std::string& part : entry.parts)
      if (part.size() > kMaxNameBytes) return {status::kUnsafeEntry, says::kNameTooLong + shown(name)};
    for (std::size_t i = 1; i <= entry.parts.size(); ++i) {
      bool directory = i <= directory_count(entry);
      auto [it, added] = seen.emplace(joined(entry.parts, i), directory);
      if (!added && (!it->second || !directory)) return {status::kUnsafeEntry, says::kCollides + shown(name)};
    }
  }
  return {};
}

// Opens the first `count` directories of `parts` below `root`, one at a time, never
// following a link. `missing` (when given) is set at the first that is not there, and the
// walk stops there with the last directory that is.
platform::DirectoryAt walk(const platform::DirectoryAt& root, const std::vector<std::string>& parts,
                           std::size_t count, int& error, UnpackResult& refused) {
  platform::DirectoryAt at;
  const platform::DirectoryAt* current = &root;
  error = 0;
  for (std::size_t i = 0; i < count; ++i) {
    platform::DirectoryAt::Kind kind = current->kind_of(parts[i]);
    if (kind == platform::DirectoryAt::Kind::Missing) {
      error = ENOENT;
      break;
    }
    std::string path = joined(parts, i + 1);
    if (kind == platform::DirectoryAt::Kind::Link) {
      refused = {status::kUnsafeEntry, says::kLinkInDestination + shown(path)};
      error = ELOOP;
      break;
    }
    if (kind != platform::DirectoryAt::Kind::Directory) {
      refused = {status::kUnsafeEntry, says::kInTheWay + shown(path)};
      error = ENOTDIR;
      break;
    }
    platform::DirectoryAt next = current->open_directory(parts[i], error);
    if (!next.valid()) {
      refused = {status::kWriteFailed, says::kCannotOpen + shown(path) + ": " + platform::Disk::reason(error)};
      break;
    }
    at = std::move(next);
    current = &at;
  }
  if (current == &root) {
    int ignored = 0;
    return root.open_directory(".", ignored);
  }
  return at;
}

// Each entry against what the destination holds: its directories are directories or not
// there, its file a plain file or not there; no link anywhere on the way.
UnpackResult check_destination(const platform::DirectoryAt& root, const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    int error = 0;
    UnpackResult refused;
    platform::DirectoryAt last = walk(root, entry.parts, directory_count(entry), error, refused);
    if (!refused.ok()) return refused;
    if (error == ENOENT || entry.directory) continue;
    platform::DirectoryAt::Kind kind = last.kind_of(entry.parts.back());
    std::string name = joined(entry.parts, entry.parts.size());
    if (kind == platform::DirectoryAt::Kind::Link) return {status::kUnsafeEntry, says::kLinkInDestination + shown(name)};
    if (kind != platform::DirectoryAt::Kind::Missing && kind != platform::DirectoryAt::Kind::RegularFile)
      return {status::kUnsafeEntry, says::kInTheWay + shown(name)};
  }
  return {};
}

// What the first stage made, so that it can be taken back or finished.
struct Written {
  std::vector<std::vector<std::string>> directories;  // made, in order
  struct File {
    std::vector<std::string> parts;
    std::string temporary;  // its new name beside its place
  };
  std::vector<File> files;
};

void take_back(const platform::DirectoryAt& root, const Written& written) {
  for (const Written::File& file : written.files) {
    int error = 0;
    UnpackResult ignored;
    platform::DirectoryAt at = walk(root, file.parts, file.parts.size() - 1, error, ignored);
    if (error == 0) at.remove_file(file.temporary);
  }
  for (auto it = written.directories.rbegin(); it != written.directories.rend(); ++it) {
    int error = 0;
    UnpackResult ignored;
    platform::DirectoryAt at = walk(root, *it, it->size() - 1, error, ignored);
    if (error == 0) at.remove_directory(it->back());
  }
}

UnpackResult write_failed(const std::string& directory, const std::vector<std::string>& parts, std::size_t count,
                          int error) {
  return {status::kWriteFailed, says::kCannotWrite + directory + "/" + shown(joined(parts, count)) + ": " +
                                    platform::Disk::reason(error)};
}

// The first stage: every directory made, every file written under a new name.
UnpackResult write_entries(platform::Disk& disk, const platform::DirectoryAt& root, const std::string& directory,
                           const std::vector<Entry>& entries, Written& written) {
  for (const Entry& entry : entries) {
    std::size_t dirs = directory_count(entry);
    for (std::size_t i = 0; i < dirs; ++i) {
      int error = 0;
      UnpackResult refused;
      platform::DirectoryAt parent = walk(root, entry.parts, i, error, refused);
      if (!refused.ok()) return refused;
      if (error != 0) return write_failed(directory, entry.parts, i, error);
      if (parent.kind_of(entry.parts[i]) != platform::DirectoryAt::Kind::Missing) continue;
      if ((error = disk.make_directory_at(parent, entry.parts[i])) != 0)
        return write_failed(directory, entry.parts, i + 1, error);
      written.directories.emplace_back(entry.parts.begin(), entry.parts.begin() + static_cast<std::ptrdiff_t>(i + 1));
    }
    if (entry.directory) continue;
    int error = 0;
    UnpackResult refused;
    platform::DirectoryAt parent = walk(root, entry.parts, dirs, error, refused);
    if (!refused.ok()) return refused;
    if (error != 0) return write_failed(directory, entry.parts, dirs, error);
    std::string made;
    if ((error = disk.write_new_file_at(parent, entry.parts.back(), entry.bytes, entry.mode, made)) != 0)
      return write_failed(directory, entry.parts, entry.parts.size(), error);
    written.files.push_back({entry.parts, made});
  }
  return {};
}

// The second stage: each file renamed into its place.
// The second stage: each file renamed into its place. What is left in `written` on failure
// is what was not.
UnpackResult put_in_place(const platform::DirectoryAt& root, const std::string& directory, Written& written) {
  UnpackResult result;
  std::size_t done = 0;
  for (; done < written.files.size(); ++done) {
    const Written::File& file = written.files[done];
    int error = 0;
    platform::DirectoryAt parent = walk(root, file.parts, file.parts.size() - 1, error, result);
    if (!result.ok()) break;
    if (error == 0 && parent.kind_of(file.parts.back()) == platform::DirectoryAt::Kind::Link) error = ELOOP;
    if (error == 0) error = parent.rename(file.temporary, file.parts.back());
    if (error != 0) {
      result = write_failed(directory, file.parts, file.parts.size(), error);
      break;
    }
  }
  written.files.erase(written.files.begin(), written.files.begin() + static_cast<std::ptrdiff_t>(done));
  return result;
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

  if (UnpackResult names = check_names(entries); !names.ok()) return names;
  int error_number = 0;
  platform::DirectoryAt root = platform::DirectoryAt::open(directory, error_number);
  if (!root.valid())
    return {status::kWriteFailed, says::kCannotOpen + directory + ": " + platform::Disk::reason(error_number)};
  if (UnpackResult there = check_destination(root, entries); !there.ok()) return there;

  Written written;
  UnpackResult result = write_entries(disk, root, directory, entries, written);
  if (result.ok()) result = put_in_place(root, directory, written);
  if (!result.ok()) take_back(root, written);
  return result;
}

}  // namespace kvel::install
