/*
 * Stores a table's records in two places. Fixed-size fields are packed in one byte buffer at a
 * per-record stride, which may pass the packed width to leave room for fields added later. String
 * fields wider than kMaxPackedFieldBytes are kept as per-record strings in columns, without
 * trailing zeros. TDBFieldList holds the definitions, their offsets in the saved record and a name
 * index, and tells its owning table when fields come and go so the table places them. Fits checks
 * growth against the saved-entry bound and what all tables may hold, and values convert between
 * field types.
 */
#include "engine/db_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/custom_param.h"
#include "engine/number_text.h"
#include "engine/saved_entry_bound.h"
#include "foundation/byte_search.h"
#include "foundation/log_line.h"
#include "foundation/script_faults.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"
#include "foundation/tab_strings.h"
#include "foundation/unescape_string.h"

namespace vorn {

namespace {

// The bytes a field takes in a record: a string takes its declared size plus a terminator (80
// gives 81), and the other types a fixed width. Answers -1 for a negative or too large string size
// or an unknown type, which AddField then refuses.
std::int32_t StoredSize(std::uint8_t field_type, std::int32_t size) {
  switch (field_type) {
    case kDBFieldInt: return 4;
    case kDBFieldFloat: return static_cast<std::int32_t>(kExtendedBytes);
    case kDBFieldBool: return 1;
    case kDBFieldStr: return size < 0 || size >= kMaxDBRecordSize ? -1 : size + 1;
    default: return -1;
  }
}

std::int32_t RoundToInt(TExtended x) { return FloatToInt(std::nearbyintl(x)); }

// Little-endian whatever the host's byte order; StoreInt writes the same order.
std::int32_t LoadInt(const std::uint8_t* p) {
  const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(u);
}

void StoreInt(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
  p[2] = static_cast<std::uint8_t>(u >> 16);
  p[3] = static_cast<std::uint8_t>(u >> 24);
}

// A string field holds at most its declared size; a stored one without terminator (damaged save)
// is read no further than that.
std::string_view LoadStr(const std::uint8_t* p, const TDBField& field) {
  // The last byte of the field is its terminator, never text: a field of size 81 reads at most 80
  // bytes. size is at least 1 for a string field, as StoredSize and the loader keep it.
  const auto limit = static_cast<std::size_t>(field.size - 1);
  const void* end = std::memchr(p, 0, limit);
  const std::size_t n = end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - p) : limit;
  return {reinterpret_cast<const char*>(p), n};
}

void StoreStr(std::uint8_t* p, const TDBField& field, std::string_view s) {
  // Longer text is cut to size - 1 bytes, and a terminator always follows. Bytes after the
  // terminator keep what they held, and LoadStr never reads them.
  const std::size_t n = std::min(s.size(), static_cast<std::size_t>(field.size - 1));
  if (n > 0) std::memcpy(p, s.data(), n);
  p[n] = 0;
}

// A wide field's bytes as a column holds them: up to the last non-zero byte.
void DropTrailingZeros(std::string& cell) {
  // An all-zero cell becomes empty, so an unused wide field costs only its string object.
  const std::size_t last = cell.find_last_not_of('\0');
  cell.resize(last == std::string::npos ? 0 : last + 1);
}

// Whether `part` occurs in `text`, byte for byte (an empty part everywhere), in time linear in both.
bool Contains(std::string_view text, std::string_view part) {
  return part.empty() || FindBytes(text, part) != std::string_view::npos;
}

// Only string fields wider than the packed limit are kept as columns; every other field is packed.
bool IsColumnField(std::uint8_t field_type, std::int32_t size) {
  return field_type == kDBFieldStr && size > kMaxPackedFieldBytes;
}

// What records take as saved; a record of no fields counts as one byte, so that their number is
// bounded too.
std::int64_t SavedCost(std::int64_t count, std::int64_t record_size) {
  // For example, 1000 records of no fields cost 1000 bytes.
  return count * std::max<std::int64_t>(record_size, 1);
}

// What a record's cell of a wide field holds besides its text.
constexpr std::int64_t kCellBytes = sizeof(std::string);

// Writes the zeros in pieces of at most 4096 bytes from one static block; an n of zero or less
// writes nothing.
void WriteZeros(TStream& stream, std::int64_t n) {
  static constexpr std::uint8_t kZeros[4096] = {};
  while (n > 0) {
    const std::int64_t piece = std::min<std::int64_t>(n, sizeof kZeros);
    stream.WriteBuffer(kZeros, piece);
    n -= piece;
  }
}

// These readers and the writers below convert between a field's stored type and the type asked
// for. Floats become integers by rounding, booleans read as 0 or 1, any non-zero number writes as
// true, and string fields go through text.
std::int32_t ReadAsInt(const std::uint8_t* p, const TDBField& field) {
  switch (field.field_type) {
    case kDBFieldInt: return LoadInt(p);
    case kDBFieldFloat: return RoundToInt(UnpackExtended(p));
    case kDBFieldBool: return p[0] != 0 ? 1 : 0;
    default: return TextToIntOrZero(LoadStr(p, field));
  }
}

TExtended ReadAsFloat(const std::uint8_t* p, const TDBField& field) {
  switch (field.field_type) {
    case kDBFieldInt: return LoadInt(p);
    case kDBFieldFloat: return UnpackExtended(p);
    case kDBFieldBool: return p[0] != 0 ? 1 : 0;
    default: return TextToFloatOrZero(LoadStr(p, field));
  }
}

bool ReadAsBool(const std::uint8_t* p, const TDBField& field) {
  switch (field.field_type) {
    case kDBFieldInt: return LoadInt(p) != 0;
    case kDBFieldFloat: return UnpackExtended(p) != 0;
    case kDBFieldBool: return p[0] != 0;
    // Only the exact text TRUE reads as true; "true", "True" and "1" all read as false.
    default: return LoadStr(p, field) == "TRUE";
  }
}

std::string ReadAsStr(const std::uint8_t* p, const TDBField& field) {
  switch (field.field_type) {
    case kDBFieldInt: return IntToText(LoadInt(p));
    case kDBFieldFloat: return FloatToText(UnpackExtended(p));
    case kDBFieldBool: return p[0] != 0 ? "TRUE" : "FALSE";
    default: return std::string(LoadStr(p, field));
  }
}

void WriteInt(std::uint8_t* p, const TDBField& field, std::int32_t v) {
  switch (field.field_type) {
    case kDBFieldInt: StoreInt(p, v); break;
    case kDBFieldFloat: PackExtended(v, p); break;
    case kDBFieldBool: p[0] = v != 0 ? 1 : 0; break;
    // An integer stored into a string field becomes its text cut to the field: 123456 into a field
    // of size 4 keeps "123".
    default: StoreStr(p, field, IntToText(v)); break;
  }
}

void WriteFloat(std::uint8_t* p, const TDBField& field, TExtended x) {
  switch (field.field_type) {
    case kDBFieldInt: StoreInt(p, RoundToInt(x)); break;
    case kDBFieldFloat: PackExtended(x, p); break;
    case kDBFieldBool: p[0] = x != 0 ? 1 : 0; break;
    default: StoreStr(p, field, FloatToText(x)); break;
  }
}

void WriteBool(std::uint8_t* p, const TDBField& field, bool b) {
  switch (field.field_type) {
    case kDBFieldInt: StoreInt(p, b ? 1 : 0); break;
    case kDBFieldFloat: PackExtended(b ? 1 : 0, p); break;
    case kDBFieldBool: p[0] = b ? 1 : 0; break;
    default: StoreStr(p, field, b ? "TRUE" : "FALSE"); break;
  }
}

void WriteStr(std::uint8_t* p, const TDBField& field, std::string_view s) {
  switch (field.field_type) {
    case kDBFieldInt: StoreInt(p, TextToIntOrZero(s)); break;
    case kDBFieldFloat: PackExtended(TextToFloatOrZero(s), p); break;
    // Only the exact text TRUE stores true, matching how ReadAsBool reads it back.
    case kDBFieldBool: p[0] = s == "TRUE" ? 1 : 0; break;
    default: StoreStr(p, field, s); break;
  }
}

}  // namespace

