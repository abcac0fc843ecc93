// The allocator: every block carries an 8-byte header (the magic number 1234 and the block's
// total size) so that releases can be checked and the memory in use shown; a 1000-byte reserve
// is kept for the last moments of a program that ran out of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/system.h"

namespace kvel {

class AbortControl;
class Messages;

// What gives memory back when a request fails, before it is tried once more (the font
// caches); main/ connects it.
class MemoryReleaser {
 public:
  virtual ~MemoryReleaser() = default;
  virtual void release_font_memory() = 0;
};

class Memory {
 public:
  static constexpr std::int32_t kMagic = 1234;
  static constexpr std::int32_t kHeaderSize = 8;
  static constexpr std::int32_t kLargeRequest = 40000;  // larger requests are reported
  static constexpr std::size_t kReserveSize = 1000;

  Memory(platform::System& system, Messages& messages, AbortControl& abort)
      : m_system(system), m_messages(messages), m_abort(abort) {}
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;
  ~Memory();

  // A block of at least `size` bytes, not cleared; never fails (running out ends the program).
  void* mem_alloc(std::int32_t size);
  // As mem_alloc, zero-filled.
  void* mem_zalloc(std::int32_t size);
  // A zero-filled block of count x size bytes.
  void* mem_zalloc(std::int32_t count, std::int32_t size);
  // A block of `size` bytes, not cleared, or null when the system has none to give (after the
  // font caches were asked for memory): for storage that grows with its data and whose owner
  // reports running out itself. Counted in the memory in use like every block; not noted as a
  // large request.
  void* mem_try_alloc(std::int64_t size);
  // Releases a block; `name` says which one in the failure message. A null block is ignored.
  void mem_free(void* block, const char* name = "UNKNOWN");
  // A copy of `text` with a terminating zero (the text may hold zero bytes of its own).
  char* mem_strdup(std::string_view text);

  // Counted in 64 bits: a script may hold more than 2 GiB of blocks.
  std::int64_t mem_in_use() const { return m_in_use; }
  std::int64_t high_water_mark() const { return m_high_water; }
  // The figure the title line shows: mem_in_use, capped to what 32 bits hold.
  std::int32_t mem_in_use_shown() const;

  void allocate_reserve();
  void release_reserve();
  bool has_reserve() const { return m_reserve != nullptr; }

  // Asked to give memory back before a failed request is tried again; none: nothing is.
  void connect(MemoryReleaser* releaser) { m_releaser = releaser; }

 private:
  void* take(std::int32_t size, bool zero);
  void* finish(void* raw, std::int32_t size);

  platform::System& m_system;
  Messages& m_messages;
  AbortControl& m_abort;
  MemoryReleaser* m_releaser = nullptr;
  std::int64_t m_in_use = 0;
  std::int64_t m_high_water = 0;
  void* m_reserve = nullptr;
};

}  // namespace kvel
