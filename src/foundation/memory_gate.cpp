/*
 * Replaces the global allocation functions, unless built with thread sanitizer, so each block is
 * counted in a process total g_held and, when a TMemoryScope is active on the thread, first
 * admitted against that scope's budget and the total's cap, then charged to it. A refusal throws
 * EMemoryBudget, or gives null for nothrow forms. Scopes nest per thread: an inner limit is capped
 * by the outer's remaining room, and an inner's held bytes pass to its outer when it ends.
 * TMemoryReservation claims room in the total ahead of use, TRefusalsHeld suspends refusals on its
 * thread, and TAllocationDrill makes one chosen admission fail. Blocks from
 * platform/memory_blocks.h pass the same gate.
 */
#include "foundation/memory_gate.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

#include "platform/memory_blocks.h"

#if defined(__SANITIZE_THREAD__)
// The gate is compiled out under thread sanitizer; GateActive then reports false.
#define VORN_GATE_OFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORN_GATE_OFF 1
#endif
#endif

namespace vorn {
namespace {

// A drill per thread: whether active, the scope kind it targets, the admission to fail, admissions
// counted so far, and whether it failed one.
struct DrillState {
  bool active;
  TMemoryScopeKind kind;
  std::int64_t fail_at;
  std::int64_t counted;
  bool fired;
};

// Constant-initialised: the allocation functions read them without any guard.
std::atomic<std::int64_t> g_held{0};
// The cap starts at its maximum; SetHeldBytesCap lowers it.
std::atomic<std::int64_t> g_held_cap{kMaxHeldBytes};
std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};
// Per thread, so scopes of one thread never see another thread's allocations.
thread_local TMemoryScope* t_innermost = nullptr;
thread_local DrillState t_drill = {false, TMemoryScopeKind::kCommand, 0, 0, false};
// A count, so TRefusalsHeld may nest.
thread_local int t_refusals_held = 0;

}  // namespace

std::optional<TMemoryScopeKind> MemoryScopeKindNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, TMemoryScopeKind> kNames[] = {
      {"saved-game", TMemoryScopeKind::kSavedGame}, {"picture", TMemoryScopeKind::kPicture},
      {"film", TMemoryScopeKind::kFilm},            {"sound", TMemoryScopeKind::kSound},
      {"movie", TMemoryScopeKind::kMovie},          {"table", TMemoryScopeKind::kTable},
      {"expression", TMemoryScopeKind::kExpression}, {"command", TMemoryScopeKind::kCommand},
      {"page", TMemoryScopeKind::kPage}};
  // A name not in the table gives nullopt.
  for (const auto& [named, kind] : kNames) {
    if (named == name) return kind;
  }
  return std::nullopt;
}

TMemoryScope::TMemoryScope(TMemoryScopeKind kind, std::int64_t budget) noexcept
    : limit_(std::max<std::int64_t>(budget, 0)), outer_(t_innermost) {
  if (outer_ != nullptr) {
    // Outer limit 100 holding 30 makes an inner budget of 200 into 70; never below 0.
    limit_ = std::min(limit_, std::max<std::int64_t>(outer_->limit_ - outer_->held_, 0));
    // A scope inside a drilled scope is drilled as well.
    drilled_ = outer_->drilled_;
  }
  if (t_drill.active && t_drill.kind == kind) drilled_ = true;
  t_innermost = this;
}

TMemoryScope::~TMemoryScope() {
  // Restores the outer as innermost, so scopes on a thread must end in reverse order of their
  // start.
  t_innermost = outer_;
  // Charges go only to the innermost scope, so the outer gets the inner's total here.
  if (outer_ != nullptr) outer_->held_ += held_;
}

TMemoryScope* TMemoryScope::Innermost() noexcept { return t_innermost; }

std::int64_t TMemoryScope::Room() noexcept {
  // Room under the process cap, narrowed by the innermost scope, never below 0.
  std::int64_t room = HeldBytesCap() - g_held.load(std::memory_order_relaxed);
  if (const TMemoryScope* scope = t_innermost) room = std::min(room, scope->limit_ - scope->held_);
  return std::max<std::int64_t>(room, 0);
}

