// A large block of memory for a picture, taken straight from the system: in huge pages where
// the system gives them, so a page of several megabytes costs a few page faults instead of
// thousands. Its bytes start as zero.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvel::platform {

class PageMemory {
 public:
  PageMemory() = default;
  // `bytes` bytes; empty() when the system has no room.
  explicit PageMemory(std::size_t bytes);
  PageMemory(PageMemory&& other) noexcept;
  PageMemory& operator=(PageMemory&& other) noexcept;
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;
  ~PageMemory();

  bool empty() const { return m_data == nullptr; }
  std::uint8_t* data() const { return m_data; }
  std::size_t size() const { return m_size; }

 private:
  void release();
  std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;    // asked for
  std::size_t m_mapped = 0;  // mapped, from m_base
  void* m_base = nullptr;
};

}  // namespace kvel::platform
