#include "foundation/block_pool.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/memory_blocks.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORN_POOL_BYPASSED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_POOL_BYPASSED 1
#endif
#endif

namespace vorn {
namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);

#ifndef VORN_POOL_BYPASSED
// Blocks are aligned to their size, so an object finds its block by its address.
constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
// More than the objects a block can ever hold.
constexpr std::size_t kUncounted = kBlockBytes;

struct alignas(kGrain) Block {
  // Objects handed out and not yet freed, plus kUncounted - (objects handed out) + 1 while a
  // thread carves from the block: the carving thread counts its objects without touching this,
  // and settles up when it moves on.
  std::atomic<std::size_t> holds{kUncounted + 1};
};

void Drop(Block* block, std::size_t count) noexcept {
  if (block->holds.fetch_sub(count, std::memory_order_acq_rel) == count) {
    block->~Block();
    platform::FreeBlock(block);
  }
}

Block* BlockOf(void* object) noexcept {
  const auto address = reinterpret_cast<std::uintptr_t>(object);
  return reinterpret_cast<Block*>(address & ~(std::uintptr_t{kBlockBytes} - 1));
}

// The block a thread carves from.
struct Cursor {
  Block* block = nullptr;
  std::size_t next = 0;       // byte offset of the next object in block
  std::size_t handed = 0;     // objects handed out from block

  ~Cursor() { Leave(); }

  void Leave() noexcept {
    if (block == nullptr) return;
    Drop(block, kUncounted - handed + 1);
    block = nullptr;
  }

  void* Carve(std::size_t bytes, std::size_t alignment) {
    next = (next + alignment - 1) & ~(alignment - 1);
    if (block == nullptr || next + bytes > kBlockBytes) {
      Leave();
      // Through the memory gate, as operator new's blocks: counted, and refused past a scope's budget.
      void* memory = platform::AllocateAlignedBlock(kBlockBytes, kBlockBytes);
      if (memory == nullptr) throw platform::MemoryRefused();
      block = new (memory) Block;
      next = sizeof(Block);
      handed = 0;
    }
    void* object = reinterpret_cast<std::uint8_t*>(block) + next;
    next += bytes;
    ++handed;
    return object;
  }
};

thread_local Cursor cursor;
#endif

}  // namespace

void* BlockPoolAllocate(std::size_t bytes, std::size_t alignment) {
  if (bytes > kBlockPoolMaxObject || alignment == 0 || alignment > kGrain || (alignment & (alignment - 1)) != 0)
    throw std::bad_alloc();
#ifdef VORN_POOL_BYPASSED
  // Objects of their own, so that the address checker sees each one's bounds and lifetime.
  return ::operator new(bytes);
#else
  return cursor.Carve(bytes == 0 ? 1 : bytes, alignment);
#endif
}

void BlockPoolFree(void* object) noexcept {
  if (object == nullptr) return;
#ifdef VORN_POOL_BYPASSED
  ::operator delete(object);
#else
  Drop(BlockOf(object), 1);
#endif
}

void BlockPoolFreeMany(std::span<void* const> objects) noexcept {
#ifdef VORN_POOL_BYPASSED
  for (void* object : objects) ::operator delete(object);
#else
  Block* run = nullptr;
  std::size_t count = 0;
  for (void* object : objects) {
    if (object == nullptr) continue;
    Block* block = BlockOf(object);
    if (block != run) {
      if (count != 0) Drop(run, count);
      run = block;
      count = 0;
    }
    ++count;
  }
  if (count != 0) Drop(run, count);
#endif
}

}  // namespace vorn
