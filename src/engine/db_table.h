#pragma once

// Script tables: named in-memory tables of typed columns and fixed-size rows. Status tables (flag 1)
// live in the status entry of the saved games, game tables (flag 0) in each saved game.

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/extended_float.h"
#include "engine/gap_array.h"
#include "foundation/errors.h"
#include "foundation/int_list.h"
#include "foundation/running_total.h"
#include "foundation/stream.h"

namespace vorn {

class TCustomParam;

inline constexpr std::uint8_t kDBFieldInt = 1;
inline constexpr std::uint8_t kDBFieldFloat = 2;
inline constexpr std::uint8_t kDBFieldBool = 3;
inline constexpr std::uint8_t kDBFieldStr = 4;

// A record may not grow beyond this: keeps the offset arithmetic in 32 bits and stops a hostile
// saved game (or a script with a huge string size) from making every row a huge allocation.
inline constexpr std::int32_t kMaxDBRecordSize = 16 * 1024 * 1024;

// What the records of all tables together may hold in memory: the bytes of the packed records
// (with the room they keep for fields added later), a cell for each record of a wide string field
// and the text it holds. A table file, a script's insert, a new field or a text that would pass it
// is refused with a log line; a saved game whose tables pass it is damaged. What a table takes as
// saved (its name, its fields' names and every record at its full width) counts toward the entry
// of save.dat the table is saved in, and is bounded there.
inline constexpr std::int64_t kMaxDBTableBytes = 64 * 1024 * 1024;

// What a table takes in its entry beside its name, fields and records: its kind byte, its name's
// length, its status byte, its field count, its record count and its current record.
inline constexpr std::int64_t kSavedTableBytes = 18;
// What a field takes in its table's entry beside its name: its size, its name's length, its type.
inline constexpr std::int64_t kSavedFieldBytes = 9;

// String fields wider than this keep only the bytes a record holds (up to its last non-zero byte)
// and are padded with zeros when read or saved: a claimed width costs memory only as rows fill it.
// Narrower fields sit at full width in one buffer of all records.
inline constexpr std::int32_t kMaxPackedFieldBytes = 64;

// A table's or field's name as a log line gives it: a long one cut to its first characters, with
// its length.
std::string DBNameForLog(std::string_view name);

// Table bytes in a saved game that break the table format.
class EDBError : public EReadError {
 public:
  using EReadError::EReadError;
};

struct TDBField {
  std::int32_t size = 0;  // bytes in a record (declared size + 1 for strings)
  std::string name;
  std::uint8_t field_type = 0;
};

class TDBTable;

class TDBFieldList {
 public:
  explicit TDBFieldList(TDBTable* owner = nullptr) : owner_(owner) {}

  // Returns the new field's index; -1 for an unknown type, a string size below 0, a record that
  // would outgrow kMaxDBRecordSize, records of the owning table that would pass kMaxDBTableBytes
  // or an owning table that would take its entry of save.dat past its bound, with its records or
  // with the field's name. Existing records of the owning table grow with zero bytes.
  int AddField(std::string_view name, std::uint8_t field_type, std::int32_t size);
  // The first field whose name is the same ignoring case; -1 when none is. Costs about the name,
  // however many fields there are.
  int IndexOfField(std::string_view name) const;
  std::int32_t FieldOffset(int i) const { return offsets_[static_cast<std::size_t>(i)]; }
  std::int32_t RecordSize() const { return record_size_; }
  int Count() const { return static_cast<int>(fields_.size()); }
  const TDBField& Field(int i) const { return fields_[static_cast<std::size_t>(i)]; }
  // What the fields take as the table is saved (kSavedFieldBytes and the name each).
  std::int64_t SavedBytes() const { return saved_bytes_; }
  void Clear();
  void Assign(const TDBFieldList& other);
  // Names compare case-sensitively here, unlike lookups.
  bool SameStructure(const TDBFieldList& other) const;
  void SaveToStream(TStream& stream) const;
  // Raises EDBError for a type outside 1..4, a size that does not fit its type or a record too large.
  // Meant for a list without records (a table clears its records before it loads).
  void LoadFromStream(TStream& stream);

