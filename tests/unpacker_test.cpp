// The archive program's unpacker: good archives land whole in the directory; a hostile or
// damaged one is refused with its reason before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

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
  // Stands in for a disk that fills up: a refused call returns an error number without reaching
  // the base class, so nothing is created and `made` stays as it was; other calls go on to the
  // real disk.
  int write_new_file_at(const platform::DirectoryAt& directory, const std::string& near, const std::string& bytes,
                        unsigned mode, std::string& made) override {
    // The count is tested before it drops. With 2, the calls see 2 and 1 and go through, the third
    // sees 0 and fails, and later calls find a negative count and fail too.
    if (writes_before_failure-- <= 0) return ENOSPC;
    return Disk::write_new_file_at(directory, near, bytes, mode, made);
  }
  // About a billion writes, so the disk behaves like a plain one until a test lowers the count.
  int writes_before_failure = 1 << 30;
};

using testing::tree_snapshot;

// Googletest builds a new fixture for each test, so a lowered write count or leftover file doesn't
// reach the next one. The cases of one table do share it, and loops that need a fresh destination
// must empty it themselves.
struct UnpackerTest : ::testing::Test {
  // `scratch` is a member and so is ready before this body runs, which is what lets out() be
  // called here.
  UnpackerTest() { fs::create_directories(out()); }
  std::string archive() const { return scratch.file("a.zip"); }
  std::string out() const { return scratch.file("out"); }
  void write_archive(const std::string& bytes) const { testing::write_all(archive(), bytes); }
  // An archive made by Debian's zip from `files`.
  static std::string zip_of(const std::map<std::string, std::string>& files) {
    // The source files get a directory of their own; inside the fixture's scratch directory
    // written() would report them.
    testing::ScratchDirectory made;
    testing::make_archive(made.path(), "z.zip", files);
    return made.read("z.zip");
  }
  // Every path below the scratch directory but the archive and the output directory.
  std::vector<std::string> written() const {
    // Only out() itself is left out, not what lies in it, so both an unpacked file and one that
    // escaped to a sibling path are listed. The iteration order is unspecified: sort the list
    // before comparing it with anything but an empty one.
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
      std::string path = entry.path().string();
      if (path != archive() && path != out()) paths.push_back(path);
    }
    return paths;
  }
  unsigned mode_of(const std::string& name) const {
    struct stat st {};
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
    // missing file gives 0, which fails a comparison with a real mode such as 0755.
    return ::stat((out() + "/" + name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  testing::ScratchDirectory scratch;
  FillingDisk disk;
};

TEST_F(UnpackerTest, GoodArchivesLandWholeWithTheirModes) {
  struct Case {
    const char* name;
    // A function rather than the bytes, so that each archive is built when its case runs, under
    // that case's trace.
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
         // The third field carries the Unix file type and mode together. `exe/` has no contents to
         // compare, so it is checked after the loop.
         return raw_zip({{"exe/", "", S_IFDIR | 0755}, {"velrun", "#!\n", S_IFREG | 0755}, {"data", "d", S_IFREG | 0600}});
       },
       {{"velrun", "#!\n"}, {"data", "d"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that a file left by an earlier one can't satisfy the checks of
    // this one.
    fs::remove_all(out());
    fs::create_directories(out());
    write_archive(c.archive());
    UnpackResult result = unpack_archive(disk, archive(), out());
    ASSERT_TRUE(result.ok()) << result.reason;
    for (const auto& [path, bytes] : c.files) EXPECT_EQ(scratch.read("out/" + path), bytes) << path;
  }
  // These look at what the last case of the table left in out(); a case added after it would empty
  // the directory and break them.
  EXPECT_TRUE(fs::is_directory(out() + "/exe"));
  EXPECT_EQ(mode_of("velrun"), 0755u);
  EXPECT_EQ(mode_of("data"), 0600u);
}

TEST_F(UnpackerTest, ReplacesFilesOfTheSameName) {
  // The old contents are 34 bytes and the new ones 4, so overwriting in place without truncating
  // would leave a tail and fail the comparison.
  scratch.write("out/kvel", "old kvel, longer than the new one\n");
  write_archive(zip_of({{"kvel", "new\n"}}));
  ASSERT_TRUE(unpack_archive(disk, archive(), out()).ok());
  EXPECT_EQ(scratch.read("out/kvel"), "new\n");
}

TEST_F(UnpackerTest, RefusesHostileAndDamagedArchivesBeforeWritingAnything) {
  // A zip's central directory and end record stand at its end, so the first half of these bytes,
  // used in a case below, has lost them.
  const std::string good = zip_of({{"kvel", std::string(5000, 'k')}, {"font/a.fnt", "A"}});
  struct Case {
    const char* name;
    std::string archive;  // the bytes of a.zip; empty: no archive at all
    int status;
    const char* reason;   // a part of the reason
  };
  // Several cases put a good `kvel` before the bad entry. An unpacker that wrote entries as it
  // checked them would leave that file behind, and written() would show it. The last case declares
  // 2 bytes for contents of 5.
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
    write_archive(c.archive);
    UnpackResult result = unpack_archive(disk, archive(), out());
    EXPECT_EQ(result.status, c.status) << result.reason;
    EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
    // The scan covers the parent of out() as well: `font/../../evil` would land beside out(), as
    // `evil` in the scratch directory. The destination isn't emptied between cases, so one stray
    // file fails the later cases too.
    EXPECT_EQ(written(), std::vector<std::string>{});
    // This path lies outside the scratch directory, where written() can't see it. The check also
    // fails if the machine already has such a file.
    EXPECT_FALSE(fs::exists("/tmp/evil"));
  }
}

TEST_F(UnpackerTest, AMissingArchiveAndAFullDiskSayWhy) {
  UnpackResult missing = unpack_archive(disk, scratch.file("none.zip"), out());
  EXPECT_EQ(missing.status, unpack_status::kNoArchive);
  EXPECT_EQ(missing.reason, "no archive " + scratch.file("none.zip"));

  // A full disk at the last file: the files before it, the directories made for them and
  // the old file they would replace are as they were.
  scratch.write("out/kvel", "old kvel");
  // Three files against two allowed writes: whatever order zip stores them in, the third one meets
  // the full disk.
  write_archive(zip_of({{"kvel", "k"}, {"sub/deeper/velrun", "v"}, {"zz", "z"}}));
  auto before = tree_snapshot(out());
  disk.writes_before_failure = 2;
  UnpackResult full = unpack_archive(disk, archive(), out());
  EXPECT_EQ(full.status, unpack_status::kWriteFailed);
  // This is the system's text for ENOSPC, so the disk's error number has to reach the reason.
  EXPECT_NE(full.reason.find("No space left on device"), std::string::npos) << full.reason;
  EXPECT_EQ(tree_snapshot(out()), before);
}

// Archives that do not fit what the destination holds, or whose entries collide with each
// other, are refused before anything is written, and no link in the destination is followed.
TEST_F(UnpackerTest, RefusesArchivesThatCollideOrMeetLinks) {
  // 2100 times `d/` is 4200 bytes, more than the 4096 that Linux takes for one path.
  std::string deep;
  for (int i = 0; i < 2100; ++i) deep += "d/";
  std::string deepest_allowed, one_too_deep;
  // One directory fewer than the limit, because the file name counts as a level. With the limit of
  // 32 that the reasons below spell out, this gives 31 directories and `f`, which is allowed; one
  // more directory is refused. Changing kMaxEntryDepth means changing those reasons too.
  for (std::size_t i = 0; i + 1 < kMaxEntryDepth; ++i) deepest_allowed += "d/";
  one_too_deep = deepest_allowed + "d/";
  struct Case {
    const char* name;
    // Null leaves the destination empty. The fixture is passed in because the table's lambdas
    // don't capture it.
    std::function<void(UnpackerTest&)> prepare;  // the destination before
    std::function<std::string()> archive;
    const char* reason;  // a part of it
  };
  // The colliding entries come from raw_zip, since zip_of takes a map, which can't hold a name
  // twice, and packs real files, where `x` can't be both a file and a directory. `a` and `./a`
  // differ as strings but name one file.
  const Case cases[] = {
      {"x then x/y", nullptr, [] { return raw_zip({{"x", "file"}, {"x/y", "below a file"}}); },
       "two entries for one name: x/y"},
      {"x/y then x", nullptr, [] { return raw_zip({{"x/y", "y"}, {"x", "file"}}); }, "two entries for one name: x"},
      {"a directory and a file of one name", nullptr,
       [] { return raw_zip({{"d/", "", S_IFDIR | 0755}, {"d", "file", S_IFREG | 0644}}); },
       "two entries for one name: d"},
      {"one file twice", nullptr, [] { return raw_zip({{"a", "1"}, {"./a", "2"}}); }, "two entries for one name: a"},
      {"2100 directories deep", nullptr, [deep] { return raw_zip({{"ok", "o"}, {deep + "f", "deep"}}); },
       "entry more than 32 directories deep: d/d/"},
      {"one past the depth", nullptr, [one_too_deep] { return raw_zip({{one_too_deep + "f", "f"}}); },
       "more than 32 directories deep"},
      {"a name too long", nullptr, [] { return raw_zip({{"ok", "o"}, {"a/" + std::string(256, 'n'), "n"}}); },
       "name longer than 255 bytes"},
      {"a directory link in the destination",
       [](UnpackerTest& t) { fs::create_directory_symlink(t.scratch.file("elsewhere"), t.out() + "/d"); },
       [] { return zip_of({{"kvel", "k"}, {"d/planted.txt", "planted"}}); },
       "link in the destination at d"},
      {"a link deeper in the destination",
       [](UnpackerTest& t) {
         // The link's relative target is resolved from `out/font`, the directory holding it, so
         // two steps up lead to `elsewhere` in the scratch directory.
         fs::create_directories(t.out() + "/font");
         fs::create_directory_symlink("../../elsewhere", t.out() + "/font/sub");
       },
       [] { return zip_of({{"font/sub/x.fnt", "x"}}); }, "link in the destination at font/sub"},
      {"a file link in the destination",
       [](UnpackerTest& t) { fs::create_symlink(t.scratch.file("elsewhere/target"), t.out() + "/kvel"); },
       [] { return zip_of({{"kvel", "k"}}); }, "link in the destination at kvel"},
      {"a dangling link in the destination",
       [](UnpackerTest& t) { fs::create_symlink(t.scratch.file("elsewhere/none"), t.out() + "/kvel"); },
       [] { return zip_of({{"kvel", "k"}}); }, "link in the destination at kvel"},
      {"a file where a directory goes", [](UnpackerTest& t) { t.scratch.write("out/font", "a file"); },
       [] { return zip_of({{"velrun", "v"}, {"font/a.fnt", "a"}}); },
       "the destination holds something else at font"},
      {"a directory where a file goes", [](UnpackerTest& t) { fs::create_directories(t.out() + "/kvel/inner"); },
       [] { return zip_of({{"kvel", "k"}}); }, "the destination holds something else at kvel"},
      {"a named pipe where a file goes",
       [](UnpackerTest& t) { ASSERT_EQ(::mkfifo((t.out() + "/kvel").c_str(), 0644), 0); },
       [] { return zip_of({{"kvel", "k"}}); }, "the destination holds something else at kvel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all deletes a symbolic link itself and not what it points to, so links left by the
    // previous case are cleared without touching their targets.
    fs::remove_all(out());
    fs::remove_all(scratch.file("elsewhere"));
    fs::create_directories(out());
    fs::create_directories(scratch.file("elsewhere"));
    scratch.write("elsewhere/target", "not to be touched");
    // Calling an empty std::function throws, hence the test. A failed ASSERT inside a prepare
    // function leaves only that function, and the loop carries on with the case.
    if (c.prepare) c.prepare(*this);
    write_archive(c.archive());
    // Taken after the preparation and the archive, as both change the tree. It covers the whole
    // scratch directory and not just out(), because a followed link would put `planted.txt` into
    // `elsewhere`.
    auto before = tree_snapshot(scratch.path());
    UnpackResult result = unpack_archive(disk, archive(), out());
    EXPECT_EQ(result.status, unpack_status::kUnsafeEntry) << result.reason;
    EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
    EXPECT_EQ(tree_snapshot(scratch.path()), before);
  }
  // The deepest path allowed is unpacked.
  fs::remove_all(out());
  // The last case left a named pipe in the destination, so it is made anew for this positive check
  // of the limit.
  fs::create_directories(out());
  write_archive(raw_zip({{deepest_allowed + "f", "f"}}));
  ASSERT_TRUE(unpack_archive(disk, archive(), out()).ok());
  EXPECT_EQ(scratch.read("out/" + deepest_allowed + "f"), "f");
}

// A destination that already holds the directories and files (a second installation): they
// are used and replaced, and a link to the destination itself is the user's choice.
TEST_F(UnpackerTest, UnpacksOverAnEarlierInstallation) {
  fs::create_directories(out() + "/font");
  scratch.write("out/font/a.fnt", "old");
  // No entry of the archive has this name, so the file must survive the unpacking.
  scratch.write("out/mine.vel", "mine");
  fs::create_directory_symlink(out(), scratch.file("linked"));
  write_archive(zip_of({{"font/a.fnt", "new"}, {"kvel", "k"}}));
  // The archive is unpacked through the link, while the checks read from out(), which shows that
  // the files reached the real directory.
  UnpackResult result = unpack_archive(disk, archive(), scratch.file("linked"));
  ASSERT_TRUE(result.ok()) << result.reason;
  EXPECT_EQ(scratch.read("out/font/a.fnt"), "new");
  EXPECT_EQ(scratch.read("out/kvel"), "k");
  EXPECT_EQ(scratch.read("out/mine.vel"), "mine");
  std::vector<std::string> names;
  // Only the paths are kept. The exact list matters: a leftover temporary file would add a fifth
  // name and fail the comparison.
  for (const auto& [path, what] : tree_snapshot(out())) names.push_back(path);
  EXPECT_EQ(names, (std::vector<std::string>{"/font", "/font/a.fnt", "/kvel", "/mine.vel"}));  // no temporary left
}

}  // namespace
}  // namespace kvel::install