// Log lines name a table through NameForLog with a limit of 48.
std::string DBNameForLog(std::string_view name) { return NameForLog(name, 48); }

// ---- TDBFieldList ----

void TDBFieldList::MakeRoomForOne() {
  // Room for one more entry is reserved in both vectors and the index before Append changes
  // anything, so its push_backs cannot throw after the owner has placed the field. The index keeps
  // at most half its slots used, and its size is a power of two from 16. With 16 slots and 7 used
  // an eighth still fits, and a ninth doubles the index to 32.
  const std::size_t n = fields_.size() + 1;
  if (n > fields_.capacity()) fields_.reserve(std::max<std::size_t>(2 * n, 8));
  if (n > offsets_.capacity()) offsets_.reserve(std::max<std::size_t>(2 * n, 8));
  if (2 * (slots_used_ + 1) <= slots_.size()) return;
  // Twice the slots, the fields listed again in their order.
  std::vector<Slot> slots(std::max<std::size_t>(2 * slots_.size(), 16));
  const std::size_t mask = slots.size() - 1;
  for (const Slot& slot : slots_) {
    if (slot.index < 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots[at].index >= 0) at = (at + 1) & mask;
    slots[at] = slot;
  }
  slots_ = std::move(slots);
}

// A name already indexed, equal ignoring case, keeps its slot and its first index, so IndexOfField
// answers the earlier of two same-named fields. MakeRoomForOne must have run first, so the probe
// finds an empty slot.
void TDBFieldList::IndexField(std::int32_t i, std::uint32_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (; slots_[at].index >= 0; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash == hash && Cp932SameText(fields_[static_cast<std::size_t>(slot.index)].name,
                                           fields_[static_cast<std::size_t>(i)].name)) {
      return;
    }
  }
  slots_[at] = Slot{hash, i};
  ++slots_used_;
}

// The field's offset is the record size before it, so offsets follow the saved layout in field
// order. Its saved description costs kSavedFieldBytes plus its name.
void TDBFieldList::Append(TDBField field, std::uint32_t hash) {
  MakeRoomForOne();
  offsets_.push_back(record_size_);
  record_size_ += field.size;
  saved_bytes_ += kSavedFieldBytes + static_cast<std::int64_t>(field.name.size());
  fields_.push_back(std::move(field));
  IndexField(static_cast<std::int32_t>(fields_.size() - 1), hash);
}

// Answers the new field's index, or -1 when its type or size has no stored size, when the record
// would pass kMaxDBRecordSize, or when the owning table refuses it. Room is made before the owner
// is asked, so once the owner has placed the field the append cannot fail. A name already present
// is not refused.
int TDBFieldList::AddField(std::string_view name, std::uint8_t field_type, std::int32_t size) {
  const std::int32_t stored = StoredSize(field_type, size);
  // The bound is checked by subtraction, so the sum cannot overflow: with records of 1000 bytes, a
  // string of 80 needs 81 of what kMaxDBRecordSize leaves above 1000.
  if (stored < 0 || stored > kMaxDBRecordSize - record_size_) return -1;
  TDBField field{stored, std::string(name), field_type};
  MakeRoomForOne();
  if (owner_ != nullptr && !owner_->ColumnAdded(field_type, stored, static_cast<std::int64_t>(name.size()))) return -1;
  Append(std::move(field), Cp932FoldedHash(name));
  return Count() - 1;
}

// The probe stops at the first empty slot; an empty index means no fields and answers -1 at once.
int TDBFieldList::IndexOfField(std::string_view name) const {
  if (slots_.empty()) return -1;
  const std::uint32_t hash = Cp932FoldedHash(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask; slots_[at].index >= 0; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash == hash && Cp932SameText(fields_[static_cast<std::size_t>(slot.index)].name, name)) {
      return slot.index;
    }
  }
  return -1;
}

void TDBFieldList::Clear() {
  fields_.clear();
  offsets_.clear();
  slots_.clear();
  slots_used_ = 0;
  record_size_ = 0;
  saved_bytes_ = 0;
  // The owner hears last, so when it drops its places and recounts, the list it reads is already
  // empty.
  if (owner_ != nullptr) owner_->FieldsCleared();
}

// AddField adds the terminator to a string size again, so it is taken off here: a source field of
// 81 bytes is added as a string of 80. A field that AddField refuses is left out, and the rest
// still follow.
void TDBFieldList::Assign(const TDBFieldList& other) {
  if (&other == this) return;
  Clear();
  for (const TDBField& f : other.fields_) {
    AddField(f.name, f.field_type, f.field_type == kDBFieldStr ? f.size - 1 : f.size);
  }
}