 private:
  // A slot of the name index: a field and the hash of its folded name; index -1 when empty.
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t index = -1;
  };

  // Makes the room one more field takes, so that appending it after the owner has placed it
  // allocates nothing.
  void MakeRoomForOne();
  void Append(TDBField field, std::uint32_t hash);
  // Lists field i under `hash` unless a field before it has the same folded name.
  void IndexField(std::int32_t i, std::uint32_t hash);

  TDBTable* owner_;
  std::vector<TDBField> fields_;
  std::vector<std::int32_t> offsets_;
  std::int32_t record_size_ = 0;
  std::int64_t saved_bytes_ = 0;
  // The first field of each folded name by the hash of that name, open-addressed (a power of two
  // of slots, at most half of them used): a name looked for through every field with a case-folding
  // compare made each DBGetInt of a table of 20,000 fields named with 4 KB take 95 ms.
  std::vector<Slot> slots_;
  std::size_t slots_used_ = 0;
};

// The records are held compactly: the fields of at most kMaxPackedFieldBytes side by side in one
// buffer (packed_width_ bytes a record), each wider string field in a column of its own holding
// only what each record stores. What a table costs is then in proportion to its stored bytes, and
// a claimed width costs nothing until rows fill it. A table whose fields are added after its
// records keeps room in each record for more (stride_ bytes a record), counted with what it holds.
class TDBTable {
 public:
  TDBTable() { UpdateBytes(); }
  TDBTable(std::string name, std::uint8_t status) : name_(std::move(name)), status_(status) { UpdateBytes(); }
  TDBTable(const TDBTable&) = delete;
  TDBTable& operator=(const TDBTable&) = delete;

  const std::string& Name() const { return name_; }
  std::uint8_t Status() const { return status_; }
  TDBFieldList& Fields() { return fields_; }
  const TDBFieldList& Fields() const { return fields_; }

  std::uint8_t GetKind() const { return 0; }
  int RecordCount() const { return count_; }
  int RecNo() const { return current_; }
  // The bytes of record i as they are saved (RecordSize bytes); empty when i is out of range.
  std::vector<std::uint8_t> RecordBytes(int i) const;
  // What the table takes as it is saved: its name and fields (kSavedTableBytes, the name, twice
  // for a game table, which its entry may name again as the current one, and the fields'
  // SavedBytes) and its records (record size bytes each, a record of no fields counted as one
  // byte).
  std::int64_t SavedBytes() const { return bytes_.Own(); }
  // What a table of that name and status takes as saved before it has fields.
  static std::int64_t SavedBytesOfEmpty(std::string_view name, std::uint8_t status);
  // What the records hold in memory (see kMaxDBTableBytes).
  std::int64_t HeldBytes() const { return held_.Own(); }
  // A table of a manager counts what it holds into the manager's `total` (null: none), and what
  // it takes as saved toward the entry of save.dat its status flag chooses (counted: else none).
  void JoinTotals(TRunningTotal* total, bool counted);

  // False (nothing changes, one log line) when the records with the new field would pass
  // kMaxDBTableBytes, or they and the field's name the entry's bound.
  bool ColumnAdded(std::uint8_t field_type, std::int32_t size, std::int64_t name_bytes);
  // A field read with its list: placed without a check (the table is counted once it is read).
  void ColumnLoaded(std::uint8_t field_type, std::int32_t size) { PlaceColumn(field_type, size, 0); }
  // Call after the list is emptied.
  void FieldsCleared();

  // False (nothing changes, one log line) when one more record would pass kMaxDBTableBytes or the
  // entry's bound.
  bool Append();
  // Appends a copy of record r of `source`, whose fields must have the same structure (source may
  // be this table); the copy becomes current. False when r is out of range or Append refuses.
  bool AppendCopyOf(const TDBTable& source, int r);
  bool Delete();
  bool First();
  bool Last();
  bool Next();
  bool Prior();
  bool SetRecNo(int i);

