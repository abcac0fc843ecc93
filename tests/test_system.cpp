/*
 * Stands between a test and the real platform services: a heap or disk call either fails as the
 * test has arranged or is passed on to the base class, so a file operation that succeeds really
 * touches the disk. A counted file operation is numbered by operation_fails() first, then the
 * counter of its kind, if it has one, may fail it, then the real work is done, and done() tells
 * after_operation last. The rest keeps and snapshots scratch directories and wires the fakes into
 * a Context, whose screen rows and messages tests compare.
 */
#include "test_system.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "main/interactive_wiring.h"

namespace kvel::testing {

// Looks in the test's own map and not in the process environment. A name mapped to "" is found as
// an empty string, which differs from an absent one.
std::optional<std::string> FakeSystem::getenv(const std::string& name) {
  auto it = environment.find(name);
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

void* FakeSystem::heap_alloc(std::size_t size) {
  // With fail_from_allocation at 3, requests 1 and 2 pass and 3 onwards return null. The increment
  // stands left of && so that requests are counted even while the limit is 0.
  if (++allocations >= fail_from_allocation && fail_from_allocation > 0) return nullptr;
  if (failing_allocations > 0) {
    --failing_allocations;
    return nullptr;
  }
  return System::heap_alloc(size);
}

// Shares both counters with heap_alloc, so a mixed run of the two kinds is numbered as one
// sequence.
void* FakeSystem::heap_zalloc(std::size_t size) {
  if (++allocations >= fail_from_allocation && fail_from_allocation > 0) return nullptr;
  if (failing_allocations > 0) {
    --failing_allocations;
    return nullptr;
  }
  return System::heap_zalloc(size);
}

std::vector<std::string> FaultyFileSystem::find_files(std::string_view where, std::size_t limit,
                                                      int& error_out) {
  // Searches are not numbered and do not reach after_operation. The switch holds until the test
  // clears it, unlike the counters, which run down.
  if (!searches_fail) return FileSystem::find_files(where, limit, error_out);
  error_out = error;
  return {};
}

std::vector<std::string> FaultyFileSystem::find_directories(std::string_view where,
                                                            std::size_t limit, int& error_out) {
  if (!searches_fail) return FileSystem::find_directories(where, limit, error_out);
  error_out = error;
  return {};
}

platform::File FaultyFileSystem::open_read(std::string_view name, int& error_out) {
  // A failure by number returns before fail_opens is looked at, so that counter keeps its value
  // for a later open.
  if (operation_fails()) {
    error_out = error;
    return done("open_read", platform::File{});
  }
  if (fail_opens > 0) {
    --fail_opens;
    error_out = error;
    return done("open_read", platform::File{});
  }
  return done("open_read", FileSystem::open_read(name, error_out));
}

platform::File FaultyFileSystem::create_write(std::string_view name, int& error_out) {
  if (operation_fails()) {
    error_out = error;
    return done("create_write", platform::File{});
  }
  if (fail_creates > 0) {
    --fail_creates;
    error_out = error;
    return done("create_write", platform::File{});
  }
  return done("create_write", FileSystem::create_write(name, error_out));
}

platform::File FaultyFileSystem::create_unique(std::string_view prefix, std::string& created,
                                               int& error_out) {
  if (operation_fails()) {
    error_out = error;
    return done("create_unique", platform::File{});
  }
  // The same counter as in create_write: fail_creates at 2 can fail one call of each. A failure
  // made here leaves `created` untouched.
  if (fail_creates > 0) {
    --fail_creates;
    error_out = error;
    return done("create_unique", platform::File{});
  }
  return done("create_unique", FileSystem::create_unique(prefix, created, error_out));
}

bool FaultyFileSystem::write(platform::File& file, const void* data, std::size_t size) {
  if (operation_fails()) {
    // The result is a bare bool, so the reason travels in errno.
    errno = error;
    return done("write", false);
  }
  if (fail_writes > 0) {
    // Successes are counted down only while fail_writes is positive. With fail_writes 1 and
    // writes_before_failure 3, writes 1 to 3 go through, the fourth fails and the fifth goes
    // through again.
    if (writes_before_failure > 0) {
      --writes_before_failure;
    } else {
      --fail_writes;
      errno = error;
      return done("write", false);
    }
  }
  return done("write", FileSystem::write(file, data, size));
}

platform::FileResult FaultyFileSystem::flush_to_disk(platform::File& file) {
  if (operation_fails()) return done("flush_to_disk", platform::FileResult{error});
  if (fail_flushes > 0) {
    --fail_flushes;
    return done("flush_to_disk", platform::FileResult{error});
  }
  return done("flush_to_disk", FileSystem::flush_to_disk(file));
}

platform::FileResult FaultyFileSystem::close(platform::File& file) {
  if (operation_fails()) {
    // The file is really closed although a failure is reported, so an injected error does not
    // leave it open.
    FileSystem::close(file);
    return done("close", platform::FileResult{error});
  }
  if (fail_closes > 0) {
    --fail_closes;
    FileSystem::close(file);
    return done("close", platform::FileResult{error});
  }
  return done("close", FileSystem::close(file));
}

platform::FileResult FaultyFileSystem::rename(std::string_view from, std::string_view to) {
  if (operation_fails()) return done("rename", platform::FileResult{error});
  if (fail_renames > 0) {
    // Works as in write: with both counters at 1 the first rename is done and the second fails,
    // which lets a save make its backup and then fail at the final step.
    if (renames_before_failure > 0) {
      --renames_before_failure;
    } else {
      --fail_renames;
      return done("rename", platform::FileResult{error});
    }
  }
  return done("rename", FileSystem::rename(from, to));
}

// This, share and copy_attributes have no counter of their own; a test fails them through
// fail_operation.
platform::FileResult FaultyFileSystem::remove(std::string_view name) {
  if (operation_fails()) return done("remove", platform::FileResult{error});
  return done("remove", FileSystem::remove(name));
}

platform::FileResult FaultyFileSystem::share(platform::File& file) {
  if (operation_fails()) return done("share", platform::FileResult{error});
  return done("share", FileSystem::share(file));
}

platform::FileResult FaultyFileSystem::copy_attributes(platform::File& file,
                                                       const platform::FileInfo& info) {
  if (operation_fails()) return done("copy_attributes", platform::FileResult{error});
  return done("copy_attributes", FileSystem::copy_attributes(file, info));
}

platform::FileResult FaultyFileSystem::link_unique(std::string_view existing,
                                                   std::string_view prefix,
                                                   std::string& created) {
  if (operation_fails()) return done("link_unique", platform::FileResult{error});
  if (fail_links > 0) {
    --fail_links;
    // Reports link_error, not `error`, so a test can refuse links for one reason and fail writes
    // for another. A failure by number above still gives `error`.
    return done("link_unique", platform::FileResult{link_error});
  }
  return done("link_unique", FileSystem::link_unique(existing, prefix, created));
}

std::map<std::string, std::string> tree_snapshot(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> seen;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path& path = it->path();
    // Cuts the root off the front: with root "/tmp/a", the file "/tmp/a/sub/x" gets the key
    // "/sub/x", so snapshots of different roots can be compared.
    std::string key = path.string().substr(root.size());
    // Takes the status of the link itself; a status that followed links would record the target's
    // kind instead.
    fs::file_status status = it->symlink_status();
    if (fs::is_symlink(status)) {
      seen[key] = "link " + fs::read_symlink(path).string();
    } else if (fs::is_directory(status)) {
      // The permission bits are printed in decimal, so mode 0755 appears as 493.
      seen[key] = "directory " + std::to_string(static_cast<unsigned>(status.permissions()));
    } else if (fs::is_regular_file(status)) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      seen[key] = "file " + std::to_string(static_cast<unsigned>(status.permissions())) + " " + bytes.str();
    } else {
      seen[key] = "other";
    }
  }
  // A walk that breaks off leaves its reason under a key of its own, so a partial snapshot does
  // not pass for a complete one.
  if (error) seen["!"] = error.message();
  return seen;
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvel-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's writable buffer.
  char* made = ::mkdtemp(pattern.data());
  m_path = made ? made : pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of the destructor, which
  // would end the test program.
  std::filesystem::remove_all(m_path, ignored);
}

void ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary);
  out << bytes;
}

// A missing file reads as an empty string; exists() tells the two apart.
std::string ScratchDirectory::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ScratchDirectory::exists(const std::string& name) const {
  return std::filesystem::exists(file(name));
}

std::vector<std::string> ScratchDirectory::names(const std::string& sub) const {
  std::vector<std::string> found;
  std::error_code ignored;
  // Lists one level, names starting with a dot included, so leftover hidden temporary files show
  // up. A directory that cannot be opened gives an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(sub.empty() ? m_path : file(sub), ignored))
    found.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare with a fixed list.
  std::sort(found.begin(), found.end());
  return found;
}

TestSystem::TestSystem()
    : context({system, files, screen, keyboard, presenter, &m_batch_session}) {
  screen.set_console_echo(&m_console_sink);
}

void TestSystem::use_interactive_mode() { context.drawing_session.connect(*context.interactive); }

std::string TestSystem::row(int row) const {
  // Leading blanks stay, so expected texts of the status line begin with a space.
  std::string text = screen.row_text(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace kvel::testing

namespace kvel::testing {

std::vector<std::string> TestSystem::messages() const {
  std::vector<std::string> lines;
  const Messages& stored = context.messages;
  // Stored lines are numbered from 1, so the last index is the count itself.
  for (int i = 1; i <= stored.stored_count(); ++i) {
    std::string line(stored.stored_line(i));
    if (!line.starts_with("=== ")) lines.push_back(line);
  }
  return lines;
}

}  // namespace kvel::testing