// Names compare exactly here, case included, unlike the lookups, which ignore case.
bool TDBFieldList::SameStructure(const TDBFieldList& other) const {
  if (fields_.size() != other.fields_.size()) return false;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const TDBField& a = fields_[i];
    const TDBField& b = other.fields_[i];
    if (a.name != b.name || a.field_type != b.field_type || a.size != b.size) return false;
  }
  return true;
}

void TDBFieldList::SaveToStream(TStream& stream) const {
  WriteIntToStream(stream, Count());
  for (const TDBField& f : fields_) {
    WriteIntToStream(stream, f.size);
    WriteStrToStream(stream, f.name);
    WriteByteToStream(stream, f.field_type);
  }
}

// Every field is read and checked into a local list before any is appended, so damage raises with
// this list left empty. A string field may have any size from 1, the other types only their
// StoredSize, and all sizes together must stay within kMaxDBRecordSize. The owner is told of each
// field, in order, before that field is appended.
void TDBFieldList::LoadFromStream(TStream& stream) {
  Clear();
  const std::int32_t count = ReadIntFromStream(stream);
  // Each field takes at least 9 bytes (size, empty name, type).
  if (count < 0 || count > stream.Remaining() / 9) throw EDBError("Table data is damaged: bad field count");
  std::vector<TDBField> fields;
  fields.reserve(static_cast<std::size_t>(count));
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    TDBField f;
    f.size = ReadIntFromStream(stream);
    f.name = ReadStrFromStream(stream);
    f.field_type = ReadByteFromStream(stream);
    const bool fits = f.field_type == kDBFieldStr ? f.size >= 1
                                                  : f.field_type >= kDBFieldInt && f.field_type <= kDBFieldBool &&
                                                        f.size == StoredSize(f.field_type, 0);
    if (!fits) throw EDBError("Table data is damaged: field \"" + f.name + "\" has a bad type or size");
    total += f.size;
    if (total > kMaxDBRecordSize) throw EDBError("Table data is damaged: record too large");
    fields.push_back(std::move(f));
  }
  for (TDBField& f : fields) {
    if (owner_ != nullptr) owner_->ColumnLoaded(f.field_type, f.size);
    const std::uint32_t hash = Cp932FoldedHash(f.name);
    Append(std::move(f), hash);
  }
}

// ---- TDBTable ----

void TDBTable::JoinTotals(TRunningTotal* total, bool counted) {
  // held_ joins the given total. When counted, the saved bytes join the total of the status or the
  // game entry, chosen by status_; otherwise they join no total.
  held_.JoinTo(total);
  counted_ = counted;
  bytes_.JoinTo(counted ? &SavedEntryTotal(status_ != 0 ? TSavedEntry::kStatus : TSavedEntry::kGame) : nullptr);
}

std::int64_t TDBTable::HeldCost(std::int64_t count, std::int64_t cells) const {
  return HeldCost(count, cells, stride_, static_cast<std::int64_t>(columns_.size()));
}

// Each record takes its stride (at least 1) plus one string object per wide field, and the cells'
// text is added on top. For example, 10 records at stride 12 with two wide fields hold 10 x (12 +
// 2 x sizeof(std::string)) plus the cell bytes.
std::int64_t TDBTable::HeldCost(std::int64_t count, std::int64_t cells, std::int64_t stride,
                                std::int64_t wide_fields) const {
  return count * (std::max<std::int64_t>(stride, 1) + wide_fields * kCellBytes) + cells;
}

// The name counts twice for a game table and once for a status table: a 10-byte name adds 20 or 10
// to kSavedTableBytes.
std::int64_t TDBTable::SavedBytesOfEmpty(std::string_view name, std::uint8_t status) {
  const auto name_bytes = static_cast<std::int64_t>(name.size());
  return kSavedTableBytes + (status != 0 ? name_bytes : 2 * name_bytes);
}

std::int64_t TDBTable::SavedCostWith(std::int64_t count, std::int64_t record_size, std::int64_t field_bytes) const {
  return SavedBytesOfEmpty(name_, status_) + field_bytes + SavedCost(count, record_size);
}

// Only growth is refused, with a log line: a cost that does not rise above what the table already
// counts passes even past a bound. The saved cost is held to what the other entries sharing its
// total leave of kMaxCountedEntryBytes, and the held bytes to what the other tables leave of
// kMaxDBTableBytes. A name_bytes of zero or more counts one more field with a name of that length.
bool TDBTable::Fits(std::int64_t count, std::int64_t record_size, std::int64_t held, std::int64_t name_bytes) const {
  const std::int64_t field_bytes = fields_.SavedBytes() + (name_bytes < 0 ? 0 : kSavedFieldBytes + name_bytes);
  const std::int64_t cost = SavedCostWith(count, record_size, field_bytes);
  // GrandSum less Own is what everything else joined to the same total holds.
  const std::int64_t other_entries = bytes_.GrandSum() - bytes_.Own();
  if (cost > bytes_.Own() && cost > kMaxCountedEntryBytes - other_entries) {
    const std::string entry = counted_ ? SavedEntryName(bytes_) : std::string("a saved game");
    // The records are told when they alone would not fit; else the new field's name.
    const bool records_fit =
        SavedCostWith(count, record_size, fields_.SavedBytes()) <= kMaxCountedEntryBytes - other_entries;
    const std::string what = name_bytes >= 0 && records_fit
                                 ? "a field named with " + std::to_string(name_bytes) + " bytes"
                                 : std::to_string(count) + " records of " + std::to_string(record_size) + " bytes";
    LogScriptMistake("table " + DBNameForLog(name_) + ": " + what + " would take " + entry + " past the " +
                     std::to_string(kMaxSaveEntryBytes >> 20) + " MiB an entry of save.dat may hold: refused");
    return false;
  }
  const std::int64_t other_tables = held_.GrandSum() - held_.Own();
  if (held > held_.Own() && held > kMaxDBTableBytes - other_tables) {
    LogScriptMistake("table " + DBNameForLog(name_) + ": " + std::to_string(count) + " records holding " +
                     std::to_string(held) + " bytes pass the " + std::to_string(kMaxDBTableBytes >> 20) +
                     " MiB the tables may hold: refused");
    return false;
  }
  return true;
}

// Recounts both totals from the record count, the record size, the field descriptions and the cell
// bytes.
void TDBTable::UpdateBytes() {
  bytes_.SetOwn(SavedCostWith(count_, fields_.RecordSize(), fields_.SavedBytes()));
  held_.SetOwn(HeldCost(count_, cell_bytes_));
}

