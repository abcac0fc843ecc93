// The archive program's unpacker: good archives land whole in the directory; a hostile or
// damaged one is refused with its reason before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "install/unpacker.h"
#include "platform/disk.h"
#include "test_system.h"
#include "zip_fixture.h"

namespace kvel::install {
namespace {

namespace fs = std::filesystem;
using testing::RawZipEntry;
using testing::raw_zip;

// A disk whose file writes fail after `writes_before_failure` of them.
class FillingDisk : public platform::Disk {
 public:
  // The count is read before it is lowered: with 1 left, the first call sees 1 and goes through to
  // the real disk, the second sees 0 and returns ENOSPC with nothing written. Later calls fail
  // too, as the count only sinks further below zero.
  int replace_file(const std::string& path, const std::string& bytes, unsigned mode) override {
    if (writes_before_failure-- <= 0) return ENOSPC;
    return Disk::replace_file(path, bytes, mode);
  }
  // Large enough that a test which leaves it alone has an ordinary disk.
  int writes_before_failure = 1 << 30;
};

// The archive and the output directory lie side by side in one scratch directory. An entry that
// climbs a single level out of the output directory therefore lands where written() still sees it:
// `font/../../evil` below `out` ends as `evil` next to `a.zip`.
struct UnpackerTest : ::testing::Test {
  // out() needs `scratch`, which is ready here although it is declared further down, since members
  // are built before the constructor's body runs.
  UnpackerTest() { fs::create_directories(out()); }
  std::string archive() const { return scratch.file("a.zip"); }
  std::string out() const { return scratch.file("out"); }
  void write_archive(const std::string& bytes) const { testing::write_all(archive(), bytes); }
  // An archive made by Debian's zip from `files`.
  static std::string zip_of(const std::map<std::string, std::string>& files) {
    // The archive is returned as bytes, so a case does not depend on this temporary directory. The
    // ASSERT inside make_archive leaves only that function: after a failed zip run the read below
    // still happens.
    testing::ScratchDirectory made;
    testing::make_archive(made.path(), "z.zip", files);
    return made.read("z.zip");
  }
  // Every path below the scratch directory but the archive and the output directory.
  std::vector<std::string> written() const {
    // The walk also goes down into the output directory. Only that directory itself is left out,
    // so files unpacked into it are listed together with those that landed outside.
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
      std::string path = entry.path().string();
      if (path != archive() && path != out()) paths.push_back(path);
    }
    return paths;
  }
  unsigned mode_of(const std::string& name) const {
    // The mask drops the file type bits and keeps the permissions. A file that is not there gives
    // 0, which matches none of the modes expected below.
    struct stat st {};
    return ::stat((out() + "/" + name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  testing::ScratchDirectory scratch;
  FillingDisk disk;
};

TEST_F(UnpackerTest, GoodArchivesLandWholeWithTheirModes) {
  struct Case {
    const char* name;
    // A function rather than ready bytes, so that zip runs inside the loop, after SCOPED_TRACE has
    // named the case that a failure belongs to.
    std::function<std::string()> archive;
    std::map<std::string, std::string> files;  // relative path -> contents
  };
  const Case cases[] = {
      {"made by zip, with a directory",
       [] { return zip_of({{"kvel", "kvel\n"}, {"font/a.fnt", std::string(5000, 'A')}, {"font/b.fnt", ""}}); },
       {{"kvel", "kvel\n"}, {"font/a.fnt", std::string(5000, 'A')}, {"font/b.fnt", ""}}},
      {"made on DOS, parents made for a nested name",
       [] { return raw_zip({{"exe/tex/inittex.ini", "defs\n"}, {"./readme.txt", "r"}}); },
       {{"exe/tex/inittex.ini", "defs\n"}, {"readme.txt", "r"}}},
      {"a directory entry and a program's mode",
       [] {
         return raw_zip({{"exe/", "", S_IFDIR | 0755}, {"velrun", "#!\n", S_IFREG | 0755}, {"data", "d", S_IFREG | 0600}});
       },
       {{"velrun", "#!\n"}, {"data", "d"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty directory; otherwise `kvel` or `readme.txt` left by an
    // earlier case could hide a file that was not unpacked.
    fs::remove_all(out());
    fs::create_directories(out());
    write_archive(c.archive());
    UnpackResult result = unpack_archive(disk, archive(), out());
    ASSERT_TRUE(result.ok()) << result.reason;
    for (const auto& [path, bytes] : c.files) EXPECT_EQ(scratch.read("out/" + path), bytes) << path;
  }
  // These three checks look at what the last case left behind, because the loop empties the
  // directory before each case and not after it. A case added to the table must go before that
  // one.
  EXPECT_TRUE(fs::is_directory(out() + "/exe"));
  EXPECT_EQ(mode_of("velrun"), 0755u);
  EXPECT_EQ(mode_of("data"), 0600u);
}

TEST_F(UnpackerTest, ReplacesFilesOfTheSameName) {
  // The old contents are longer than the new four bytes, so writing over them without cutting the
  // file would leave a tail and fail the comparison.
  scratch.write("out/kvel", "old kvel, longer than the new one\n");
  write_archive(zip_of({{"kvel", "new\n"}}));
  ASSERT_TRUE(unpack_archive(disk, archive(), out()).ok());
  EXPECT_EQ(scratch.read("out/kvel"), "new\n");
}

TEST_F(UnpackerTest, RefusesHostileAndDamagedArchivesBeforeWritingAnything) {
  // Half of this archive lacks the end record, which a zip file keeps in its last bytes and from
  // which readers find the entries.
  const std::string good = zip_of({{"kvel", std::string(5000, 'k')}, {"font/a.fnt", "A"}});
  struct Case {
    const char* name;
    std::string archive;  // the bytes of a.zip; empty: no archive at all
    int status;
    const char* reason;   // a part of the reason
  };
  // Several bad entries follow a good `kvel`: an unpacker that wrote while it was still checking
  // would leave that file behind and fail on written(). After name and bytes, an entry's numbers
  // are mode, flipped check sum bits and declared size, so `0, 0, 2` claims 2 bytes for the 5
  // stored.
  const Case cases[] = {
      {"an absolute path", raw_zip({{"kvel", "k"}, {"/tmp/evil", "e"}}), unpack_status::kUnsafeEntry,
       "refused entry /tmp/evil"},
      {"a .. component", raw_zip({{"kvel", "k"}, {"font/../../evil", "e"}}), unpack_status::kUnsafeEntry,
       "refused entry font/../../evil"},
      {"a .. with backslashes", raw_zip({{"..\\evil", "e"}}), unpack_status::kUnsafeEntry, "refused entry"},
      {"a drive", raw_zip({{"C:evil", "e"}}), unpack_status::kUnsafeEntry, "refused entry C:evil"},
      {"a name of nothing but dots and slashes", raw_zip({{"./", ""}}), unpack_status::kUnsafeEntry,
       "refused entry"},
      {"a symbolic link", raw_zip({{"kvel", "k"}, {"link", "/etc", S_IFLNK | 0777}}), unpack_status::kUnsafeEntry,
       "refused link in archive"},
      {"a named pipe", raw_zip({{"pipe", "", S_IFIFO | 0644}}), unpack_status::kUnsafeEntry, "refused entry pipe"},
      {"a truncated archive", good.substr(0, good.size() / 2), unpack_status::kDamaged,
       "not a readable zip archive"},
      {"a wrong check sum after a good entry", raw_zip({{"kvel", "k"}, {"font/a.fnt", "A", 0, 1}}),
       unpack_status::kDamaged, "damaged archive: font/a.fnt"},
      {"an archive of no entries", raw_zip({}), unpack_status::kDamaged, "holds no files"},
      {"an empty file", "", unpack_status::kDamaged, "holds no files"},
      {"not an archive", "PK\x03\x04 not really", unpack_status::kDamaged, "not a readable zip archive"},
      {"a huge declared size", raw_zip({{"kvel", "k"}, {"big", "b", 0, 0, 0xFFFFFFF0u}}), unpack_status::kDamaged,
       "entry too large: big"},
      {"a size that lies small", raw_zip({{"kvel", "kvel\n", 0, 0, 2}}), unpack_status::kDamaged, "damaged archive: kvel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty string still makes a file, of zero bytes, which is why that case expects kDamaged
    // and not kNoArchive.
    write_archive(c.archive);
    UnpackResult result = unpack_archive(disk, archive(), out());
    EXPECT_EQ(result.status, c.status) << result.reason;
    EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
    // The directory is not emptied between cases because each one must leave it empty. A case that
    // does write something makes the cases after it fail here as well, so look at the first
    // failure.
    EXPECT_EQ(written(), std::vector<std::string>{});
    // This target is an absolute path outside the scratch directory, where written() does not
    // look.
    EXPECT_FALSE(fs::exists("/tmp/evil"));
  }
}

TEST_F(UnpackerTest, AMissingArchiveAndAFullDiskSayWhy) {
  // Nothing makes `none.zip`, and the reason must match in full, path included.
  UnpackResult missing = unpack_archive(disk, scratch.file("none.zip"), out());
  EXPECT_EQ(missing.status, unpack_status::kNoArchive);
  EXPECT_EQ(missing.reason, "no archive " + scratch.file("none.zip"));

  write_archive(zip_of({{"kvel", "k"}, {"velrun", "v"}}));
  // The first replace_file call succeeds and the second gets ENOSPC; the archive holds two files
  // so that there is a second one.
  disk.writes_before_failure = 1;
  UnpackResult full = unpack_archive(disk, archive(), out());
  EXPECT_EQ(full.status, unpack_status::kWriteFailed);
  // The reason has to carry the system's text for the error number that the disk returned.
  EXPECT_NE(full.reason.find("No space left on device"), std::string::npos) << full.reason;
}

}  // namespace
}  // namespace kvel::install
