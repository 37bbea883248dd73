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
  const auto bucket = by_name_.find(Cp932FoldedHash(name));
  if (bucket == by_name_.end()) return -1;
  for (const TDBTable* table : bucket->second) {
    if (Cp932SameText(table->Name(), name)) return table->list_index_;
  }
  return -1;
}

void TDBManager::Add(std::unique_ptr<TDBTable> table) {
  std::vector<TDBTable*>& bucket = by_name_[Cp932FoldedHash(table->Name())];
  bucket.push_back(table.get());
  table->JoinTotals(&held_, true);
  table->list_index_ = Count();
  try {
    tables_.push_back(std::move(table));
  } catch (...) {
    bucket.pop_back();
    throw;
  }
}

void TDBManager::Unindex(const TDBTable* table) noexcept {
  const auto bucket = by_name_.find(Cp932FoldedHash(table->Name()));
  if (bucket == by_name_.end()) return;
  std::erase(bucket->second, table);
  if (bucket->second.empty()) by_name_.erase(bucket);
}

void TDBManager::Renumber(std::size_t from) noexcept {
  for (std::size_t i = from; i < tables_.size(); ++i) tables_[i]->list_index_ = static_cast<int>(i);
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
  if (i >= 0) {
    Unindex(tables_[static_cast<std::size_t>(i)].get());
    tables_.erase(tables_.begin() + i);
    Renumber(static_cast<std::size_t>(i));
  }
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
  std::erase_if(tables_, [this](const std::unique_ptr<TDBTable>& t) {
    if (t->Status() != 0) return false;
    Unindex(t.get());
    return true;
  });
  Renumber(0);
}

void TDBManager::Clear() {
  by_name_.clear();
  tables_.clear();
  current_ = -1;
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

    // Nothing below may be refused half way: the list has its room, and the name index of the
    // tables it will hold is made, before any table leaves it.
    tables_.reserve(tables_.size() + loaded.size());
    TNameIndex index;
    for (const auto& t : tables_) {
      if (t->Status() != status) index[Cp932FoldedHash(t->Name())].push_back(t.get());
    }
    for (const auto& t : loaded) index[Cp932FoldedHash(t->Name())].push_back(t.get());
    std::erase_if(tables_, [status](const std::unique_ptr<TDBTable>& t) { return t->Status() == status; });
    for (auto& t : loaded) {
      t->JoinTotals(&held_, true);
      tables_.push_back(std::move(t));
    }
    by_name_.swap(index);
    Renumber(0);
    current_ = loaded.empty() ? -1 : Count() - 1;
    if (status == 0) current_ = IndexOfTable(current_name);
  };
  WithinScope(TMemoryScopeKind::kTable,
              ScopeBudget(stream.Remaining(), kTableBytesPerStoredByte, 2 * kMaxDBTableBytes), read,
              [] { throw EMemoryBudget(); });
}

}  // namespace vorn
