#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace vorn::platform {

// The bytes the C allocator gave the block at `block` (at least what was asked), 0 for null. The
// memory gate charges and releases blocks by this size, so that what it counts matches what the
// process holds.
std::size_t AllocatedBlockSize(const void* block) noexcept;

// Blocks that are not taken by operator new (pixel buffers, and what C libraries given our
// allocator ask for) pass the same gate: once one is installed, each block is admitted or refused
// as operator new's are, and counted while it lives. Before that they are plain C blocks. A block
// from these functions goes back through FreeBlock or ReallocateBlock, never straight to free().
struct BlockGate {
  // Whether `bytes` more may be taken (false refuses the block: the call answers null).
  bool (*admit)(std::size_t bytes) noexcept;
  // A change to what the process holds, by a block's allocated size.
  void (*count)(std::int64_t bytes) noexcept;
};
// Set once, before any gated block is taken (the memory gate does it as the program starts).
void InstallBlockGate(const BlockGate* gate) noexcept;

// What a caller raises for a block the gate refused (the memory gate's own refusal is one too), so
// that every refusal is told in the same words.
class MemoryRefused : public std::bad_alloc {
 public:
  const char* what() const noexcept override;
};

void* AllocateBlock(std::size_t bytes) noexcept;
// Zeroed: a large block gets pages the system hands out zeroed, none touched before it is used.
void* AllocateZeroedBlock(std::size_t count, std::size_t size) noexcept;
// `alignment` a power of two, at least alignof(void*).
void* AllocateAlignedBlock(std::size_t alignment, std::size_t bytes) noexcept;
// As realloc: null leaves `block` as it was.
void* ReallocateBlock(void* block, std::size_t bytes) noexcept;
void FreeBlock(void* block) noexcept;

}  // namespace vorn::platform