// A record's bytes lie together: records come and go whole.
std::uint8_t* TDBTable::PackedAt(int r, int f) {
  // Records start every stride bytes. The field's place is its offset within the record's packed
  // bytes, which is not its offset in the saved layout when a wide field comes before it.
  return &packed_[static_cast<std::size_t>(r) * static_cast<std::size_t>(stride_)] +
         places_[static_cast<std::size_t>(f)].at;
}

const std::uint8_t* TDBTable::PackedAt(int r, int f) const {
  return &packed_[static_cast<std::size_t>(r) * static_cast<std::size_t>(stride_)] +
         places_[static_cast<std::size_t>(f)].at;
}

// A packed string reads through LoadStr. A wide cell is cut to size - 1 bytes and then at its
// first zero, just as a packed field would be read.
std::string_view TDBTable::TextAt(int r, int f) const {
  const TDBField& field = fields_.Field(f);
  const Place& place = places_[static_cast<std::size_t>(f)];
  if (!place.column) return LoadStr(PackedAt(r, f), field);
  const std::string& cell = columns_[static_cast<std::size_t>(place.at)][static_cast<std::size_t>(r)];
  const std::string_view held(cell.data(), std::min(cell.size(), static_cast<std::size_t>(field.size - 1)));
  return held.substr(0, held.find('\0'));
}

bool TDBTable::StoreTextAt(int r, int f, std::string_view s) {
  const TDBField& field = fields_.Field(f);
  const Place& place = places_[static_cast<std::size_t>(f)];
  if (!place.column) {
    StoreStr(PackedAt(r, f), field, s);
    return true;
  }
  // As a packed field: the text and its terminator over the bytes held, the rest as it was.
  std::string& cell = columns_[static_cast<std::size_t>(place.at)][static_cast<std::size_t>(r)];
  // For a cell "abcdef" and the text "xy", the cell becomes "xy\0def", keeps its six bytes and
  // reads as "xy". The cell grows, through Fits, only when the text and its terminator pass its
  // length.
  const std::size_t n = std::min(s.size(), static_cast<std::size_t>(field.size - 1));
  const std::int64_t before = static_cast<std::int64_t>(cell.size());
  if (cell.size() < n + 1) {
    const std::int64_t cells = cell_bytes_ + static_cast<std::int64_t>(n + 1) - before;
    if (!Fits(count_, fields_.RecordSize(), HeldCost(count_, cells))) return false;
    cell.resize(n + 1, '\0');
  }
  if (n > 0) std::memcpy(cell.data(), s.data(), n);
  cell[n] = '\0';
  DropTrailingZeros(cell);
  // cell_bytes_ follows the change either way, since dropping trailing zeros can also shrink the
  // cell.
  cell_bytes_ += static_cast<std::int64_t>(cell.size()) - before;
  held_.SetOwn(HeldCost(count_, cell_bytes_));
  return true;
}

// Gives the record in the saved layout, each field at its offset. A wide cell's bytes are followed
// by the zeros it dropped. An index out of range gives an empty vector.
std::vector<std::uint8_t> TDBTable::RecordBytes(int i) const {
  if (i < 0 || i >= count_) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fields_.RecordSize()), 0);
  for (int f = 0; f < fields_.Count(); ++f) {
    std::uint8_t* to = bytes.data() + fields_.FieldOffset(f);
    const Place& place = places_[static_cast<std::size_t>(f)];
    if (place.column) {
      const std::string& cell = columns_[static_cast<std::size_t>(place.at)][static_cast<std::size_t>(i)];
      std::copy(cell.begin(), cell.end(), to);
    } else {
      std::copy_n(PackedAt(i, f), fields_.Field(f).size, to);
    }
  }
  return bytes;
}

// Called by AddField before the field is appended, so the record size and saved field bytes read
// here are those without it. Fits is asked with the smallest stride that holds the new packed
// width. Only after it agrees is the field placed and both totals set.
bool TDBTable::ColumnAdded(std::uint8_t field_type, std::int32_t size, std::int64_t name_bytes) {
  const std::int64_t record_size = std::int64_t{fields_.RecordSize()} + size;
  const bool column = IsColumnField(field_type, size);
  const std::int64_t width = std::int64_t{packed_width_} + (column ? 0 : size);
  const std::int64_t wide_fields = static_cast<std::int64_t>(columns_.size()) + (column ? 1 : 0);
  const std::int64_t least = std::max<std::int64_t>(stride_, width);
  if (!Fits(count_, record_size, HeldCost(count_, cell_bytes_, least, wide_fields), name_bytes)) return false;
  std::int64_t stride = least;
  if (width > stride_ && count_ > 0) {
    // Twice the room, as far as the record's bound and what the other tables leave allow; at least
    // the width, which fits.
    const std::int64_t other_tables = held_.GrandSum() - held_.Own();
    // most is the stride each record could take from what the other tables and the cells leave.
    // With 100 records at stride 16 and the width rising to 20, the stride becomes 32 when that
    // fits, so later fields of up to 12 more bytes need no copy.
    const std::int64_t most = (kMaxDBTableBytes - other_tables - cell_bytes_) / count_ - wide_fields * kCellBytes;
    stride = std::max(width, std::min({2 * std::int64_t{stride_}, std::int64_t{kMaxDBRecordSize}, most}));
  }
  PlaceColumn(field_type, size, stride);
  bytes_.SetOwn(SavedCostWith(count_, record_size, fields_.SavedBytes() + kSavedFieldBytes + name_bytes));
  held_.SetOwn(HeldCost(count_, cell_bytes_));
  return true;
}

namespace {

// Room for one more element, growing by doubling, so that a push_back after it allocates nothing.
template <class Vector>
void RoomForOne(Vector& v) {
  if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(2 * v.size(), 8));
}

}  // namespace

