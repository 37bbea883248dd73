#include <algorithm>

#include "engine/db_table.h"
#include "foundation/memory_gate.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"

namespace vorn {
namespace {

// What a table's name and its fields hold for each byte that stores them.
constexpr std::int64_t kTableBytesPerStoredByte = 16;

}  // namespace

int TDBManager::IndexOfTable(std::string_view name) const {
  if (places_stale_) {
    std::unordered_map<std::uint32_t, std::vector<const TDBTable*>> places;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
      tables_[i]->place_ = static_cast<int>(i);
      places[Cp932FoldedHash(tables_[i]->Name())].push_back(tables_[i].get());
    }
    places_ = std::move(places);
    places_stale_ = false;
  }
  const auto found = places_.find(Cp932FoldedHash(name));
  if (found == places_.end()) return -1;
  // Tables of one name (a saved game's): the first listed.
  int first = -1;
  for (const TDBTable* table : found->second) {
    if ((first < 0 || table->place_ < first) && Cp932SameText(table->Name(), name)) first = table->place_;
  }
  return first;
}

void TDBManager::Add(std::unique_ptr<TDBTable> table) {
  table->JoinTotals(&held_, true);
  table->place_ = Count();
  // The place is taken first: a refusal leaves the list as it was, and the places made again.
  if (!places_stale_) places_[Cp932FoldedHash(table->Name())].push_back(table.get());
  try {
    tables_.push_back(std::move(table));
  } catch (...) {
    places_stale_ = true;
    throw;
  }
}

void TDBManager::Forget(std::size_t place) {
  if (!places_stale_) {
    const TDBTable* gone = tables_[place].get();
    if (const auto found = places_.find(Cp932FoldedHash(gone->Name())); found != places_.end()) {
      std::erase(found->second, gone);
      if (found->second.empty()) places_.erase(found);
    }
  }
  tables_.erase(tables_.begin() + static_cast<std::ptrdiff_t>(place));
  for (std::size_t i = place; i < tables_.size(); ++i) tables_[i]->place_ = static_cast<int>(i);
}

int TDBManager::CreateTable(std::string_view name, std::int32_t status) {
  if (name.empty() || IndexOfTable(name) >= 0) return -1;
  Add(std::make_unique<TDBTable>(std::string(name), static_cast<std::uint8_t>(status & 0xFF)));
  current_ = Count() - 1;
  return current_;
}

bool TDBManager::DeleteTable(std::string_view name) {
  const std::string remembered = current_ >= 0 ? Table(current_).Name() : std::string();
  const int i = IndexOfTable(name);
  if (i >= 0) Forget(static_cast<std::size_t>(i));
  current_ = remembered.empty() ? -1 : IndexOfTable(remembered);
  return i >= 0;
}

TDBTable* TDBManager::CurrentTable() { return current_ < 0 ? nullptr : &Table(current_); }

bool TDBManager::SelectTable(std::string_view name) {
  const int i = IndexOfTable(name);
  if (i < 0) return false;
  current_ = i;
  return true;
}

bool TDBManager::Locate(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                        const TCustomParam* values, std::string_view result_field, TDBTable*& found, int& record,
                        int& field) {
  const int t = IndexOfTable(table);
  if (t < 0) return false;
  TDBTable& tb = Table(t);
  TIntList result;
  tb.Find(result, names, partial, ignore_case, values);
  if (result.Count() == 0) return false;
  field = tb.Fields().IndexOfField(result_field);
  if (field < 0) return false;
  found = &tb;
  record = result.GetItem(0);
  return true;
}

#define VORN_DB_LOCATE                                                                    \
  TDBTable* tb = nullptr;                                                                 \
  int r = -1;                                                                             \
  int f = -1;                                                                             \
  const bool located = Locate(table, names, partial, ignore_case, values, field, tb, r, f)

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

bool TDBManager::CopyRecordsTo(std::string_view destination, std::span<const std::int32_t> indices) {
  TDBTable* source = CurrentTable();
  const int d = IndexOfTable(destination);
  if (source == nullptr || d < 0 || d == current_) return false;
  TDBTable& dest = Table(d);
  dest.Clear();
  dest.Fields().Assign(source->Fields());
  for (std::int32_t i : indices) {
    if (i < 0 || i >= source->RecordCount()) continue;
    if (!dest.AppendCopyOf(*source, i)) break;
  }
  return true;
}

bool TDBManager::AppendRecordsFrom(std::string_view source, std::span<const std::int32_t> indices) {
  TDBTable* dest = CurrentTable();
  const int s = IndexOfTable(source);
  if (dest == nullptr || s < 0) return false;
  TDBTable& src = Table(s);
  if (!dest->Fields().SameStructure(src.Fields())) return false;
  for (std::int32_t i : indices) {
    if (i < 0 || i >= src.RecordCount()) continue;
    if (!dest->AppendCopyOf(src, i)) break;
  }
  return true;
}

void TDBManager::ClearGameTables() {
  current_ = -1;
  std::erase_if(tables_, [](const std::unique_ptr<TDBTable>& t) { return t->Status() == 0; });
  places_stale_ = true;
}

void TDBManager::Clear() {
  tables_.clear();
  current_ = -1;
  places_stale_ = true;
}

void TDBManager::SaveToStream(TStream& stream, std::uint8_t status) const {
  WriteIntToStream(stream, 100);
  const auto n = std::count_if(tables_.begin(), tables_.end(),
                               [status](const std::unique_ptr<TDBTable>& t) { return t->Status() == status; });
  WriteIntToStream(stream, static_cast<std::int32_t>(n));
  for (const auto& t : tables_) {
    if (t->Status() != status) continue;
    WriteByteToStream(stream, t->GetKind());
    t->SaveToStream(stream);
  }
  if (status == 0) WriteStrToStream(stream, current_ >= 0 ? tables_[static_cast<std::size_t>(current_)]->Name() : "");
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
    std::vector<std::unique_ptr<TDBTable>> loaded;
    loaded.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      (void)ReadByteFromStream(stream);
      auto table = std::make_unique<TDBTable>();
      table->LoadFromStream(stream, version);
      loaded.push_back(std::move(table));
    }
    std::string current_name;
    if (status == 0) current_name = ReadStrFromStream(stream);
    // With the tables of the other kind that stay: all of them together are held to the bound.
    std::int64_t bytes = 0;
    for (const auto& t : loaded) bytes += t->HeldBytes();
    for (const auto& t : tables_) {
      if (t->Status() != status) bytes += t->HeldBytes();
    }
    if (bytes > kMaxDBTableBytes) throw EDBError("Table data is damaged: the tables pass what they may hold together");

    // Nothing below may be refused half way: the list has its room before any table leaves it.
    tables_.reserve(tables_.size() + loaded.size());
    std::erase_if(tables_, [status](const std::unique_ptr<TDBTable>& t) { return t->Status() == status; });
    places_stale_ = true;
    for (auto& t : loaded) Add(std::move(t));
    current_ = loaded.empty() ? -1 : Count() - 1;
    if (status == 0) current_ = IndexOfTable(current_name);
  };
  WithinScope(TMemoryScopeKind::kTable,
              ScopeBudget(stream.Remaining(), kTableBytesPerStoredByte, 2 * kMaxDBTableBytes), read,
              [] { throw EMemoryBudget(); });
}

}  // namespace vorn
