/*
 * Keeps every named table in one list, along with the current table. An index maps a case-folded
 * hash of each name to the list positions holding it, and it is rebuilt on the next lookup
 * whenever it is marked stale. Creation checks the saved-entry bound before making a table;
 * lookups find a table, search it, and read or write one field of the first matching record.
 * Saving and loading handle the tables of one status at a time. Loading reads the new tables into
 * a side list and checks what all tables would hold before the old ones of that status are
 * replaced.
 */
#include <algorithm>

#include "engine/db_table.h"
#include "engine/saved_entry_bound.h"
#include "foundation/memory_gate.h"
#include "foundation/script_faults.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"

namespace vorn {
namespace {

// What a table's name and its fields hold for each byte that stores them.
constexpr std::int64_t kTableBytesPerStoredByte = 16;

}  // namespace

// Names compare ignoring case, so "Items" finds a table made as "ITEMS". The index is built into a
// local map and moved in, so a throw while building leaves it marked stale and the next call
// builds it again.
TDBManager::TList::iterator TDBManager::Find(std::string_view name) {
  if (places_stale_) {
    std::unordered_map<std::uint32_t, std::vector<TList::iterator>> places;
    for (auto table = tables_.begin(); table != tables_.end(); ++table) {
      places[Cp932FoldedHash(table->Name())].push_back(table);
    }
    places_ = std::move(places);
    places_stale_ = false;
  }
  const auto found = places_.find(Cp932FoldedHash(name));
  if (found == places_.end()) return tables_.end();
  // Tables of one name (a saved game's): the first listed.
  auto first = tables_.end();
  // A bucket may also hold other names whose folded hashes collide, so each candidate is compared
  // by its text; order_ then picks the earliest added among equal names.
  for (const TList::iterator table : found->second) {
    if ((first == tables_.end() || table->order_ < first->order_) && Cp932SameText(table->Name(), name)) first = table;
  }
  return first;
}

TDBTable* TDBManager::FindTable(std::string_view name) {
  const auto found = Find(name);
  return found == tables_.end() ? nullptr : &*found;
}

// Each table joins the manager's held total and its saved entry, and takes the next order number,
// which Find uses to prefer the earlier of two tables.
void TDBManager::Add(TList& made) {
  // The places are taken first: a refusal leaves the list as it was, and the places made again.
  for (auto table = made.begin(); table != made.end(); ++table) {
    table->JoinTotals(&held_, true);
    table->order_ = next_order_++;
    // While the index is stale it will be rebuilt whole on the next Find, so nothing is added to
    // it here.
    if (places_stale_) continue;
    try {
      places_[Cp932FoldedHash(table->Name())].push_back(table);
    } catch (...) {
      places_stale_ = true;
      throw;
    }
  }
  // The places' iterators stay valid: the nodes move, not the tables.
  tables_.splice(tables_.end(), made);
}

// The position is dropped from its bucket before the node is erased, and an emptied bucket is
// removed, so the index never holds an erased position; a stale index needs no edit.
void TDBManager::Forget(TList::iterator table) {
  if (!places_stale_) {
    if (const auto found = places_.find(Cp932FoldedHash(table->Name())); found != places_.end()) {
      std::erase(found->second, table);
      if (found->second.empty()) places_.erase(found);
    }
  }
  tables_.erase(table);
}

// Empty names and names already present, ignoring case, are refused. Only the low byte of status
// is kept: 0x100 gives flag 0 and so a game table, while any non-zero flag makes a status table. A
// new table becomes the current one.
bool TDBManager::CreateTable(std::string_view name, std::int32_t status) {
  if (name.empty() || Find(name) != tables_.end()) return false;
  const auto flag = static_cast<std::uint8_t>(status & 0xFF);
  const TSavedEntry entry = flag != 0 ? TSavedEntry::kStatus : TSavedEntry::kGame;
  if (!SavedEntryFits(entry, TDBTable::SavedBytesOfEmpty(name, flag))) {
    LogScriptMistake("table " + DBNameForLog(name) + ": a name of " + std::to_string(name.size()) +
                     " bytes would take " + SavedEntryName(SavedEntryTotal(entry)) + " past the " +
                     std::to_string(kMaxSaveEntryBytes >> 20) + " MiB an entry of save.dat may hold: refused");
    return false;
  }
  TList made;
  made.emplace_back(std::string(name), flag);
  Add(made);
  current_ = &tables_.back();
  return true;
}

bool TDBManager::DeleteTable(std::string_view name) {
  // Forget may destroy the current table, so its name is kept and looked up again afterwards.
  // Deleting the current table leaves current at another table of the same name if one remains,
  // else null.
  const std::string remembered = current_ != nullptr ? current_->Name() : std::string();
  const auto found = Find(name);
  const bool deleted = found != tables_.end();
  if (deleted) Forget(found);
  current_ = remembered.empty() ? nullptr : FindTable(remembered);
  return deleted;
}

bool TDBManager::SelectTable(std::string_view name) {
  TDBTable* found = FindTable(name);
  if (found == nullptr) return false;
  current_ = found;
  return true;
}

// found, record and field are written only when true is answered: the table exists, at least one
// record matches, and result_field names a field. The first record of the search result is taken.
bool TDBManager::Locate(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                        const TCustomParam* values, std::string_view result_field, TDBTable*& found, int& record,
                        int& field) {
  TDBTable* named = FindTable(table);
  if (named == nullptr) return false;
  TDBTable& tb = *named;
  TIntList result;
  tb.Find(result, names, partial, ignore_case, values);
  if (result.Count() == 0) return false;
  field = tb.Fields().IndexOfField(result_field);
  if (field < 0) return false;
  found = &tb;
  record = result.GetItem(0);
  return true;
}

// Declares tb, r, f and located in the calling function, so each lookup below shares one search
// and differs only in its typed access.
#define VORN_DB_LOCATE                                                                    \
  TDBTable* tb = nullptr;                                                                 \
  int r = -1;                                                                             \
  int f = -1;                                                                             \
  const bool located = Locate(table, names, partial, ignore_case, values, field, tb, r, f)

// The fallback answers only when nothing is located; a located cell always reads, converted from
// the field's type, so a boolean field holding true gives 1.
std::int32_t TDBManager::LookupInt(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                                   const TCustomParam* values, std::string_view field, std::int32_t fallback) {
  VORN_DB_LOCATE;
  std::int32_t v = 0;
  return located && tb->GetIntAt(r, f, v) ? v : fallback;
}

TExtended TDBManager::LookupFloat(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                                  const TCustomParam* values, std::string_view field, TExtended fallback) {
  VORN_DB_LOCATE;
  TExtended x = 0;
  return located && tb->GetFloatAt(r, f, x) ? x : fallback;
}

bool TDBManager::LookupBool(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                            const TCustomParam* values, std::string_view field, bool fallback) {
  VORN_DB_LOCATE;
  bool b = false;
  return located && tb->GetBoolAt(r, f, b) ? b : fallback;
}

std::string TDBManager::LookupStr(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                                  const TCustomParam* values, std::string_view field, std::string_view fallback) {
  VORN_DB_LOCATE;
  std::string s;
  return located && tb->GetStrAt(r, f, s) ? s : std::string(fallback);
}

// False when no record is located, or when the store is refused; only a string field kept as a
// column can refuse, when its longer text would pass a bound.
bool TDBManager::LookupSetInt(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                              const TCustomParam* values, std::string_view field, std::int32_t v) {
  VORN_DB_LOCATE;
  return located && tb->SetIntAt(r, f, v);
}

bool TDBManager::LookupSetFloat(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                                const TCustomParam* values, std::string_view field, TExtended x) {
  VORN_DB_LOCATE;
  return located && tb->SetFloatAt(r, f, x);
}

bool TDBManager::LookupSetBool(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                               const TCustomParam* values, std::string_view field, bool b) {
  VORN_DB_LOCATE;
  return located && tb->SetBoolAt(r, f, b);
}

bool TDBManager::LookupSetStr(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                              const TCustomParam* values, std::string_view field, std::string_view s) {
  VORN_DB_LOCATE;
  return located && tb->SetStrAt(r, f, s);
}

#undef VORN_DB_LOCATE

// The current table is the source, and the destination must be another table. The destination is
// emptied and given the source's fields, then the listed records are appended in the order given.
// Indices out of range are skipped, repeated ones are copied again, and the first refused append
// ends the copy with true still answered.
bool TDBManager::CopyRecordsTo(std::string_view destination, std::span<const std::int32_t> indices) {
  TDBTable* source = CurrentTable();
  TDBTable* named = FindTable(destination);
  if (source == nullptr || named == nullptr || named == source) return false;
  TDBTable& dest = *named;
  dest.Clear();
  dest.Fields().Assign(source->Fields());
  for (std::int32_t i : indices) {
    if (i < 0 || i >= source->RecordCount()) continue;
    if (!dest.AppendCopyOf(*source, i)) break;
  }
  return true;
}

// Structures must match field by field, with names compared exactly. The source may be the current
// table itself, whose records are then appended to it. Indices are treated as in CopyRecordsTo.
bool TDBManager::AppendRecordsFrom(std::string_view source, std::span<const std::int32_t> indices) {
  TDBTable* dest = CurrentTable();
  TDBTable* named = FindTable(source);
  if (dest == nullptr || named == nullptr) return false;
  TDBTable& src = *named;
  if (!dest->Fields().SameStructure(src.Fields())) return false;
  for (std::int32_t i : indices) {
    if (i < 0 || i >= src.RecordCount()) continue;
    if (!dest->AppendCopyOf(src, i)) break;
  }
  return true;
}

// Only tables of status 0 are erased. Their positions would point nowhere, so the index is marked
// stale. current_ is cleared even when it was a status table.
void TDBManager::ClearGameTables() {
  current_ = nullptr;
  std::erase_if(tables_, [](const TDBTable& t) { return t.Status() == 0; });
  places_stale_ = true;
}

// The index is marked stale rather than emptied; the next lookup rebuilds it from the empty list.
void TDBManager::Clear() {
  tables_.clear();
  current_ = nullptr;
  places_stale_ = true;
}

// Writes format 100, the number of tables of this status, then each table as its kind byte and its
// own record. Only the game save (status 0) ends with the current table's name, which is empty
// when there is none.
void TDBManager::SaveToStream(TStream& stream, std::uint8_t status) const {
  WriteIntToStream(stream, 100);
  const auto n =
      std::count_if(tables_.begin(), tables_.end(), [status](const TDBTable& t) { return t.Status() == status; });
  WriteIntToStream(stream, static_cast<std::int32_t>(n));
  for (const TDBTable& t : tables_) {
    if (t.Status() != status) continue;
    WriteByteToStream(stream, t.GetKind());
    t.SaveToStream(stream);
  }
  if (status == 0) WriteStrToStream(stream, current_ != nullptr ? current_->Name() : "");
}

void TDBManager::LoadFromStream(TStream& stream, std::uint8_t status) {
  // The records of the tables read may hold what all tables may hold together, their cells'
  // blocks as much again at most; names and fields cost in proportion to the bytes that describe
  // them. A refusal is the entry's damage, told where the entry is read.
  const auto read = [&] {
    const std::int32_t version = ReadIntFromStream(stream);
    const std::int32_t n = ReadIntFromStream(stream);
    // A table takes at least 18 bytes with its kind byte: an empty name, no fields and no records.
    if (n < 0 || n > stream.Remaining() / 18) throw EDBError("Table data is damaged: bad table count");
    TList loaded;
    for (std::int32_t i = 0; i < n; ++i) {
      (void)ReadByteFromStream(stream);
      loaded.emplace_back().LoadFromStream(stream, version);
    }
    std::string current_name;
    if (status == 0) current_name = ReadStrFromStream(stream);
    // With the tables of the other kind that stay: all of them together are held to the bound.
    std::int64_t bytes = 0;
    // The total counts the tables just read and every table of the other status that stays; the
    // old tables of this status are left out, since they are about to go.
    for (const TDBTable& t : loaded) bytes += t.HeldBytes();
    for (const TDBTable& t : tables_) {
      if (t.Status() != status) bytes += t.HeldBytes();
    }
    if (bytes > kMaxDBTableBytes) throw EDBError("Table data is damaged: the tables pass what they may hold together");

    // Nothing below may be refused half way: the loaded tables' nodes are made, and the places
    // are made again at the next name looked for.
    const bool none = loaded.empty();
    // From here the old tables of this status are erased, and current_ may be one of them, so it
    // is cleared first.
    current_ = nullptr;
    std::erase_if(tables_, [status](const TDBTable& t) { return t.Status() == status; });
    places_stale_ = true;
    Add(loaded);
    // Loading status tables leaves the last one loaded as current, or none when there were none,
    // even if a game table was current before.
    if (!none) current_ = &tables_.back();
    // A game load looks up the saved current name; an empty or unknown name leaves no current
    // table.
    if (status == 0) current_ = FindTable(current_name);
  };
  // The loader runs inside a table memory scope. Its budget is figured from the bytes left in the
  // stream, at 16 per byte, together with twice the tables' bound. The last callable given raises
  // EMemoryBudget.
  WithinScope(TMemoryScopeKind::kTable,
              ScopeBudget(stream.Remaining(), kTableBytesPerStoredByte, 2 * kMaxDBTableBytes), read,
              [] { throw EMemoryBudget(); });
}

}  // namespace vorn