  bool GetInt(std::string_view name, std::int32_t& v) const;
  bool SetInt(std::string_view name, std::int32_t v);
  bool GetFloat(std::string_view name, TExtended& x) const;
  bool SetFloat(std::string_view name, TExtended x);
  bool GetBool(std::string_view name, bool& b) const;
  bool SetBool(std::string_view name, bool b);
  bool GetStr(std::string_view name, std::string& s) const;
  bool SetStr(std::string_view name, std::string_view s);

  bool GetIntAt(int r, int f, std::int32_t& v) const;
  bool SetIntAt(int r, int f, std::int32_t v);
  bool GetFloatAt(int r, int f, TExtended& x) const;
  bool SetFloatAt(int r, int f, TExtended x);
  bool GetBoolAt(int r, int f, bool& b) const;
  bool SetBoolAt(int r, int f, bool b);
  bool GetStrAt(int r, int f, std::string& s) const;
  bool SetStrAt(int r, int f, std::string_view s);

  // Appends the indices of matching records to result. names: a string array; values: a typed
  // array whose element type picks the comparison. Either absent lists every record.
  void Find(TIntList& result, const TCustomParam* names, bool partial, bool ignore_case,
            const TCustomParam* values) const;
  bool LoadTsv(const std::vector<std::string>& lines);
  void Clear();
  void ClearRecords();
  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream, std::int32_t version);
  // names: a string array; descending: a boolean array.
  void Sort(const TCustomParam* names, const TCustomParam* descending);

 private:
  friend class TDBManager;
  // When the manager listed the table: a table listed after another has a greater order.
  std::uint64_t order_ = 0;
  // Where a field's bytes are held: at `at` in each packed record, or in column `at`.
  struct Place {
    bool column = false;
    std::int32_t at = 0;
  };

  bool Valid(int r, int f) const;
  // Places a new field's bytes: a column of its own, or packed after the others, in each record's
  // room when it has it, else with the records moved to `stride` bytes each (at least the width).
  void PlaceColumn(std::uint8_t field_type, std::int32_t size, std::int64_t stride);
  // Whether `count` records of `record_size` bytes, holding `held` bytes in memory, fit what the
  // other tables leave and, with a new field named with `name_bytes` (none: -1) beside the fields,
  // what the entry they are saved in leaves; false after telling why.
  bool Fits(std::int64_t count, std::int64_t record_size, std::int64_t held, std::int64_t name_bytes = -1) const;
  // What the table takes as saved with `field_bytes` of fields (see SavedBytes).
  std::int64_t SavedCostWith(std::int64_t count, std::int64_t record_size, std::int64_t field_bytes) const;
  // What `count` records hold in memory with the fields as they are and `cells` bytes of text in
  // wide fields; wide_fields and stride when given stand for the fields'.
  std::int64_t HeldCost(std::int64_t count, std::int64_t cells) const;
  std::int64_t HeldCost(std::int64_t count, std::int64_t cells, std::int64_t stride, std::int64_t wide_fields) const;
  void UpdateBytes();
  std::uint8_t* PackedAt(int r, int f);
  const std::uint8_t* PackedAt(int r, int f) const;
  // The text of string field f in record r (up to its terminator, at most the declared size).
  std::string_view TextAt(int r, int f) const;
  // False (nothing changes, one log line) when the text would take the tables past what they may
  // hold.
  bool StoreTextAt(int r, int f, std::string_view s);

  std::string name_;
  std::uint8_t status_ = 0;
  TDBFieldList fields_{this};
  std::vector<Place> places_;
  std::int32_t packed_width_ = 0;
  // The bytes a record takes in packed_: packed_width_, and room for fields added later. The room
  // grows to twice what it was when a field does not fit it, so that adding fields one after
  // another to a table of records moves each record a few times, not once for each field (640,000
  // fields added to one record took 74 s). Room bytes are never read; a field taking them fills them.
  std::int32_t stride_ = 0;
  // Both keep their free room where records were last added or deleted: deleting (or adding)
  // records one after another at one place moves only the records between.
  TGapArray<std::uint8_t> packed_;
  std::vector<TGapArray<std::string>> columns_;
  int count_ = 0;
  int current_ = -1;
  // The bytes of text the cells of the wide fields hold.
  std::int64_t cell_bytes_ = 0;
  bool counted_ = false;
  TRunningTotal bytes_;
  TRunningTotal held_;
};