// A wide field gets a column of empty cells, one per record. A packed field takes one of three
// cases: with no records the stride is just the new width; when the width passes the stride, every
// record is copied into a fresh buffer at the stride chosen by ColumnAdded; otherwise the field
// takes room already in each record.
void TDBTable::PlaceColumn(std::uint8_t field_type, std::int32_t size, std::int64_t stride) {
  RoomForOne(places_);
  if (IsColumnField(field_type, size)) {
    TGapArray<std::string> column(std::vector<std::string>(static_cast<std::size_t>(count_)));
    RoomForOne(columns_);
    places_.push_back(Place{true, static_cast<std::int32_t>(columns_.size())});
    columns_.push_back(std::move(column));
    return;
  }
  const auto at = static_cast<std::size_t>(packed_width_);
  const std::size_t width = at + static_cast<std::size_t>(size);
  const auto count = static_cast<std::size_t>(count_);
  if (count == 0) {
    packed_.Clear();
    stride_ = static_cast<std::int32_t>(width);
  } else if (width > static_cast<std::size_t>(stride_)) {
    const auto wider = static_cast<std::size_t>(std::max<std::int64_t>(stride, static_cast<std::int64_t>(width)));
    const auto old = static_cast<std::size_t>(stride_);
    std::vector<std::uint8_t> records(count * wider, 0);
    // Only the packed bytes before the new field are copied; the rest of each new record, the new
    // field included, stays zero.
    for (std::size_t r = 0; r < count && at > 0; ++r) std::copy_n(&packed_[r * old], at, &records[r * wider]);
    packed_.Assign(std::move(records));
    stride_ = static_cast<std::int32_t>(wider);
  } else {
    // The records' room takes the field: its bytes start as zeros.
    const auto stride_bytes = static_cast<std::size_t>(stride_);
    for (std::size_t r = 0; r < count; ++r) std::fill_n(&packed_[r * stride_bytes + at], size, 0);
  }
  places_.push_back(Place{false, packed_width_});
  packed_width_ = static_cast<std::int32_t>(width);
}

// count_ is kept: the records remain, with no fields, as records of no bytes.
void TDBTable::FieldsCleared() {
  places_.clear();
  columns_.clear();
  packed_.Clear();
  packed_width_ = 0;
  stride_ = 0;
  cell_bytes_ = 0;
  UpdateBytes();
}

// The larger record count is checked through Fits before anything grows; the new record goes at
// the end and becomes current.
bool TDBTable::Append() {
  const std::int64_t count = std::int64_t{count_} + 1;
  if (!Fits(count, fields_.RecordSize(), HeldCost(count, cell_bytes_))) return false;
  packed_.Resize(packed_.size() + static_cast<std::size_t>(stride_));
  for (auto& column : columns_) column.Resize(column.size() + 1);
  ++count_;
  current_ = count_ - 1;
  UpdateBytes();
  return true;
}

// Only the layouts are compared, packed width and number of columns, not field types or names. The
// record is refused when r is out of range, when the layouts differ, or when a bound would be
// passed.
bool TDBTable::AppendCopyOf(const TDBTable& source, int r) {
  if (r < 0 || r >= source.count_) return false;
  if (source.packed_width_ != packed_width_ || source.columns_.size() != columns_.size()) return false;
  // Taken first: the source may be this table, whose buffers move as it grows.
  const auto width = static_cast<std::size_t>(packed_width_);
  std::vector<std::uint8_t> packed(width);
  if (width > 0) {
    std::copy_n(&source.packed_[static_cast<std::size_t>(r) * static_cast<std::size_t>(source.stride_)], width,
                packed.data());
  }
  std::vector<std::string> cells;
  cells.reserve(columns_.size());
  std::int64_t text = 0;
  for (const auto& column : source.columns_) {
    cells.push_back(column[static_cast<std::size_t>(r)]);
    text += static_cast<std::int64_t>(cells.back().size());
  }
  const std::int64_t count = std::int64_t{count_} + 1;
  // Fits is asked here with the copied text counted, because Append by itself would count no new
  // cell bytes.
  if (!Fits(count, fields_.RecordSize(), HeldCost(count, cell_bytes_ + text))) return false;
  if (!Append()) return false;
  if (width > 0) {
    const std::size_t at = static_cast<std::size_t>(current_) * static_cast<std::size_t>(stride_);
    std::copy(packed.begin(), packed.end(), &packed_[at]);
  }
  // The copied cells move into the new last record, replacing the cells Append added.
  for (std::size_t k = 0; k < columns_.size(); ++k) columns_[k][columns_[k].size() - 1] = std::move(cells[k]);
  cell_bytes_ += text;
  UpdateBytes();
  return true;
}

// Removes the current record. current stays at the same index, now the next record, or moves to
// the last one: deleting index 2 of 3 records leaves current at 1, and deleting the only record
// leaves -1.
bool TDBTable::Delete() {
  if (current_ < 0) return false;
  const auto stride = static_cast<std::size_t>(stride_);
  const auto at = static_cast<std::size_t>(current_);
  packed_.Erase(at * stride, stride);
  for (auto& column : columns_) {
    cell_bytes_ -= static_cast<std::int64_t>(column[at].size());
    column.Erase(at, 1);
  }
  --count_;
  if (count_ == 0) {
    // No record keeps room.
    packed_.Clear();
    stride_ = packed_width_;
  }
  if (current_ >= count_) current_ = count_ - 1;
  UpdateBytes();
  return true;
}

bool TDBTable::First() {
  if (count_ == 0) return false;
  current_ = 0;
  return true;
}

bool TDBTable::Last() {
  if (count_ == 0) return false;
  current_ = count_ - 1;
  return true;
}

bool TDBTable::Next() {
  // Next and Prior answer false at the ends and when there is no current record, leaving current
  // as it was.
  if (current_ < 0 || current_ >= RecordCount() - 1) return false;
  ++current_;
  return true;
}

bool TDBTable::Prior() {
  if (current_ <= 0) return false;
  --current_;
  return true;
}

// Any negative index clears the current record and answers true; an index past the last record
// answers false.
bool TDBTable::SetRecNo(int i) {
  if (i >= RecordCount()) return false;
  current_ = i < 0 ? -1 : i;
  return true;
}

// With no current record (-1), every named accessor below fails here.
bool TDBTable::Valid(int r, int f) const {
  return r >= 0 && r < RecordCount() && f >= 0 && f < fields_.Count();
}

