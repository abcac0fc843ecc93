#include "lang/program_store.h"

#include <algorithm>

#include "base/memory.h"

namespace kvel {

namespace {

// A hash of a record's words, to find an equal record stored before.
std::uint32_t hash_words(std::span<const std::uint32_t> words) {
  std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(words.size());
  for (std::uint32_t w : words) h = (h ^ w) * 16777619u;
  return h;
}

}  // namespace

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
  auto** gpcode = static_cast<const std::uint32_t**>(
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

// Room for `count` words of one record: the rest of the current block, else a new block.
// When the system has no block of that size to give, the record gets a block of its own
// size, whose failure ends the program as any failed request does.
std::uint32_t* ProgramStore::take_words(std::size_t count) {
  if (count <= m_block_size - m_block_used) {
    std::uint32_t* words = m_blocks.back() + m_block_used;
    m_block_used += count;
    return words;
  }
  std::size_t size = std::max(count, static_cast<std::size_t>(kBlockWords));
  void* block = m_memory.mem_try_alloc(static_cast<std::int64_t>(size * sizeof(std::uint32_t)));
  if (!block) {
    size = count;
    block = m_memory.mem_zalloc(static_cast<std::int32_t>(count),
                                static_cast<std::int32_t>(sizeof(std::uint32_t)));
  }
  m_blocks.push_back(static_cast<std::uint32_t*>(block));
  m_block_size = size;
  m_block_used = count;
  return m_blocks.back();
}

// The stored words of a record equal to `words`: those of an equal record stored a little
// before, else a new copy.
const std::uint32_t* ProgramStore::keep(std::span<const std::uint32_t> words) {
  const std::uint32_t hash = hash_words(words);
  Shared& shared = m_shared[hash % kShareSlots];
  if (shared.words && shared.hash == hash && shared.length == words.size() &&
      std::equal(words.begin(), words.end(), shared.words))
    return shared.words;
  std::uint32_t* copy = take_words(words.size());
  std::copy(words.begin(), words.end(), copy);
  shared = {copy, static_cast<std::uint32_t>(words.size()), hash};
  return copy;
}

void ProgramStore::store(std::span<const std::uint32_t> words, int source_line) {
  ++m_version;
  if (m_line_count > m_capacity) grow(2 * m_line_count);
  ++m_line_count;
  m_gpcode[m_line_count] = words.empty() ? nullptr : keep(words);
  m_gplen[m_line_count] = static_cast<std::int32_t>(words.size());
  if (m_source_lines.size() == static_cast<std::size_t>(m_line_count))
    m_source_lines.push_back(source_line);
  else {
    m_source_lines.resize(static_cast<std::size_t>(m_line_count) + 1);
    m_source_lines[static_cast<std::size_t>(m_line_count)] = source_line;
  }
}

void ProgramStore::release() {
  ++m_version;
  for (int i = 1; i <= m_line_count; ++i) {
    m_gpcode[i] = nullptr;
    m_gplen[i] = 0;
  }
  m_line_count = 0;
  m_shared.fill(Shared{});
  for (std::uint32_t* block : m_blocks) m_memory.mem_free(block, "gpcode");
  m_blocks.clear();
  m_block_used = m_block_size = 0;
}

}  // namespace kvel