class TDBManager {
 public:
  int Count() const { return static_cast<int>(tables_.size()); }
  // The tables in the order they are listed (and saved).
  const std::list<TDBTable>& Tables() const { return tables_; }

  // False when the name is empty, a table bears it already or the table would take the entry of
  // save.dat it is saved in past its bound (one log line).
  bool CreateTable(std::string_view name, std::int32_t status);
  bool DeleteTable(std::string_view name);
  // The first listed table whose name is the same ignoring case (a saved game's list may hold a
  // name twice); null when none is.
  TDBTable* FindTable(std::string_view name);
  TDBTable* CurrentTable() { return current_; }
  bool SelectTable(std::string_view name);

  // The first record of the named table that Find matches and the index of result_field there.
  bool Locate(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
              const TCustomParam* values, std::string_view result_field, TDBTable*& found, int& record,
              int& field);

  std::int32_t LookupInt(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                         const TCustomParam* values, std::string_view field, std::int32_t fallback);
  TExtended LookupFloat(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                        const TCustomParam* values, std::string_view field, TExtended fallback);
  bool LookupBool(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                  const TCustomParam* values, std::string_view field, bool fallback);
  std::string LookupStr(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                        const TCustomParam* values, std::string_view field, std::string_view fallback);
  bool LookupSetInt(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                    const TCustomParam* values, std::string_view field, std::int32_t v);
  bool LookupSetFloat(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                      const TCustomParam* values, std::string_view field, TExtended x);
  bool LookupSetBool(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                     const TCustomParam* values, std::string_view field, bool b);
  bool LookupSetStr(std::string_view table, const TCustomParam* names, bool partial, bool ignore_case,
                    const TCustomParam* values, std::string_view field, std::string_view s);

  // Indices outside the source table are skipped; so are the records past kMaxDBTableBytes.
  bool CopyRecordsTo(std::string_view destination, std::span<const std::int32_t> indices);
  bool AppendRecordsFrom(std::string_view source, std::span<const std::int32_t> indices);

  void ClearGameTables();
  void Clear();

  void SaveToStream(TStream& stream, std::uint8_t status) const;
  // Everything is read before any table is replaced: a damaged stream raises EDBError/EReadError
  // and leaves the tables as they were.
  void LoadFromStream(TStream& stream, std::uint8_t status);

 private:
  // A list, so that a table leaves it without moving those after it (deleting 100,000 tables from
  // the first moved the rest of a vector, and renumbered their places, at each deletion).
  using TList = std::list<TDBTable>;

  // The first listed table of that name, or the list's end.
  TList::iterator Find(std::string_view name);
  // Lists the tables of `made` after the others.
  void Add(TList& made);
  void Forget(TList::iterator table);

  // What all tables' records hold; declared before the tables, which leave it as they go.
  TRunningTotal held_;
  TList tables_;
  TDBTable* current_ = nullptr;
  std::uint64_t next_order_ = 0;
  // The tables by the hash of their folded names; made again after tables leave the list together.
  // A name looked for through every table made each DBCreateTable of a loop cost the number of
  // tables.
  std::unordered_map<std::uint32_t, std::vector<TList::iterator>> places_;
  bool places_stale_ = false;
};

}  // namespace vorn
