// The compiled program: one command record per line, 1 to line_count(), each a block from the
// allocator, and the two tables that hold them (grown as the compile goes).
#pragma once

#include <cstdint>
#include <span>

namespace kvel {

class Memory;

class ProgramStore {
 public:
  explicit ProgramStore(Memory& memory) : m_memory(memory) {}
  ProgramStore(const ProgramStore&) = delete;
  ProgramStore& operator=(const ProgramStore&) = delete;
  ~ProgramStore();

  // The start of a compile: tables for `lines` records (they grow past that as needed).
  void start(int lines);
  // Stores the next record (a copy of `words`) as line line_count() + 1.
  void store(std::span<const std::uint32_t> words);
  // Frees every record; line_count() is 0 afterwards.
  void release();

  // Record `index` (1 to line_count()); empty for any other index.
  std::span<const std::uint32_t> record(int index) const {
    if (index < 1 || index > m_line_count || !m_gpcode[index]) return {};
    return {m_gpcode[index], static_cast<std::size_t>(m_gplen[index])};
  }
  int line_count() const { return m_line_count; }
  // The recorded capacity of the tables (entries less 9).
  int table_capacity() const { return m_capacity; }

 private:
  void grow(int n);

  Memory& m_memory;
  std::uint32_t** m_gpcode = nullptr;  // m_table_size entries, index 0 unused
  std::int32_t* m_gplen = nullptr;
  int m_table_size = 0;  // entries allocated
  int m_capacity = 0;
  int m_line_count = 0;
};

}  // namespace kvel
