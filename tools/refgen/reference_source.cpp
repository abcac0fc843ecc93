// Reading a reference source file into its page and entries.
#include "reference_source.h"

#include <fstream>
#include <sstream>

namespace kvel::refgen {

namespace {

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Strips newlines only, so the first line keeps its indentation; text of nothing but newlines
// becomes empty.
std::string trim_blank_lines(const std::string& text) {
  std::size_t b = 0;
  while (b < text.size() && text[b] == '\n') ++b;
  std::size_t e = text.size();
  while (e > b && text[e - 1] == '\n') --e;
  return text.substr(b, e - b);
}

}  // namespace

// Works line by line with two pieces of state: `fence` tells which kind of ``` block is open, and
// `prose` where plain lines go, first the intro, then the body of the latest entry. A failure
// after the file has opened leaves `page` partly filled.
bool read_page(const std::string& path, Page& page, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  page = Page{};
  page.source = path;
  std::string line;
  int number = 0;
  // Points into page.entries, which may move when it grows, so this and `prose` are set again
  // after each push_back.
  Entry* entry = nullptr;
  std::string* prose = &page.intro;
  enum class Fence { None, Example, Data, Other } fence = Fence::None;
  auto fail = [&](const std::string& why) {
    error = path + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // An open block takes each line as text until a bare ```, so a line such as `@ key` in an
    // example starts no entry.
    if (fence != Fence::None) {
      if (line == "```") {
        // Blocks of other kinds stay in the prose with both fence lines; those of examples and
        // data are dropped.
        if (fence == Fence::Other) *prose += line + "\n";
        fence = Fence::None;
      } else if (fence == Fence::Example) {
        entry->example += line + "\n";
      } else if (fence == Fence::Data) {
        entry->data.back().text += line + "\n";
      } else {
        *prose += line + "\n";
      }
      continue;
    }
    if (number == 1) {
      if (!starts_with(line, "= ")) return fail("the first line must be `= PAGE-NAME`");
      page.name = line.substr(2);
      continue;
    }
    // `title` and `help` count only before the first entry; after it such lines are prose.
    if (!entry && starts_with(line, "title ")) {
      page.title = line.substr(6);
      continue;
    }
    if (!entry && starts_with(line, "help ")) {
      page.help_topic = line.substr(5);
      continue;
    }
    if (starts_with(line, "@@ ")) {
      if (!entry) return fail("`@@` outside an entry");
      entry->syntax.push_back(line.substr(3));
      continue;
    }
    if (starts_with(line, "@ ")) {
      std::vector<std::string> words = split_words(line.substr(2));
      if (words.empty()) return fail("an entry without a key");
      page.entries.push_back(Entry{});
      entry = &page.entries.back();
      entry->line = number;
      entry->key = words[0];
      // `@ box w h` gives the key `box` and the params `w` and `h`.
      entry->params.assign(words.begin() + 1, words.end());
      prose = &entry->body;
      continue;
    }
    if (starts_with(line, "```")) {
      std::string kind = line.substr(3);
      if (kind == "vel") {
        if (!entry) return fail("an example outside an entry");
        if (!entry->example.empty()) return fail("a second example in one entry");
        fence = Fence::Example;
      } else if (starts_with(kind, "data ")) {
        if (!entry) return fail("a data file outside an entry");
        entry->data.push_back({kind.substr(5), ""});
        fence = Fence::Data;
      } else {
        *prose += line + "\n";
        fence = Fence::Other;
      }
      continue;
    }
    *prose += line + "\n";
  }
  // The number reported here is that of the last line read, not of the line that opened the block.
  if (fence != Fence::None) return fail("a ``` block is not closed");
  if (page.name.empty() || page.title.empty()) return fail("the page needs a name and a title");
  page.intro = trim_blank_lines(page.intro);
  // Trimming waits until the end because bodies grow line by line; it also removes the newline
  // added after the last line.
  for (Entry& e : page.entries) e.body = trim_blank_lines(e.body);
  return true;
}

}  // namespace kvel::refgen
