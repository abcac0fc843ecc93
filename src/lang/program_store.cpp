/*
 * Keeps a private copy of each record's words, reached through parallel tables of pointers and
 * lengths. The order is release(), start(), then store() for each record. start() leaves the line
 * count alone, so without release() numbering would continue from the old records.
 */
#include "lang/program_store.h"

#include <algorithm>

#include "base/memory.h"

namespace kvel {

ProgramStore::~ProgramStore() {
  // Records go first: their pointers are held only in the table freed next.
  release();
  m_memory.mem_free(m_gpcode, "gpcode2");
  m_memory.mem_free(m_gplen, "gplen");
}

void ProgramStore::start(int lines) {
  ++m_version;
  m_capacity = 0;
  grow(lines);
  m_source_lines.assign(1, 0);
}

// Replaces both tables by new zero-filled ones of n + 10 entries, keeping the first
// (old capacity + 4) entries, and records the capacity as n + 1.
void ProgramStore::grow(int n) {
  int size = n + 10;
  auto** gpcode = static_cast<std::uint32_t**>(
      m_memory.mem_zalloc(size, static_cast<std::int32_t>(sizeof(std::uint32_t*))));
  auto* gplen = static_cast<std::int32_t*>(
      m_memory.mem_zalloc(size, static_cast<std::int32_t>(sizeof(std::int32_t))));
  if (m_gpcode) {
    int keep = std::min({m_capacity + 4, m_table_size, size});
    std::copy(m_gpcode, m_gpcode + keep, gpcode);
    std::copy(m_gplen, m_gplen + keep, gplen);
    m_memory.mem_free(m_gpcode, "gpcode2");
    m_memory.mem_free(m_gplen, "gplen");
  }
  m_gpcode = gpcode;
  m_gplen = gplen;
  m_table_size = size;
  m_capacity = n + 1;
}

void ProgramStore::store(std::span<const std::uint32_t> words, int source_line) {
  ++m_version;
  // After start(100) the capacity is 101 and the tables have 110 entries; the 103rd store finds
  // 102 records and grows to 214 entries, keeping the first 105.
  if (m_line_count > m_capacity) grow(2 * m_line_count);
  ++m_line_count;
  // An empty record still takes a line number, with a null pointer and length 0.
  std::uint32_t* copy = nullptr;
  if (!words.empty()) {
    copy = static_cast<std::uint32_t*>(m_memory.mem_zalloc(
        static_cast<std::int32_t>(words.size()), static_cast<std::int32_t>(sizeof(std::uint32_t))));
    std::copy(words.begin(), words.end(), copy);
  }
  m_gpcode[m_line_count] = copy;
  m_gplen[m_line_count] = static_cast<std::int32_t>(words.size());
  m_source_lines.resize(static_cast<std::size_t>(m_line_count) + 1);
  m_source_lines[static_cast<std::size_t>(m_line_count)] = source_line;
}

void ProgramStore::release() {
  ++m_version;
  for (int i = 1; i <= m_line_count; ++i) {
    m_memory.mem_free(m_gpcode[i], "gpcode");
    // Cleared because the next start() carries the first four entries into the new tables.
    m_gpcode[i] = nullptr;
    m_gplen[i] = 0;
  }
  m_line_count = 0;
}

}  // namespace kvel
