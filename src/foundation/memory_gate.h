#pragma once

// The one gate for memory that outside bytes or a game's request ask for. Where the player turns a
// file's bytes or a script's request into objects (a save.dat entry, a picture, a film, a sound, a
// movie, a table, an expression, a command), it opens a TMemoryScope. Every allocation on that
// thread, through operator new or as a gated block (platform/memory_blocks.h: pixel buffers, and
// what zlib, libdeflate, libpng, FreeType and SDL take through the allocator we give them), is
// charged to the innermost open scope, and one that would take the scope past its budget is refused
// inside it: operator new raises EMemoryBudget, a gated block is null and its caller raises
// platform::MemoryRefused (both std::bad_alloc, told in the same words). The code that opened the
// scope catches std::bad_alloc and tells it as that file's damage or that request's failure: the
// player goes on.
//
// What the gate counts, on every thread and in scopes or not, is capped (HeldBytesCap): an
// allocation inside a scope that would take the total past the cap is refused. The process holds
// more than the gate counts (its code and libraries, font files, malloc's bookkeeping), so the
// player sets the cap once it has started to what kMaxHeldBytes leaves beside that base, and the
// process stays within kMaxHeldBytes resident.
//
// Scopes nest: an inner scope's budget is at most what its outer scope has left. Threads that
// must not fail (audio) never open one, and allocations outside every scope are never refused by
// the gate. Memory a scope's work leaves behind stays charged to the scope enclosing it, if any.
// Libraries that accept no allocator (libjpeg, libvorbis, FluidSynth, the video decoders) are held
// by their own limits, set from the figures below, or by a TMemoryReservation.

#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/memory_blocks.h"

namespace vorn {

// What a scope turns into objects: named in log lines and chosen by the allocation drill.
enum class TMemoryScopeKind : std::uint8_t {
  kSavedGame,   // a save.dat entry: the status or a saved game
  kPicture,     // a picture file or a layered picture's planes
  kFilm,        // a film or a preview menu
  kSound,       // a sound or MIDI file
  kMovie,       // a movie's container and frames
  kTable,       // a table or TSV file
  kExpression,  // an expression compiled from a script's or a saved text's characters
  kCommand,     // a script command or system function carried out
  kPage,        // a script page read into its commands
};

// What one scope may hold at the most: nothing outside bytes ask for is worth more.
inline constexpr std::int64_t kMaxScopeBytes = std::int64_t{1} << 30;
// What the process may hold at the most, resident: requests that each stay within their budget
// cannot add up past it. The gate's cap on what it counts (HeldBytesCap) is this until the player
// sets it lower by what the process holds beside the gate.
inline constexpr std::int64_t kMaxHeldBytes = std::int64_t{1} << 30;
// What the gate cannot see and the process comes to hold after the cap is set (fonts read as files,
// malloc's own bookkeeping and free pages it keeps, threads' stacks and arenas).
inline constexpr std::int64_t kUnseenMarginBytes = std::int64_t{48} << 20;
// The cap is never set below this, however large the base it is measured against: a base that
// large is no real player's, and a game must still run.
inline constexpr std::int64_t kMinHeldBytesCap = std::int64_t{1} << 29;

// What the process holds through operator new, gated blocks and reservations now (0 where the gate
// sees no allocations).
std::int64_t HeldBytes();

// What the process may hold through the gate, on every thread together, for an allocation inside a
// scope or a reservation to be made: kMaxHeldBytes unless set lower.
std::int64_t HeldBytesCap() noexcept;
// Sets that cap, at most kMaxHeldBytes.
void SetHeldBytesCap(std::int64_t bytes) noexcept;
// The cap that keeps the process within kMaxHeldBytes resident when it holds `resident_bytes` now:
// what it holds beside the gate (code, libraries, font files, malloc's pages, which the gate never
// counts) and kUnseenMarginBytes come off kMaxHeldBytes. At least kMinHeldBytesCap.
std::int64_t HeldBytesCapBeside(std::int64_t resident_bytes) noexcept;

// For tests: from WatchLargestAllocation on, the largest block asked of the gate on any thread,
// in or out of a scope (a reader that claims memory from a size field shows here even when it gives
// the block back before refusing the file).
void WatchLargestAllocation();
std::size_t LargestAllocationSeen();

// The kind a test tool names: saved-game, picture, film, sound, movie, table, expression, command.
std::optional<TMemoryScopeKind> MemoryScopeKindNamed(std::string_view name);

// Raised by operator new inside a scope whose budget the allocation would pass.
class EMemoryBudget : public platform::MemoryRefused {};

class TMemoryScope {
 public:
  explicit TMemoryScope(TMemoryScopeKind kind, std::int64_t budget = kMaxScopeBytes) noexcept;
  ~TMemoryScope();
  TMemoryScope(const TMemoryScope&) = delete;
  TMemoryScope& operator=(const TMemoryScope&) = delete;

