#pragma once

// zlib and libdeflate take their memory through the memory gate (platform/memory_blocks.h), so
// that an inflation inside a scope is charged to it and refused past its budget. A refusal shows
// as zlib's Z_MEM_ERROR or as no decompressor; callers raise platform::MemoryRefused for it (a
// std::bad_alloc), which the scope tells as its file's or request's failure.

struct z_stream_s;
struct libdeflate_decompressor;

namespace vorn {

// Before inflateInit or deflateInit.
void UseGatedMemory(z_stream_s& stream) noexcept;

// This thread's decompressor, kept for the thread's life; null when its memory was refused (the
// next call tries again).
libdeflate_decompressor* ThreadInflater() noexcept;

}  // namespace vorn
