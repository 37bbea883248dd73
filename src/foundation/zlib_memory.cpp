/*
 * Routes zlib's per-stream allocations and libdeflate's process-wide allocator through
 * platform::AllocateBlock and FreeBlock, and hands each thread one libdeflate decompressor, made
 * on its first use.
 */
#include "foundation/zlib_memory.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstddef>
#include <memory>

#include "platform/memory_blocks.h"

namespace vorn {
namespace {

voidpf Allocate(voidpf, uInt items, uInt size) {
  return platform::AllocateBlock(static_cast<std::size_t>(items) * size);  // both 32 bits: no overflow
}

void Free(voidpf, voidpf block) { platform::FreeBlock(block); }

}  // namespace

void UseGatedMemory(z_stream_s& stream) noexcept {
  stream.zalloc = &Allocate;
  stream.zfree = &Free;
  stream.opaque = nullptr;
}

libdeflate_decompressor* ThreadInflater() noexcept {
  // libdeflate has one allocator for the process, set before its first decompressor.
  static const bool gated = (libdeflate_set_memory_allocator(&platform::AllocateBlock, &platform::FreeBlock), true);
  static_cast<void>(gated);
  struct Release {
    void operator()(libdeflate_decompressor* inflater) const { libdeflate_free_decompressor(inflater); }
  };
  // Destroyed with its thread, when Release frees the decompressor.
  thread_local std::unique_ptr<libdeflate_decompressor, Release> inflater;
  if (!inflater) inflater.reset(libdeflate_alloc_decompressor());
  return inflater.get();
}

}  // namespace vorn
