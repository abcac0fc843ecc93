// Growable arrays of a graph's points and scratch values, whose blocks come from the allocator
// so that "memory in use" counts them. A block the system cannot give throws std::bad_alloc,
// which the graph turns into its "Too many points" message: a dataset holds as many points as
// memory allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "base/memory.h"

namespace kvel::graph {

template <class T>
class CountedAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  explicit CountedAllocator(Memory& memory) : m_memory(&memory) {}
  template <class U>
  CountedAllocator(const CountedAllocator<U>& other) : m_memory(other.memory()) {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(INT64_MAX) / sizeof(T)) throw std::bad_alloc();
    void* block = m_memory->mem_try_alloc(static_cast<std::int64_t>(n * sizeof(T)));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) { m_memory->mem_free(block, "graph points"); }
  Memory* memory() const { return m_memory; }

  friend bool operator==(const CountedAllocator& a, const CountedAllocator& b) {
    return a.m_memory == b.m_memory;
  }

 private:
  Memory* m_memory;
};

template <class T>
using CountedVector = std::vector<T, CountedAllocator<T>>;

}  // namespace kvel::graph
