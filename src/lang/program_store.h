// The compiled program: one command record per line, 1 to line_count(), and the two tables
// that find them (grown as the compile goes); beside them, the editor line each record's
// command starts on.
//
// The records' words are kept one after another in large blocks from the allocator rather
// than in a block each, and a record equal to one stored a little before it (a line repeated,
// an END IF, a line of a text block met again) shares that record's words: stored records are
// never written, and nothing tells two lines apart by the address of their words alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/messages.h"

namespace kvel {

class Memory;

class ProgramStore final : public SourceLines {
 public:
  static constexpr int kBlockWords = 16 * 1024;  // words of one block of stored records
  static constexpr int kShareSlots = 1024;       // recent records a new equal one may share

  explicit ProgramStore(Memory& memory) : m_memory(memory) {}
  ProgramStore(const ProgramStore&) = delete;
  ProgramStore& operator=(const ProgramStore&) = delete;
  ~ProgramStore();

  // The start of a compile: tables for `lines` records (they grow past that as needed), and
  // no source lines.
  void start(int lines);
  // Stores the next record (a copy of `words`) as line line_count() + 1; its command starts on
  // editor line `source_line`.
  void store(std::span<const std::uint32_t> words, int source_line);
  // Frees every record; line_count() is 0 afterwards. The source lines stay until the next
  // start.
  void release();

  // The editor line on which record `record`'s command starts (the line of the INCLUDE for
  // the lines of an included file); a record with none stored is its own line.
  int source_line(int record) const override {
    if (record >= 1 && static_cast<std::size_t>(record) < m_source_lines.size())
      return m_source_lines[static_cast<std::size_t>(record)];
    return record;
  }

  // Record `index` (1 to line_count()); empty for any other index.
  std::span<const std::uint32_t> record(int index) const {
    if (index < 1 || index > m_line_count || !m_gpcode[index]) return {};
    return {m_gpcode[index], static_cast<std::size_t>(m_gplen[index])};
  }
  int line_count() const { return m_line_count; }
  // Moves on whenever the stored records change (a start, a store, a release): what was
  // learnt from a record holds while the version stays the same.
  std::uint64_t version() const { return m_version; }
  // The recorded capacity of the tables (entries less 9).
  int table_capacity() const { return m_capacity; }

 private:
  // A record stored a little before, which an equal new one shares.
  struct Shared {
    const std::uint32_t* words = nullptr;
    std::uint32_t length = 0;
    std::uint32_t hash = 0;
  };
  void grow(int n);
  const std::uint32_t* keep(std::span<const std::uint32_t> words);
  std::uint32_t* take_words(std::size_t count);

  Memory& m_memory;
  const std::uint32_t** m_gpcode = nullptr;  // m_table_size entries, index 0 unused
  std::int32_t* m_gplen = nullptr;
  int m_table_size = 0;  // entries allocated
  int m_capacity = 0;
  int m_line_count = 0;
  std::uint64_t m_version = 1;
  std::vector<int> m_source_lines;  // by record index, index 0 unused
  // The blocks the records' words are in: the current one is the last, filled up to
  // m_block_used of m_block_size words.
  std::vector<std::uint32_t*> m_blocks;
  std::size_t m_block_used = 0;
  std::size_t m_block_size = 0;
  std::array<Shared, kShareSlots> m_shared{};
};

}  // namespace kvel
