#pragma once

// A Vorbis set-up header's codebooks, read before libvorbis sees them. libvorbis sizes its decode
// tables, and a stack reservation, by the entries each codebook declares; an "ordered" codebook
// declares millions of entries in a dozen bytes. The probe reads every codebook's layout with a
// reader that stops at the packet's end, refuses books no encoder makes, and estimates what
// libvorbis will hold for them.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorn {

// Real encoders' largest codebooks hold 6,561 entries (3^8, at 8 kHz); the decoder reserves eight
// bytes of stack per entry while it builds a book's tables (2^20 entries overflow an 8 MiB stack).
inline constexpr std::int64_t kMaxVorbisBookEntries = std::int64_t{1} << 16;
// What one set-up's codebooks may cost the decoder. Real set-ups estimate at most about 1 MiB
// (six channels at the highest quality); a stream's links each count their own.
inline constexpr std::int64_t kMaxVorbisSetupTableBytes = std::int64_t{8} << 20;

// What libvorbis holds for a decoder besides its codebooks, which it takes with malloc, no
// allocator of ours: a block of samples per channel, floors, residues and its state. Reserved from
// the process's total, with the estimate of every link's codebooks, while the decoder lives.
inline constexpr std::int64_t kVorbisDecoderBytesBesideBooks = 256 * 1024;

enum class VorbisSetupVerdict {
  kAccepted,
  kMalformed,        // not a set-up header, cut short, or a layout libvorbis refuses too
  kBookTooLarge,     // a codebook past kMaxVorbisBookEntries
  kTablesTooLarge,   // the codebooks together past kMaxVorbisSetupTableBytes
};

struct VorbisSetupEstimate {
  VorbisSetupVerdict verdict = VorbisSetupVerdict::kMalformed;
  int books = 0;
  std::int64_t entries = 0;      // all books' declared entries
  std::int64_t table_bytes = 0;  // what libvorbis holds for the books, static and decoding tables
};

// `packet` is a whole set-up header packet (type 5, "vorbis", the codebooks, and the rest, which
// is not read).
VorbisSetupEstimate ProbeVorbisSetup(std::span<const std::uint8_t> packet);

}  // namespace vorn