bool TDBTable::GetIntAt(int r, int f, std::int32_t& v) const {
  if (!Valid(r, f)) return false;
  const TDBField& field = fields_.Field(f);
  // String fields go through TextAt, so wide cells read the same as packed ones; other fields read
  // from their packed bytes.
  v = field.field_type == kDBFieldStr ? TextToIntOrZero(TextAt(r, f)) : ReadAsInt(PackedAt(r, f), field);
  return true;
}
bool TDBTable::SetIntAt(int r, int f, std::int32_t v) {
  if (!Valid(r, f)) return false;
  const TDBField& field = fields_.Field(f);
  // Only string stores can answer false, and only for a wide cell that would have to grow past a
  // bound.
  if (field.field_type == kDBFieldStr) {
    return StoreTextAt(r, f, IntToText(v));
  } else {
    WriteInt(PackedAt(r, f), field, v);
  }
  return true;
}
bool TDBTable::GetFloatAt(int r, int f, TExtended& x) const {
  if (!Valid(r, f)) return false;
  const TDBField& field = fields_.Field(f);
  x = field.field_type == kDBFieldStr ? TextToFloatOrZero(TextAt(r, f)) : ReadAsFloat(PackedAt(r, f), field);
  return true;
}
bool TDBTable::SetFloatAt(int r, int f, TExtended x) {
  if (!Valid(r, f)) return false;
  const TDBField& field = fields_.Field(f);
  if (field.field_type == kDBFieldStr) {
    return StoreTextAt(r, f, FloatToText(x));
  } else {
    WriteFloat(PackedAt(r, f), field, x);
  }
  return true;
}
bool TDBTable::GetBoolAt(int r, int f, bool& b) const {
  if (!Valid(r, f)) return false;
  const TDBField& field = fields_.Field(f);
  b = field.field_type == kDBFieldStr ? TextAt(r, f) == "TRUE" : ReadAsBool(PackedAt(r, f), field);
  return true;
}
bool TDBTable::SetBoolAt(int r, int f, bool b) {
  if (!Valid(r, f)) return false;
  const TDBField& field = fields_.Field(f);
  if (field.field_type == kDBFieldStr) {
    return StoreTextAt(r, f, b ? "TRUE" : "FALSE");
  } else {
    WriteBool(PackedAt(r, f), field, b);
  }
  return true;
}
bool TDBTable::GetStrAt(int r, int f, std::string& s) const {
  if (!Valid(r, f)) return false;
  const TDBField& field = fields_.Field(f);
  s = field.field_type == kDBFieldStr ? std::string(TextAt(r, f)) : ReadAsStr(PackedAt(r, f), field);
  return true;
}
bool TDBTable::SetStrAt(int r, int f, std::string_view s) {
  if (!Valid(r, f)) return false;
  const TDBField& field = fields_.Field(f);
  if (field.field_type == kDBFieldStr) {
    return StoreTextAt(r, f, s);
  } else {
    WriteStr(PackedAt(r, f), field, s);
  }
  return true;
}

// An unknown name gives index -1, which Valid refuses.
bool TDBTable::GetInt(std::string_view name, std::int32_t& v) const { return GetIntAt(current_, fields_.IndexOfField(name), v); }
bool TDBTable::SetInt(std::string_view name, std::int32_t v) { return SetIntAt(current_, fields_.IndexOfField(name), v); }
bool TDBTable::GetFloat(std::string_view name, TExtended& x) const { return GetFloatAt(current_, fields_.IndexOfField(name), x); }
bool TDBTable::SetFloat(std::string_view name, TExtended x) { return SetFloatAt(current_, fields_.IndexOfField(name), x); }
bool TDBTable::GetBool(std::string_view name, bool& b) const { return GetBoolAt(current_, fields_.IndexOfField(name), b); }
bool TDBTable::SetBool(std::string_view name, bool b) { return SetBoolAt(current_, fields_.IndexOfField(name), b); }
bool TDBTable::GetStr(std::string_view name, std::string& s) const { return GetStrAt(current_, fields_.IndexOfField(name), s); }
bool TDBTable::SetStr(std::string_view name, std::string_view s) { return SetStrAt(current_, fields_.IndexOfField(name), s); }

void TDBTable::Find(TIntList& result, const TCustomParam* names, bool partial, bool ignore_case,
                    const TCustomParam* values) const {
  // Without names or values, every record matches.
  if (names == nullptr || values == nullptr) {
    for (int r = 0; r < RecordCount(); ++r) result.Add(r);
    return;
  }
  // Field names and searched values are resolved once per search, not per record.
  struct Criterion {
    int field = -1;
    std::uint8_t kind = 0;
    std::int32_t i = 0;
    TExtended x = 0;
    bool b = false;
    std::string s;
  };
  // Every criterion compares as the values' type, whatever the field's type: an integer search of
  // a string field reads the field's text as a number.
  const std::uint8_t kind = values->ParamType();
  // Names and values pair up to the shorter count; an unknown field name ends the search with no
  // record added.
  const std::int32_t n = std::min(names->Count(), values->Count());
  std::vector<Criterion> criteria;
  criteria.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (std::int32_t k = 0; k < n; ++k) {
    Criterion c;
    c.field = fields_.IndexOfField(names->GetStrAt(k));
    c.kind = kind;
    if (c.field < 0) return;
    switch (kind) {
      case PT_INT: c.i = values->GetIntAt(k); break;
      case PT_FLOAT: c.x = values->GetFloatAt(k); break;
      case PT_BOOL: c.b = values->GetBoolAt(k); break;
      default:
        c.s = values->GetStrAt(k);
        // For a partial search that ignores case, the searched text is uppercased once here; each
        // record's text is uppercased per record below.
        if (partial && ignore_case) c.s = Cp932UpperCase(c.s);
        break;
    }
    criteria.push_back(std::move(c));
  }
  // The common search, integers against integer fields, compares the stored values directly.
  const bool plain_ints = kind == PT_INT && std::all_of(criteria.begin(), criteria.end(), [this](const Criterion& c) {
    return fields_.Field(c.field).field_type == kDBFieldInt;
  });
  // Only a single integer criterion takes this path; several integer criteria run through the
  // general loop.
  if (plain_ints && criteria.size() == 1) {
    const int field = criteria[0].field;
    const std::int32_t wanted = criteria[0].i;
    for (int r = 0; r < RecordCount(); ++r) {
      if (LoadInt(PackedAt(r, field)) == wanted) result.Add(r);
    }
    return;
  }
  std::string upper;
  std::int32_t i = 0;
  TExtended x = 0;
  bool b = false;
  std::string text;
  for (int r = 0; r < RecordCount(); ++r) {
    bool match = true;
    for (const Criterion& c : criteria) {
      switch (c.kind) {
        case PT_INT: match = GetIntAt(r, c.field, i) && i == c.i; break;
        case PT_FLOAT: match = GetFloatAt(r, c.field, x) && x == c.x; break;
        case PT_BOOL: match = GetBoolAt(r, c.field, b) && b == c.b; break;
        default: {
          GetStrAt(r, c.field, text);
          // Partial matching asks whether the record's text occurs within the searched text, so a
          // record holding "ab" matches a search for "abc". An empty record text would occur in
          // every search, so it never counts as a match.
          if (partial) {
            if (text.empty()) {
              match = false;
            } else if (ignore_case) {
              upper = Cp932UpperCase(text);
              match = Contains(c.s, upper);
            } else {
              match = Contains(c.s, text);
            }
          } else {
            match = ignore_case ? Cp932SameText(text, c.s) : text == c.s;
          }
          break;
        }
      }
      if (!match) break;
    }
    if (match) result.Add(r);
  }
}