bool TMemoryScope::Admits(std::size_t bytes) noexcept {
  TMemoryScope* scope = t_innermost;
  // No scope, or refusals held: everything is admitted, drills included.
  if (scope == nullptr || t_refusals_held > 0) return true;
  // Every admission in a drilled scope is counted; only the fail_at-th fails, and just once per
  // drill.
  if (scope->drilled_ && t_drill.active && !t_drill.fired) {
    if (++t_drill.counted == t_drill.fail_at) {
      t_drill.fired = true;
      return false;
    }
  }
  // The smaller of the scope's room and the process room; a negative room admits nothing.
  const std::int64_t room = std::min(scope->limit_ - scope->held_, HeldBytesCap() - g_held.load(std::memory_order_relaxed));
  return bytes <= static_cast<std::uint64_t>(std::max<std::int64_t>(room, 0));
}

TRefusalsHeld::TRefusalsHeld() noexcept { ++t_refusals_held; }

TRefusalsHeld::~TRefusalsHeld() { --t_refusals_held; }

std::int64_t HeldBytes() { return g_held.load(std::memory_order_relaxed); }

std::int64_t HeldBytesCap() noexcept { return g_held_cap.load(std::memory_order_relaxed); }

void SetHeldBytesCap(std::int64_t bytes) noexcept {
  g_held_cap.store(std::clamp<std::int64_t>(bytes, 0, kMaxHeldBytes), std::memory_order_relaxed);
}

std::int64_t HeldBytesCapBeside(std::int64_t resident_bytes) noexcept {
  // Resident bytes not held by the gate are subtracted from the maximum with a margin; e.g. 900 MB
  // resident, 600 MB held: 300 MB beside. The result never drops below kMinHeldBytesCap.
  const std::int64_t beside = std::max<std::int64_t>(resident_bytes - HeldBytes(), 0);
  return std::max(kMaxHeldBytes - beside - kUnseenMarginBytes, kMinHeldBytesCap);
}

void WatchLargestAllocation() {
  // Cleared before watching starts, so only allocations after this call count.
  g_largest.store(0, std::memory_order_relaxed);
  g_watching.store(true, std::memory_order_relaxed);
}

std::size_t LargestAllocationSeen() { return g_largest.load(std::memory_order_relaxed); }

#ifndef VORN_GATE_OFF
// Only the allocation functions below use these.
namespace {

void NoteAsked(std::size_t bytes) noexcept {
  if (!g_watching.load(std::memory_order_relaxed)) return;
  std::size_t seen = g_largest.load(std::memory_order_relaxed);
  // compare_exchange_weak reloads `seen` on failure; the loop ends once g_largest is at least
  // `bytes`.
  while (bytes > seen && !g_largest.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
  }
}

void CountHeld(std::int64_t bytes) noexcept { g_held.fetch_add(bytes, std::memory_order_relaxed); }

}  // namespace
#endif

void TMemoryScope::Charge(std::int64_t bytes) noexcept {
  // Called with no scope it does nothing.
  if (t_innermost != nullptr) t_innermost->held_ += bytes;
}

