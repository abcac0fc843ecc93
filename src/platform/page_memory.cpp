#include "platform/page_memory.h"

#include <sys/mman.h>

#include <utility>

namespace kvel::platform {

namespace {
// The huge page size asked for; the block starts at a multiple of it so that its whole
// length can be backed by huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

PageMemory::PageMemory(std::size_t bytes) {
  if (bytes == 0) return;
  const std::size_t mapped = bytes + kHugePage;
  if (mapped < bytes) return;
  void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return;
  const auto address = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t aligned = (address + kHugePage - 1) & ~(kHugePage - 1);
  // Only a hint: without huge pages the block is made of ordinary pages.
  madvise(reinterpret_cast<void*>(aligned), mapped - (aligned - address), MADV_HUGEPAGE);
  m_base = base;
  m_mapped = mapped;
  m_data = reinterpret_cast<std::uint8_t*>(aligned);
  m_size = bytes;
}

PageMemory::PageMemory(PageMemory&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)),
      m_base(std::exchange(other.m_base, nullptr)) {}

PageMemory& PageMemory::operator=(PageMemory&& other) noexcept {
  if (this != &other) {
    release();
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_mapped = std::exchange(other.m_mapped, 0);
    m_base = std::exchange(other.m_base, nullptr);
  }
  return *this;
}

PageMemory::~PageMemory() { release(); }

void PageMemory::release() {
  if (m_base) munmap(m_base, m_mapped);
  m_base = nullptr;
  m_data = nullptr;
  m_size = m_mapped = 0;
}

}  // namespace kvel::platform
