// The layers of src/ run one way: a file includes only files of its own layer and of lower
// ones, as src/LAYERS orders them (lowest first). Every folder of src/ is a layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// KVEL_SOURCE_DIR must come from the build as a string literal. The parent of this path is where
// read_declared_uses() looks for CMakeLists.txt.
const fs::path kSourceDir = fs::path(KVEL_SOURCE_DIR) / "src";

// Keeps the order of the file, because the callers use a name's index as its rank. Lines are taken
// as they stand, with no trimming, so a name must have no blanks around it. If the file cannot be
// opened the result is empty.
std::vector<std::string> read_layers() {
  std::vector<std::string> layers;
  std::ifstream in(kSourceDir / "LAYERS");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') layers.push_back(line);
  return layers;
}

struct Include {
  std::string file;      // relative to src/
  std::string included;  // as written between the quotes
};

// Works on the text of each line, not on preprocessed code, so an include in an inactive #if
// branch counts too. Includes in angle brackets are left out.
std::vector<Include> read_includes() {
  // The # must be the first character that is not a blank, so an include behind // does not match.
  // Group 1 is the path: from `#  include "a/b.h"` it takes a/b.h.
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Include> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSourceDir)) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp" && extension != ".inc") continue;
    // The generic form has forward slashes on every platform, which folder_of() relies on.
    std::string file = fs::relative(entry.path(), kSourceDir).generic_string();
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (std::regex_search(line, match, kInclude)) found.push_back({file, match[1]});
    }
  }
  // Directory iteration has no specified order; sorting makes failures come out in the same order
  // on each run.
  std::sort(found.begin(), found.end(), [](const Include& a, const Include& b) {
    return std::tie(a.file, a.included) < std::tie(b.file, b.included);
  });
  return found;
}

// "a/b/c.h" gives "a". Without a slash find() returns npos and the whole string comes back, so
// "c.h" gives "c.h".
std::string folder_of(const std::string& path) { return path.substr(0, path.find('/')); }

TEST(Layers, EveryFolderOfSrcIsALayer) {
  std::vector<std::string> layers = read_layers();
  ASSERT_FALSE(layers.empty()) << "src/LAYERS is missing or empty";
  // The set drops repeated names, so a duplicate shows as a difference between the two sizes.
  std::set<std::string> unique(layers.begin(), layers.end());
  EXPECT_EQ(unique.size(), layers.size()) << "a layer is listed twice in src/LAYERS";
  for (const fs::directory_entry& entry : fs::directory_iterator(kSourceDir)) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(unique.count(entry.path().filename().string()))
        << entry.path().filename() << " is not in src/LAYERS";
  }
}

TEST(Layers, NoIncludeGoesUp) {
  std::vector<std::string> layers = read_layers();
  // The lowest layer has rank 0; a larger rank means a higher layer.
  std::map<std::string, std::size_t> rank;
  for (std::size_t i = 0; i < layers.size(); ++i) rank[layers[i]] = i;

  std::set<std::pair<std::string, std::string>> upward;
  for (const Include& include : read_includes()) {
    auto from = rank.find(folder_of(include.file));
    auto to = rank.find(folder_of(include.included));
    ASSERT_NE(from, rank.end()) << include.file;
    // This must come before the assertion on `to`: a bare file name is not a layer, and ASSERT_NE
    // would end the test there, while this records the failure and goes on to the next include.
    if (include.included.find('/') == std::string::npos) {
      ADD_FAILURE() << include.file << " includes \"" << include.included
                    << "\" without its folder";
      continue;
    }
    ASSERT_NE(to, rank.end()) << include.file << " includes \"" << include.included
                              << "\" from a folder that is not a layer";
    // Equal ranks pass, since a layer may include its own files. The set reports a pair once even
    // if the file repeats the include.
    if (to->second > from->second) upward.insert({include.file, include.included});
  }
  for (const auto& [file, included] : upward)
    ADD_FAILURE() << file << " includes \"" << included << "\" of a higher layer";
}

// The lower layers each layer's library links, as the build declares them
// (`set(KVEL_LAYER_USES_<layer> ...)` in the top CMakeLists.txt).
std::map<std::string, std::set<std::string>> read_declared_uses() {
  // The whole call must stand on one line, with names in lowercase letters. `set(KVEL_LAYER_USES_c
  // a b)` gives "c" and "a b", which the stream below splits at blanks.
  static const std::regex kUses(R"(^\s*set\(KVEL_LAYER_USES_([a-z]+)\s+([a-z ]+)\))");
  std::map<std::string, std::set<std::string>> uses;
  std::ifstream in(kSourceDir.parent_path() / "CMakeLists.txt");
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, kUses)) continue;
    std::istringstream words(match[2].str());
    for (std::string word; words >> word;) uses[match[1]].insert(word);
  }
  return uses;
}

// A layer's library links exactly the lower layers its files include: a program that links
// the layer of its main gets all that layer needs and nothing above it.
TEST(Layers, EachLibraryLinksTheLowerLayersItsCodeUses) {
  std::vector<std::string> layers = read_layers();
  std::map<std::string, std::size_t> rank;
  for (std::size_t i = 0; i < layers.size(); ++i) rank[layers[i]] = i;
  std::map<std::string, std::set<std::string>> declared = read_declared_uses();
  ASSERT_FALSE(declared.empty()) << "no KVEL_LAYER_USES_ lines in CMakeLists.txt";

  for (const auto& [layer, lower] : declared) {
    // Both names are asserted before rank[] is used, because operator[] would add an unknown name
    // with rank 0 and make it look like the lowest layer.
    ASSERT_TRUE(rank.count(layer)) << layer << " is not a layer";
    for (const std::string& used : lower) {
      ASSERT_TRUE(rank.count(used)) << layer << " links " << used << ", which is not a layer";
      EXPECT_LT(rank[used], rank[layer]) << layer << " links " << used << ", which is not below it";
    }
  }
  std::map<std::string, std::set<std::string>> included;
  for (const Include& include : read_includes()) {
    const std::string from = folder_of(include.file);
    const std::string to = folder_of(include.included);
    // Includes within a layer or from a higher one are dropped here; NoIncludeGoesUp judges the
    // latter.
    if (rank.count(from) && rank.count(to) && rank[to] < rank[from]) included[from].insert(to);
  }
  // declared[from] adds an empty set for a layer that has no line in CMakeLists.txt, so each lower
  // layer it includes is then reported.
  for (const auto& [from, lower] : included)
    for (const std::string& to : lower)
      if (!declared[from].count(to))
        ADD_FAILURE() << "files of " << from << " include " << to
                      << ", which KVEL_LAYER_USES_" << from << " does not list";
  // The opposite direction: a declared link that no include needs fails as well. Indexing
  // `included` may add entries, which is harmless because the loop runs over `declared`.
  for (const auto& [from, lower] : declared)
    for (const std::string& to : lower)
      if (!included[from].count(to))
        ADD_FAILURE() << from << " links " << to << ", which none of its files include";
}

}  // namespace