TMemoryReservation::TMemoryReservation(std::int64_t bytes) noexcept {
  if (bytes <= 0) return;
  std::int64_t held = g_held.load(std::memory_order_relaxed);
  do {
    // Reserves only when it fits under the cap; otherwise it returns and the reservation stays
    // empty, claiming nothing.
    if (bytes > HeldBytesCap() - held) return;
  } while (!g_held.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
  bytes_ = bytes;
}

TMemoryReservation::TMemoryReservation(TMemoryReservation&& other) noexcept
    : bytes_(std::exchange(other.bytes_, 0)) {}

TMemoryReservation& TMemoryReservation::operator=(TMemoryReservation&& other) noexcept {
  if (this != &other) {
    // Gives back what this one held before taking the other's bytes.
    Release();
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

void TMemoryReservation::Release() noexcept {
  if (bytes_ > 0) g_held.fetch_sub(bytes_, std::memory_order_relaxed);
  bytes_ = 0;
}

TAllocationDrill::TAllocationDrill(TMemoryScopeKind kind, std::int64_t fail_at) noexcept {
  // Each drill starts counting from 0 with nothing fired.
  t_drill = {true, kind, fail_at, 0, false};
}

// Only deactivates; Counted and Fired still report what the drill saw.
TAllocationDrill::~TAllocationDrill() { t_drill.active = false; }

std::int64_t TAllocationDrill::Counted() const { return t_drill.counted; }

bool TAllocationDrill::Fired() const { return t_drill.fired; }

bool TAllocationDrill::GateActive() {
#ifdef VORN_GATE_OFF
  return false;
#else
  return true;
#endif
}

}  // namespace vorn

#ifndef VORN_GATE_OFF
// The replaceable allocation functions, all of them, so that every block the program frees came
// from the same malloc. Outside a scope they cost a thread-local read more than the library's.
namespace {

void* GateAllocate(std::size_t size, std::size_t alignment, bool nothrow) {
  vorn::NoteAsked(size);
  // Admission is checked on the asked size, but the block's real size is what gets counted below.
  if (vorn::TMemoryScope::Innermost() != nullptr && !vorn::TMemoryScope::Admits(size)) {
    if (nothrow) return nullptr;
    throw vorn::EMemoryBudget();
  }
  void* block = nullptr;
  for (;;) {
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      // aligned_alloc is given a multiple of the alignment: size 100 at 64 becomes 128. A rounded
      // size below `size` means it wrapped, and the request fails.
      const std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
      block = rounded >= size ? std::aligned_alloc(alignment, rounded) : nullptr;
    } else {
      // Asks for at least 1 byte, so a zero-size new still gets a distinct block.
      block = std::malloc(size == 0 ? 1 : size);
    }
    if (block != nullptr) break;
    // With no new_handler, fails at once; otherwise the handler runs and the allocation is tried
    // again.
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
    // For nothrow forms an exception from the handler becomes a null result.
    if (nothrow) {
      try {
        handler();
      } catch (...) {
        return nullptr;
      }
    } else {
      handler();
    }
  }
  // Counts the block's usable size, the same value GateFree later subtracts for it.
  const auto bytes = static_cast<std::int64_t>(vorn::platform::AllocatedBlockSize(block));
  vorn::CountHeld(bytes);
  if (vorn::TMemoryScope::Innermost() != nullptr) vorn::TMemoryScope::Charge(bytes);
  return block;
}

void GateFree(void* block) noexcept {
  if (block == nullptr) return;
  const auto bytes = static_cast<std::int64_t>(vorn::platform::AllocatedBlockSize(block));
  vorn::CountHeld(-bytes);
  // A free charges the scope active when freeing, which may differ from the one charged when
  // allocating.
  if (vorn::TMemoryScope::Innermost() != nullptr) vorn::TMemoryScope::Charge(-bytes);
  std::free(block);
}

// Plain new uses the default alignment, so it goes to malloc.
constexpr std::size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// Blocks taken other than by operator new (platform/memory_blocks.h) pass the same gate.
bool AdmitBlock(std::size_t bytes) noexcept {
  // Admits with the same rules as operator new, but never throws; the caller acts on false.
  vorn::NoteAsked(bytes);
  return vorn::TMemoryScope::Innermost() == nullptr || vorn::TMemoryScope::Admits(bytes);
}

void CountBlock(std::int64_t bytes) noexcept {
  vorn::CountHeld(bytes);
  // Charge itself does nothing with no scope active.
  vorn::TMemoryScope::Charge(bytes);
}

// Installed during static initialisation, before main runs.
constexpr vorn::platform::BlockGate kBlockGate{&AdmitBlock, &CountBlock};
// Before main, so that every gated block is counted from its start.
[[maybe_unused]] const bool g_block_gate_installed = (vorn::platform::InstallBlockGate(&kBlockGate), true);

}  // namespace

// Every form goes to GateAllocate, so all blocks come from malloc or aligned_alloc and all can go
// to free.
void* operator new(std::size_t size) { return GateAllocate(size, kPlain, false); }
void* operator new[](std::size_t size) { return GateAllocate(size, kPlain, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return GateAllocate(size, kPlain, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return GateAllocate(size, kPlain, true); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return GateAllocate(size, static_cast<std::size_t>(alignment), false);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return GateAllocate(size, static_cast<std::size_t>(alignment), false);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return GateAllocate(size, static_cast<std::size_t>(alignment), true);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return GateAllocate(size, static_cast<std::size_t>(alignment), true);
}

// Every delete form ignores size and alignment and frees through GateFree.
void operator delete(void* block) noexcept { GateFree(block); }
void operator delete[](void* block) noexcept { GateFree(block); }
void operator delete(void* block, std::size_t) noexcept { GateFree(block); }
void operator delete[](void* block, std::size_t) noexcept { GateFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { GateFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { GateFree(block); }
void operator delete(void* block, std::align_val_t) noexcept { GateFree(block); }
void operator delete[](void* block, std::align_val_t) noexcept { GateFree(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { GateFree(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { GateFree(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { GateFree(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { GateFree(block); }
#endif