// Reads a table from tab-separated lines: the first line names the fields, and each non-empty line
// after it is a record. Each header cell holds a name, an optional type word and an optional size.
// Any word but int, float or bool makes a string, and a missing or unreadable size gives 80, which
// only strings use.
bool TDBTable::LoadTsv(const std::vector<std::string>& lines) {
  // Clearing first means any refusal leaves an empty table with no fields.
  Clear();
  if (lines.empty()) return false;
  std::vector<std::string_view> cells;
  SplitTabFields(lines[0], cells);
  for (const std::string_view cell : cells) {
    std::string rest(cell);
    const std::string name = JTrim(JFetchToken(rest, " "));
    if (name.empty()) {
      fields_.Clear();
      return false;
    }
    rest = JTrim(rest);
    const std::string word = JTrim(JFetchToken(rest, " "));
    const std::string size_text = JTrim(rest);
    std::uint8_t type = kDBFieldStr;
    if (word == "int") {
      type = kDBFieldInt;
    } else if (word == "float") {
      type = kDBFieldFloat;
    } else if (word == "bool") {
      type = kDBFieldBool;
    }
    std::int32_t size = 80;
    if (!TryTextToInt(size_text, size)) size = 80;
    if (fields_.AddField(name, type, size) < 0) {
      // A string size that cannot be stored: refuse the file rather than misplace every column.
      fields_.Clear();
      return false;
    }
  }
  // The rows' cells hold at most the bytes of their lines (what a row stores in packed fields is
  // counted with the record).
  std::int64_t rows = 0;
  std::int64_t text = 0;
  for (std::size_t l = 1; l < lines.size(); ++l) {
    if (lines[l].empty()) continue;
    ++rows;
    // Line bytes count as cell text only when there are wide columns; packed fields are counted
    // with the record.
    if (!columns_.empty()) text += static_cast<std::int64_t>(lines[l].size());
  }
  // Fits is asked once for all rows and their text together.
  if (!Fits(rows, fields_.RecordSize(), HeldCost(rows, text))) {
    fields_.Clear();
    return false;
  }
  packed_.Reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(stride_));
  for (auto& column : columns_) column.Reserve(static_cast<std::size_t>(rows));
  std::string unescaped;
  for (std::size_t l = 1; l < lines.size(); ++l) {
    if (lines[l].empty()) continue;
    // Most rows hold no escape at all; they need no unescaped copy.
    if (lines[l].find('\\') == std::string::npos) {
      SplitTabFields(lines[l], cells);
    } else {
      unescaped = UnescapeString(lines[l]);
      SplitTabFields(unescaped, cells);
    }
    Append();
    // Cells past the last field are ignored; fields past the last cell keep the appended record's
    // values.
    const int n = std::min(static_cast<int>(cells.size()), fields_.Count());
    for (int f = 0; f < n; ++f) SetStrAt(current_, f, cells[static_cast<std::size_t>(f)]);
  }
  return true;
}

void TDBTable::Clear() {
  ClearRecords();
  fields_.Clear();
}

void TDBTable::ClearRecords() {
  packed_.Clear();
  // With no records the stride falls back to the packed width, so no spare room is kept.
  stride_ = packed_width_;
  for (auto& column : columns_) column.Clear();
  cell_bytes_ = 0;
  count_ = 0;
  current_ = -1;
  UpdateBytes();
}

// The saved record is each field's bytes in field order, RecordSize bytes in all. Packed bytes
// follow the same order, but wide fields sit outside them and spare room may follow them, so the
// path below depends on both.
void TDBTable::SaveToStream(TStream& stream) const {
  WriteStrToStream(stream, name_);
  WriteByteToStream(stream, status_);
  fields_.SaveToStream(stream);
  WriteIntToStream(stream, RecordCount());
  if (columns_.empty() && stride_ == packed_width_) {
    // Then the packed records are the saved ones, byte for byte.
    packed_.ForEachRun([&stream](std::span<const std::uint8_t> run) {
      stream.WriteBuffer(run.data(), static_cast<std::int64_t>(run.size()));
    });
  } else if (columns_.empty()) {
    for (int r = 0; r < count_ && packed_width_ > 0; ++r) {
      stream.WriteBuffer(&packed_[static_cast<std::size_t>(r) * static_cast<std::size_t>(stride_)], packed_width_);
    }
  } else {
    // With columns, each field is written in turn, and a cell is padded with zeros to its field
    // size, which restores the zeros the cell dropped.
    for (int r = 0; r < count_; ++r) {
      for (int f = 0; f < fields_.Count(); ++f) {
        const Place& place = places_[static_cast<std::size_t>(f)];
        const std::int32_t size = fields_.Field(f).size;
        if (!place.column) {
          stream.WriteBuffer(PackedAt(r, f), size);
          continue;
        }
        const std::string& cell = columns_[static_cast<std::size_t>(place.at)][static_cast<std::size_t>(r)];
        if (!cell.empty()) stream.WriteBuffer(cell.data(), static_cast<std::int64_t>(cell.size()));
        WriteZeros(stream, size - static_cast<std::int64_t>(cell.size()));
      }
    }
  }
  WriteIntToStream(stream, current_);
}

