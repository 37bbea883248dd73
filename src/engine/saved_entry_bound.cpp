/*
 * Bounds the entries of save.dat in two ways. TSaveEntryWriter checks each write against the
 * reader's limit and against the room left beside the other saved games. The growth checks find a
 * part's entry by walking its Total() links to the outermost total. Only the two static entry
 * totals are bounded; a chain ending elsewhere always fits.
 */
#include "engine/saved_entry_bound.h"

#include "foundation/script_faults.h"

namespace vorn {

namespace {

// Follows Total() links until it reaches a total that counts toward nothing further.
const TRunningTotal& Outermost(const TRunningTotal& part) {
  const TRunningTotal* total = &part;
  while (total->Total() != nullptr) total = total->Total();
  return *total;
}

bool IsEntryTotal(const TRunningTotal& total) {
  return &total == &SavedEntryTotal(TSavedEntry::kGame) || &total == &SavedEntryTotal(TSavedEntry::kStatus);
}

}  // namespace

std::size_t TSaveEntryWriter::Write(const void* data, std::size_t count) {
  // The reader's bound is tested first, so an oversized entry reports the 256 MiB limit even when
  // room_ is smaller.
  if (!SaveEntryReadable(written_ + count)) {
    throw ESaveEntryTooLarge(name_ + ": entry too large: it would pass the " +
                             std::to_string(kMaxSaveEntryBytes >> 20) + " MiB an entry of save.dat may hold");
  }
  if (written_ + count > room_) {
    throw ESaveEntryTooLarge(name_ + ": entry too large: with the other saved games it would pass the " +
                             std::to_string(kMaxSavedGamesBytes >> 20) + " MiB save.dat may hold for them");
  }
  out_.WriteBuffer(data, count);
  written_ += count;
  return count;
}

TRunningTotal& SavedEntryTotal(TSavedEntry entry) {
  // Never destroyed: values that outlive the end of main still leave their total.
  static TRunningTotal* const totals = new TRunningTotal[2];
  return totals[static_cast<std::size_t>(entry)];
}

bool SavedEntryFits(const TRunningTotal& part, std::int64_t bytes) {
  // A growth of zero or less always fits, so shrinking never throws.
  if (part.Total() == nullptr || bytes <= 0) return true;
  const TRunningTotal& entry = Outermost(part);
  // Written as a subtraction so that a huge bytes cannot overflow a sum. Example: with the game
  // total at 200 MiB of the 240 MiB countable, 40 MiB more fit, but 40 MiB plus one byte do not.
  return !IsEntryTotal(entry) || bytes <= kMaxCountedEntryBytes - entry.Sum();
}

bool SavedEntryFits(TSavedEntry entry, std::int64_t bytes) {
  return bytes <= 0 || bytes <= kMaxCountedEntryBytes - SavedEntryTotal(entry).Sum();
}

std::int64_t SavedEntryRoom(const TRunningTotal& part) {
  if (part.Total() == nullptr) return kMaxCountedEntryBytes;
  const TRunningTotal& entry = Outermost(part);
  return IsEntryTotal(entry) ? kMaxCountedEntryBytes - entry.Sum() : kMaxCountedEntryBytes;
}

std::string SavedEntryName(const TRunningTotal& part) {
  const TRunningTotal* total = &Outermost(part);
  if (total == &SavedEntryTotal(TSavedEntry::kStatus)) return "the status";
  if (total == &SavedEntryTotal(TSavedEntry::kGame)) return "a saved game";
  return {};
}

void CheckSavedEntryGrowth(const TRunningTotal& part, std::int64_t bytes, std::string_view what) {
  if (SavedEntryFits(part, bytes)) return;
  const std::string text = std::string(what) + " growing by " + std::to_string(bytes) + " bytes would take " +
                           SavedEntryName(part) + " past the " + std::to_string(kMaxSaveEntryBytes >> 20) +
                           " MiB an entry of save.dat may hold: refused";
  // Logged as the script's mistake before the throw.
  LogScriptMistake(text);
  throw ESavedEntryFull(text);
}

}  // namespace vorn
