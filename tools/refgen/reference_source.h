// The reference's sources: one text file per page of prose (docs/reference/src/*.ref).
//
//   = PAGE-NAME                 the page's file name (without .md), first line of the file
//   title TEXT                  the page's heading
//   help TOPIC                  the help viewer's topic that holds the page's entries, if any
//   (markdown up to the first entry: the page's introduction)
//   @ KEY WORDS...              an entry: its key and, after it, the words of its syntax
//   (markdown: what it does, defaults and limits; a ```vel block is its example; a
//    ```data NAME block is a data file the example reads)
//
// A line `@@ TEXT` inside an entry adds one more line of syntax.
#pragma once

#include <string>
#include <vector>

namespace kvel::refgen {

struct DataFile {
  std::string name, text;
};

struct Entry {
  std::string key;                    // as written after `@`
  std::vector<std::string> params;    // the words after the key
  std::vector<std::string> syntax;    // the `@@` lines
  std::string body;                   // the prose, without the example and data files
  std::string example;                // the ```vel block, empty when there is none
  std::vector<DataFile> data;
  int line = 0;                       // where the entry starts in its source
};

struct Page {
  std::string name, title, help_topic, intro, source;
  std::vector<Entry> entries;
};

// Reads one source file; false with `error` set when it does not follow the format.
bool read_page(const std::string& path, Page& page, std::string& error);

}  // namespace kvel::refgen