// The version is not used. Fields load first and place their columns through the owner, so stride_
// and columns_ below describe the layout just read.
void TDBTable::LoadFromStream(TStream& stream, std::int32_t) {
  Clear();
  name_ = ReadStrFromStream(stream);
  status_ = ReadByteFromStream(stream);
  fields_.LoadFromStream(stream);
  const std::int32_t count = ReadIntFromStream(stream);
  const std::int64_t size = fields_.RecordSize();
  // Rows without fields take no bytes; their number still needs a bound.
  constexpr std::int64_t kMaxEmptyRows = 1 << 20;
  // Without fields, at most 2^20 rows are accepted. Otherwise the rows must fit in what remains
  // beside the 4-byte current index: a record size of 10 with 1004 bytes left allows 100 records.
  const bool fits = size == 0 ? count <= kMaxEmptyRows : count <= (stream.Remaining() - 4) / size;
  if (count < 0 || !fits) throw EDBError("Table data is damaged: bad record count in \"" + name_ + "\"");
  // A wide field's cells hold at most what the stream holds; the packed records are known now.
  if (HeldCost(count, 0) > kMaxDBTableBytes) {
    throw EDBError("Table data is damaged: " + std::to_string(count) + " records of " + std::to_string(size) +
                   " bytes in \"" + name_ + "\" pass what the tables may hold");
  }
  // Fields read into a table of no records leave no room: the stride is the width.
  const auto width = static_cast<std::size_t>(stride_);
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(count) * width);
  // Without columns, the saved records are exactly the packed ones and are read in one call.
  if (columns_.empty() && !packed.empty()) stream.ReadBuffer(packed.data(), static_cast<std::int64_t>(packed.size()));
  packed_.Assign(std::move(packed));
  if (!columns_.empty()) {
    for (auto& column : columns_) column.Resize(static_cast<std::size_t>(count));
    std::string cell;
    for (int r = 0; r < count; ++r) {
      for (int f = 0; f < fields_.Count(); ++f) {
        const Place& place = places_[static_cast<std::size_t>(f)];
        const std::int32_t field_size = fields_.Field(f).size;
        if (!place.column) {
          stream.ReadBuffer(PackedAt(r, f), field_size);
          continue;
        }
        // Each wide cell reads its full field size and then drops its trailing zeros; the packed
        // fields of the same record read straight into place.
        cell.resize(static_cast<std::size_t>(field_size));
        stream.ReadBuffer(cell.data(), field_size);
        DropTrailingZeros(cell);
        cell_bytes_ += static_cast<std::int64_t>(cell.size());
        columns_[static_cast<std::size_t>(place.at)][static_cast<std::size_t>(r)] = cell;
      }
    }
  }
  count_ = count;
  UpdateBytes();
  const std::int32_t current = ReadIntFromStream(stream);
  // The saved current must be -1 or the index of a record.
  if (current < -1 || current >= count) throw EDBError("Table data is damaged: bad current record in \"" + name_ + "\"");
  current_ = current;
}

// Sorts the records by the fields named, each key ascending or descending by the matching flag.
// Names and flags pair up to the shorter count, and unknown names are skipped.
void TDBTable::Sort(const TCustomParam* names, const TCustomParam* descending) {
  if (names == nullptr || descending == nullptr) return;
  struct Key {
    int field;
    std::uint8_t type;
    bool descending;
  };
  // A field named again after its first key never decides an order: records it reaches compared
  // equal on that field already. Such keys are left out, so a comparison costs the fields at most.
  std::vector<bool> keyed(static_cast<std::size_t>(fields_.Count()), false);
  std::vector<Key> keys;
  const std::int32_t n = std::min(names->Count(), descending->Count());
  for (std::int32_t k = 0; k < n; ++k) {
    const int f = fields_.IndexOfField(names->GetStrAt(k));
    if (f < 0 || keyed[static_cast<std::size_t>(f)]) continue;
    keyed[static_cast<std::size_t>(f)] = true;
    keys.push_back(Key{f, fields_.Field(f).field_type, descending->GetBoolAt(k)});
  }
  if (keys.empty() || count_ < 2) return;
  // Strings compare by bytes, integers by value, floats with NaN last, and booleans false before
  // true. The first key that differs decides, and a descending key flips it.
  auto compare = [this, &keys](int ra, int rb) {
    for (const Key& key : keys) {
      int c = 0;
      if (key.type == kDBFieldStr) {
        const int m = TextAt(ra, key.field).compare(TextAt(rb, key.field));  // as unsigned bytes
        c = m < 0 ? -1 : m > 0 ? 1 : 0;
      } else {
        const std::uint8_t* a = PackedAt(ra, key.field);
        const std::uint8_t* b = PackedAt(rb, key.field);
        switch (key.type) {
          case kDBFieldInt: {
            // 64-bit so that the difference of far-apart values keeps its sign.
            const std::int64_t d = std::int64_t{LoadInt(a)} - LoadInt(b);
            c = d < 0 ? -1 : d > 0 ? 1 : 0;
            break;
          }
          case kDBFieldFloat: {
            const TExtended x = UnpackExtended(a);
            const TExtended y = UnpackExtended(b);
            // A NaN (from stored bytes) has no sign against anything; it goes after every number,
            // or the order would not be one and the sort could run past the records.
            const bool x_nan = std::isnan(x);
            const bool y_nan = std::isnan(y);
            if (x_nan || y_nan) {
              c = x_nan == y_nan ? 0 : x_nan ? 1 : -1;
              break;
            }
            const TExtended d = x - y;
            c = d < 0 ? -1 : d > 0 ? 1 : 0;
            break;
          }
          default: c = (a[0] != 0 ? 1 : 0) - (b[0] != 0 ? 1 : 0); break;
        }
      }
      if (c != 0) return key.descending ? c > 0 : c < 0;
    }
    return false;
  };
  std::vector<int> order(static_cast<std::size_t>(count_));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // std::sort is not stable: records equal on every key may end in any order among themselves.
  std::sort(order.begin(), order.end(), compare);
  const auto width = static_cast<std::size_t>(packed_width_);
  const auto stride = static_cast<std::size_t>(stride_);
  // The new buffer keeps the old size and stride; only the packed width of each record is copied,
  // so spare room comes out zero.
  std::vector<std::uint8_t> packed(packed_.size());
  for (std::size_t i = 0; i < order.size() && width > 0; ++i) {
    std::copy_n(&packed_[static_cast<std::size_t>(order[i]) * stride], width, packed.data() + i * stride);
  }
  packed_.Assign(std::move(packed));
  for (auto& column : columns_) {
    std::vector<std::string> sorted;
    sorted.reserve(column.size());
    // Cells are moved out in the new order, and the old column is then replaced whole.
    for (const int i : order) sorted.push_back(std::move(column[static_cast<std::size_t>(i)]));
    column.Assign(std::move(sorted));
  }
}

}  // namespace vorn
