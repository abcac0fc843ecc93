/*
 * Hands out heap blocks with a header in front that holds a magic number and the block's total
 * size. An allocation checks its size, gets raw memory through `take` and has `finish` write the
 * header and count the bytes; `mem_free` steps back to the header, takes the bytes off the count
 * and checks the magic. Failures end the program through the fatal abort, except in
 * `mem_try_alloc`, which returns null. A separate reserve block is freed when memory runs out,
 * leaving the abort some heap to work with.
 */
#include "base/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/abort.h"
#include "base/messages.h"

namespace kvel {

namespace {

// What the allocator says. A request above Memory::kLargeRequest bytes is noted; the others
// end the program through the fatal abort.
namespace texts {
constexpr const char* kZeroRequest = " error, attempt to allocate ZERO memory \n";
constexpr const char* kLargeNoted = " allocating alot of memory %d \n";
constexpr const char* kAllocFailed = "\n Memory allocation failure (size %d)  \n";
constexpr const char* kZeroClearedRequest = " zerror, attempt to allocate ZERO memory \n";
// Takes a long, unlike the other size messages, so the caller casts the size.
constexpr const char* kLargeClearedNoted = " zallocating alot of memory %ld \n";
constexpr const char* kClearedAllocFailed = "\n\n zMemory allocation failure %d  \n\n";
constexpr const char* kNotMine = "Free memory (%.60s) not mine %ld  %ld \n";
constexpr const char* kNoReserve = "Not able to alocate save memory\n";
}  // namespace texts

}  // namespace

Memory::~Memory() { release_reserve(); }

// The 64-bit count is clamped, not truncated: 3000000000 bytes in use show as 2147483647.
std::int32_t Memory::mem_in_use_shown() const {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(m_in_use, 0, INT32_MAX));
}

// `raw` must be a non-null block from `take`, whose size limit keeps this sum from overflowing.
// The total includes the header, so `mem_free` subtracts exactly what is added here.
void* Memory::finish(void* raw, std::int32_t size) {
  std::int32_t total = size + kHeaderSize;
  auto* bytes = static_cast<unsigned char*>(raw);
  std::memcpy(bytes, &kMagic, 4);
  std::memcpy(bytes + 4, &total, 4);
  m_in_use += total;
  if (m_in_use > m_high_water) m_high_water = m_in_use;
  return bytes + kHeaderSize;
}

// Requests a block from the system, asking the font subsystem for memory and trying once more
// when the first request fails. Sizes that do not fit a 32-bit total count as failures.
void* Memory::take(std::int32_t size, bool zero) {
  if (size < 0 || size > INT32_MAX - kHeaderSize) return nullptr;
  auto total = static_cast<std::size_t>(size) + kHeaderSize;
  platform::System& system = m_system;
  void* raw = zero ? system.heap_zalloc(total) : system.heap_alloc(total);
  if (!raw) {
    // Without a releaser the request is simply repeated.
    if (m_releaser) m_releaser->release_font_memory();
    raw = zero ? system.heap_zalloc(total) : system.heap_alloc(total);
  }
  return raw;
}

void* Memory::mem_alloc(std::int32_t size) {
  char text[100];
  if (size == 0) {
    std::snprintf(text, sizeof text, "%s", texts::kZeroRequest);
    m_abort.fatal_abort(text);
  }
  if (size > kLargeRequest) m_messages.emit_message(texts::kLargeNoted, size);
  void* raw = take(size, false);
  if (!raw) {
    // Freed before the abort, which may need heap itself; a repeated release is harmless because
    // the pointer is cleared.
    release_reserve();
    std::snprintf(text, sizeof text, texts::kAllocFailed, size);
    m_abort.fatal_abort(text);
  }
  return finish(raw, size);
}

void* Memory::mem_zalloc(std::int32_t size) {
  char text[100];
  if (size == 0) {
    release_reserve();
    std::snprintf(text, sizeof text, "%s", texts::kZeroClearedRequest);
    m_abort.fatal_abort(text);
  }
  if (size > kLargeRequest)
    m_messages.emit_message(texts::kLargeClearedNoted, static_cast<long>(size));
  void* raw = take(size, true);
  if (!raw) {
    release_reserve();
    std::snprintf(text, sizeof text, texts::kClearedAllocFailed, size);
    m_abort.fatal_abort(text);
  }
  return finish(raw, size);
}

// For callers that can go on without the memory. The size is checked at 64 bits before it is
// narrowed, and zero gives null instead of an abort.
void* Memory::mem_try_alloc(std::int64_t size) {
  if (size <= 0 || size > INT32_MAX - kHeaderSize) return nullptr;
  void* raw = take(static_cast<std::int32_t>(size), false);
  return raw ? finish(raw, static_cast<std::int32_t>(size)) : nullptr;
}

// The product is taken at 64 bits: 70000 x 40000 is 2800000000, above INT32_MAX, so -1 is passed
// on, `take` refuses it and the program ends. A zero count or size ends it as a zero request.
void* Memory::mem_zalloc(std::int32_t count, std::int32_t size) {
  std::int64_t total = static_cast<std::int64_t>(count) * size;
  // A product beyond 32 bits cannot be honoured; it fails like an exhausted heap.
  if (total > INT32_MAX || total < 0) total = -1;
  return mem_zalloc(static_cast<std::int32_t>(total));
}

// `block` must come from this allocator, since the bytes before it are read as its header. `name`
// serves only the error message.
void Memory::mem_free(void* block, const char* name) {
  if (!block) return;
  auto* bytes = static_cast<unsigned char*>(block) - kHeaderSize;
  std::int32_t magic = 0, total = 0;
  std::memcpy(&total, bytes + 4, 4);
  m_in_use -= total;
  std::memcpy(&magic, bytes, 4);
  if (magic != kMagic) {
    char text[160];
    std::snprintf(text, sizeof text, texts::kNotMine, name,
                  static_cast<long>(total), static_cast<long>(total));
    m_abort.fatal_abort(text);
  }
  // A released block no longer carries the magic, so a second release is caught.
  std::memset(bytes, 0, 4);
  // The system gave out the header's address, so that one goes back, not `block`.
  m_system.heap_free(bytes);
}

// The terminator's extra byte keeps an empty text from being a fatal zero request. The copy is
// released with `mem_free`.
char* Memory::mem_strdup(std::string_view text) {
  auto* copy = static_cast<char*>(mem_alloc(static_cast<std::int32_t>(text.size() + 1)));
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// The reserve comes straight from the system, without a header, and is not counted as memory in
// use.
void Memory::allocate_reserve() {
  if (m_reserve) return;
  m_reserve = m_system.heap_alloc(kReserveSize);
  if (!m_reserve) m_abort.fatal_abort(texts::kNoReserve);
}

void Memory::release_reserve() {
  if (!m_reserve) return;
  m_system.heap_free(m_reserve);
  m_reserve = nullptr;
}

}  // namespace kvel
