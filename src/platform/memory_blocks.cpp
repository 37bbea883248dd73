/*
 * Routes C-style allocations through an optional process-wide gate. Each allocation asks the
 * installed gate's admit for the bytes it would add and returns null on refusal. It then reports
 * the block's actual usable size through count, and FreeBlock reports the same size back as
 * negative, so the counted total follows what the allocator handed out. With no gate installed
 * these are plain malloc, calloc, aligned_alloc, realloc and free.
 */
#include "platform/memory_blocks.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>

namespace vorn::platform {
namespace {

// Release in InstallBlockGate pairs with acquire in each allocator, so a thread that sees the
// pointer also sees the gate's contents.
constinit std::atomic<const BlockGate*> g_gate{nullptr};

// The block `taken` made of what the gate admitted, counted; null stays null.
void* Counted(const BlockGate* gate, void* taken) noexcept {
  // The usable size may exceed the bytes asked for. Counting it keeps the charge equal to what
  // FreeBlock later subtracts.
  if (gate != nullptr && taken != nullptr) gate->count(static_cast<std::int64_t>(AllocatedBlockSize(taken)));
  return taken;
}

}  // namespace

const char* MemoryRefused::what() const noexcept { return "more memory than the player gives one request"; }

std::size_t AllocatedBlockSize(const void* block) noexcept {
  return block == nullptr ? 0 : malloc_usable_size(const_cast<void*>(block));
}

void InstallBlockGate(const BlockGate* gate) noexcept { g_gate.store(gate, std::memory_order_release); }

void* AllocateBlock(std::size_t bytes) noexcept {
  const BlockGate* gate = g_gate.load(std::memory_order_acquire);
  if (gate != nullptr && !gate->admit(bytes)) return nullptr;
  // A request of 0 bytes takes 1, so a successful call always gives a distinct non-null block.
  return Counted(gate, std::malloc(bytes == 0 ? 1 : bytes));
}

void* AllocateZeroedBlock(std::size_t count, std::size_t size) noexcept {
  // count * size would wrap past SIZE_MAX, so the request is refused rather than allocating a
  // smaller block.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  const std::size_t bytes = count * size;
  const BlockGate* gate = g_gate.load(std::memory_order_acquire);
  if (gate != nullptr && !gate->admit(bytes)) return nullptr;
  return Counted(gate, std::calloc(bytes == 0 ? 1 : bytes, 1));
}

void* AllocateAlignedBlock(std::size_t alignment, std::size_t bytes) noexcept {
  // Rounds up to a multiple of alignment. For example, alignment 64 and 100 bytes give (100 + 63)
  // / 64 × 64 = 128. Zero bytes give one alignment unit.
  const std::size_t rounded = (bytes == 0 ? alignment : bytes + alignment - 1) / alignment * alignment;
  // A wrap in the rounding leaves a value below bytes.
  if (rounded < bytes) return nullptr;
  const BlockGate* gate = g_gate.load(std::memory_order_acquire);
  if (gate != nullptr && !gate->admit(rounded)) return nullptr;
  return Counted(gate, std::aligned_alloc(alignment, rounded));
}

void* ReallocateBlock(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return AllocateBlock(bytes);
  const BlockGate* gate = g_gate.load(std::memory_order_acquire);
  const std::size_t before = AllocatedBlockSize(block);
  // Only the growth is asked of the gate: the block's old bytes are already counted.
  if (gate != nullptr && !gate->admit(bytes > before ? bytes - before : 0)) return nullptr;
  void* moved = std::realloc(block, bytes == 0 ? 1 : bytes);
  if (moved == nullptr) return nullptr;
  if (gate != nullptr) {
    // The difference is negative when the block shrank, so counting it gives bytes back.
    gate->count(static_cast<std::int64_t>(AllocatedBlockSize(moved)) - static_cast<std::int64_t>(before));
  }
  return moved;
}

void FreeBlock(void* block) noexcept {
  if (block == nullptr) return;
  const BlockGate* gate = g_gate.load(std::memory_order_acquire);
  // The block is counted out before it is freed, while its usable size can still be read.
  if (gate != nullptr) gate->count(-static_cast<std::int64_t>(AllocatedBlockSize(block)));
  std::free(block);
}

}  // namespace vorn::platform