  // Bytes allocated inside and not freed inside (negative when it freed more than it took).
  std::int64_t Held() const { return held_; }
  // What it may hold: its own budget, or less when its outer scope has less left.
  std::int64_t Limit() const { return limit_; }

  // The innermost scope open on this thread, or null.
  static TMemoryScope* Innermost() noexcept;
  // What this thread may still take: the innermost scope's budget left, and no more than the
  // process's cap leaves (the cap alone outside every scope). For refusing a request whose least
  // need is known before its work begins.
  static std::int64_t Room() noexcept;

  // For the allocation functions only: whether the innermost scope takes `bytes` more (false
  // refuses the allocation), and a change to what it holds.
  static bool Admits(std::size_t bytes) noexcept;
  static void Charge(std::int64_t bytes) noexcept;

 private:
  bool drilled_ = false;
  std::int64_t held_ = 0;
  std::int64_t limit_;
  TMemoryScope* outer_;
};

// While it lives, no allocation on this thread is refused, neither by a budget nor by the drill:
// for work that must run to its end once it has begun to change a structure (a scene taken apart),
// which a refusal half way would leave broken. What it allocates is still charged. The work before
// it, which changes nothing, is where a refusal belongs.
class TRefusalsHeld {
 public:
  TRefusalsHeld() noexcept;
  ~TRefusalsHeld();
  TRefusalsHeld(const TRefusalsHeld&) = delete;
  TRefusalsHeld& operator=(const TRefusalsHeld&) = delete;
};

// Memory a library takes for itself where it accepts no allocator of ours (a video decoder's frames
// and threads): reserved from the process's total before the library starts, so that what it will
// hold is counted with everything else, and given back when it ends. A reservation is made only
// while the process's total stays within HeldBytesCap() with it; Held() tells whether it was.
class TMemoryReservation {
 public:
  TMemoryReservation() noexcept = default;
  explicit TMemoryReservation(std::int64_t bytes) noexcept;
  ~TMemoryReservation() { Release(); }
  TMemoryReservation(TMemoryReservation&& other) noexcept;
  TMemoryReservation& operator=(TMemoryReservation&& other) noexcept;
  TMemoryReservation(const TMemoryReservation&) = delete;
  TMemoryReservation& operator=(const TMemoryReservation&) = delete;

  bool Held() const { return bytes_ > 0; }
  std::int64_t Bytes() const { return bytes_; }
  void Release() noexcept;

 private:
  std::int64_t bytes_ = 0;
};

// What a scope may hold where `stored_bytes` become objects: `per_byte` for each stored byte, and
// `beside` for what the format's own checked figures allow whatever the bytes (a frame's pixels, a
// grid of beats). Never more than kMaxScopeBytes.
constexpr std::int64_t ScopeBudget(std::int64_t stored_bytes, std::int64_t per_byte, std::int64_t beside = 0) {
  const std::int64_t bytes = stored_bytes > 0 ? stored_bytes : 0;
  if (beside >= kMaxScopeBytes || (per_byte > 0 && bytes > (kMaxScopeBytes - beside) / per_byte)) return kMaxScopeBytes;
  return bytes * per_byte + beside;
}

// How every boundary opens its scope: runs `work` inside a scope of `kind` that holds at most
// `budget`; a std::bad_alloc it raises closes the scope, and `refused()` then gives the answer in
// its place (a blank picture, false) or raises the caller's failure. Nothing `refused` makes is
// charged to the closed scope, so the words of a refusal are never refused.
template <class Work, class Refused>
decltype(auto) WithinScope(TMemoryScopeKind kind, std::int64_t budget, Work&& work, Refused&& refused) {
  {
    TMemoryScope scope(kind, budget);
    try {
      return work();
    } catch (const std::bad_alloc&) {
    }
  }
  return refused();
}

// WithinScope whose refusal raises `Failure` with the text `failure_text()`.
template <class Failure, class Work, class Text>
decltype(auto) WithinMemoryBudget(TMemoryScopeKind kind, Work&& work, Text&& failure_text,
                                  std::int64_t budget = kMaxScopeBytes) {
  return WithinScope(kind, budget, std::forward<Work>(work), [&]() -> decltype(work()) { throw Failure(failure_text()); });
}

// The allocation drill, for tests: while it lives, the `fail_at`-th allocation (from 1) made on
// this thread inside a scope of `kind` (or inside a scope nested in one) fails as if the budget
// were spent, once. `fail_at` 0 fails none and only counts.
class TAllocationDrill {
 public:
  TAllocationDrill(TMemoryScopeKind kind, std::int64_t fail_at) noexcept;
  ~TAllocationDrill();
  TAllocationDrill(const TAllocationDrill&) = delete;
  TAllocationDrill& operator=(const TAllocationDrill&) = delete;

  // Allocations counted inside scopes of the kind so far.
  std::int64_t Counted() const;
  bool Fired() const;
  // Whether the gate sees allocations at all in this build (not under ThreadSanitizer, whose
  // runtime owns operator new).
  static bool GateActive();
};

}  // namespace vorn
