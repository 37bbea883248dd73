/*
 * Gives bounds-checked access to a list of strings, and reads and writes it as an int32 count
 * followed by each string. LoadFromStream is strict: it rejects a negative count, or one too large
 * for the bytes left, before reading any string. TryLoadFromStream stops at the first short read
 * and keeps what it has.
 */
#include "foundation/array_string.h"

#include "foundation/errors.h"
#include "foundation/list_error.h"
#include "foundation/short_read_error.h"
#include "foundation/stream_encoding.h"

namespace vorn {

const std::string& TArrayString::Get(int index) const {
  if (index < 0 || index >= GetCount()) ThrowListIndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

std::int64_t TArrayString::Bytes() const {
  std::int64_t bytes = 0;
  for (const std::string& item : items_) bytes += static_cast<std::int64_t>(item.size());
  return bytes;
}

void TArrayString::Set(int index, std::string_view text) {
  if (index < 0 || index >= GetCount()) ThrowListIndexError(index);
  items_[static_cast<std::size_t>(index)] = std::string(text);
}

void TArrayString::SaveToStream(TStream& stream) const {
  WriteIntToStream(stream, GetCount());
  for (const std::string& item : items_) WriteStrToStream(stream, item);
}

void TArrayString::LoadFromStream(TStream& stream) {
  items_.clear();
  const std::int32_t count = ReadIntFromStream(stream);
  // Every string takes at least its four length bytes; no writer stores a negative count.
  if (count < 0) throw EReadError("Stream read error");
  // Each string needs at least its four length bytes. With 20 bytes left, any count above 5 cannot
  // be real.
  if (count > stream.Remaining() / 4) throw EShortReadError("Stream read error");
  for (std::int32_t i = 0; i < count; ++i) items_.push_back(ReadStrFromStream(stream));
}

bool TArrayString::TryLoadFromStream(TStream& stream) {
  items_.clear();
  std::int32_t count = 0;
  // The lenient form has no bound on count. A negative count reads nothing and answers true.
  if (!TryReadIntFromStream(stream, count)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::string text;
    if (!TryReadStrFromStream(stream, text)) return false;
    items_.push_back(std::move(text));
  }
  return true;
}

}  // namespace vorn
