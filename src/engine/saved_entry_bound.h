#pragma once

// What one entry of save.dat may hold, the status entry or a saved game: the writer refuses an
// entry that passes it and the reader refuses one stored or inflated beyond it, so whatever the
// player writes it can read back. The state an entry is made of counts what it will take as it
// grows (the values of the variables, the tables' records at their full width, the saved scene's
// records), and a request that would take an entry past the bound is refused as that request's
// failure.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/script_error.h"
#include "foundation/running_total.h"
#include "foundation/stream.h"

namespace vorn {

inline constexpr std::int64_t kMaxSaveEntryBytes = 256 * 1024 * 1024;
// Of the bound, what the counted state may take: the rest is left to what is not counted as it
// grows (the texts the scene's rooms bound, the backlog, the interpreter, the read registry, the
// image cache). The saved scene's components count their names, texts and fields, and its event
// queue its events.
inline constexpr std::int64_t kSaveEntryUncountedBytes = 16 * 1024 * 1024;
inline constexpr std::int64_t kMaxCountedEntryBytes = kMaxSaveEntryBytes - kSaveEntryUncountedBytes;

// Whether the reader takes an entry of this many bytes, stored or inflated.
constexpr bool SaveEntryReadable(std::uint64_t bytes) { return bytes <= static_cast<std::uint64_t>(kMaxSaveEntryBytes); }

// What the saved games of save.dat may hold together, stored. Each save writes the whole file anew,
// so without it each save of a game saving into new slots would cost more than the last; the
// status has its own entry bound beside it, so that what the end of a run writes always fits.
inline constexpr std::int64_t kMaxSavedGamesBytes = 768 * 1024 * 1024;

// An entry refused as it is written because it would pass what the reader takes, or what save.dat
// leaves the saved games together.
class ESaveEntryTooLarge : public Exception {
 public:
  using Exception::Exception;
};

// The stream an entry is written through on its way to save.dat: a write that would make the entry
// one the reader refuses raises ESaveEntryTooLarge ("<name>: entry too large ...") before any of its
// bytes go on. Reading and seeking are the stream's below.
class TSaveEntryWriter final : public TStream {
 public:
  // `room`, when below the entry bound, is what the file leaves this entry beside the others it
  // keeps (kMaxSavedGamesBytes).
  TSaveEntryWriter(TStream& out, std::string name, std::uint64_t room = kMaxSaveEntryBytes)
      : out_(out), name_(std::move(name)), room_(room) {}

  std::size_t Read(void* buffer, std::size_t count) override { return out_.Read(buffer, count); }
  std::size_t Write(const void* data, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return out_.Seek(offset, origin); }
  std::int64_t Size() const override { return out_.Size(); }
  void SetSize(std::int64_t size) override { out_.SetSize(size); }
  std::uint64_t Written() const { return written_; }

 private:
  TStream& out_;
  std::string name_;
  std::uint64_t room_;
  std::uint64_t written_ = 0;
};

enum class TSavedEntry : std::uint8_t { kGame = 0, kStatus = 1 };

// What the counted state of that entry takes now; the parts of it join this total. It lives as
// long as the process.
TRunningTotal& SavedEntryTotal(TSavedEntry entry);

// Whether `bytes` more fit beside what the entry `part` counts toward holds already (a part of no
// entry always fits, also one whose outermost total is no entry's: a scene that is not saved).
bool SavedEntryFits(const TRunningTotal& part, std::int64_t bytes);
// Whether `bytes` more fit in `entry` beside what it holds already: for a part not made yet.
bool SavedEntryFits(TSavedEntry entry, std::int64_t bytes);
// How many bytes more fit beside what the entry `part` counts toward holds already; for a part of
// no entry, the whole of what an entry may count.
std::int64_t SavedEntryRoom(const TRunningTotal& part);
// The entry a part counts toward, for a message: "the status" or "a saved game"; empty for none.
std::string SavedEntryName(const TRunningTotal& part);

// A script's request that would take an entry past the bound.
class ESavedEntryFull : public EScriptError {
 public:
  using EScriptError::EScriptError;
};

// Raises ESavedEntryFull naming the entry when `bytes` more do not fit beside `part`, told in one
// line with the running command: "<what> growing by N bytes would take a saved game past ...".
void CheckSavedEntryGrowth(const TRunningTotal& part, std::int64_t bytes, std::string_view what = "a value");

}  // namespace vorn
