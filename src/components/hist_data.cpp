/*
 * Stores one history page's entries together with the sum of their heights. Saving writes the
 * count, then each entry's fields in order, then the total height. Loading checks the count
 * against the bytes left before allocating anything. Streams older than kHistVarTextVersion have
 * no variable text, so each of their entries is four bytes smaller.
 */
#include "components/hist_data.h"

#include <cstddef>

#include "foundation/errors.h"
#include "foundation/sjis.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "text/text_values.h"

namespace vorn {
namespace {

// The smallest bytes an entry takes: an empty name and four integers (and an empty text).
constexpr std::int64_t kMinEntryBytes = 4 + 4 * 4 + 4;

}  // namespace

// Worked example: a name of 3 bytes and a text of 10 bytes take 24 + 3 + 10 = 37 bytes.
std::int64_t HistEntrySavedBytes(const THistEntry& entry) {
  return kMinEntryBytes + static_cast<std::int64_t>(entry.page_name.size()) +
         static_cast<std::int64_t>(entry.var_text.size());
}

bool SamePageName(const std::string& a, const std::string& b) { return Cp932SameText(a, b); }

void TVornHistData::AddEntry(THistEntry entry) {
  // The sum is taken in 64 bits and saturated, so heights near INT32_MAX stop at the limit instead
  // of wrapping.
  total_height_ = SaturateToInt32(static_cast<std::int64_t>(total_height_) + entry.height);
  entries_.push_back(std::move(entry));
}

void TVornHistData::Clear() {
  entries_.clear();
  total_height_ = 0;
}

std::string TVornHistData::ResolvedName(int index) const {
  // An index past the end is clamped to the last entry. On an empty page this gives -1, the loop
  // is skipped, and an empty name is returned.
  if (index >= Count()) index = Count() - 1;
  for (int i = index; i >= 0; --i) {
    const std::string& name = entries_[static_cast<std::size_t>(i)].page_name;
    if (!name.empty()) return name;
  }
  return {};
}

std::int64_t TVornHistData::SavedBytes() const {
  // These two 4-byte fields are the page's own: the count and the total height.
  std::int64_t bytes = 4 + 4;
  for (const THistEntry& e : entries_) bytes += HistEntrySavedBytes(e);
  return bytes;
}

void TVornHistData::SaveToStream(TStream& stream) const {
  WriteIntToStream(stream, Count());
  for (const THistEntry& e : entries_) {
    WriteStrToStream(stream, e.page_name);
    WriteIntToStream(stream, e.command_index);
    WriteIntToStream(stream, e.start);
    WriteIntToStream(stream, e.end);
    WriteIntToStream(stream, e.height);
    WriteStrToStream(stream, e.var_text.str());
  }
  WriteIntToStream(stream, total_height_);
}

void TVornHistData::LoadFromStream(TStream& stream, std::int32_t version) {
  const bool with_text = version >= kHistVarTextVersion;
  const std::int32_t count = ReadIntFromStream(stream);
  const std::int64_t least = with_text ? kMinEntryBytes : kMinEntryBytes - 4;
  // Worked example: with 240 bytes left at version 124 or later, the smallest entry is 24 bytes,
  // so at most 10 entries fit. A count of 11 raises EReadError.
  if (count < 0 || count > stream.Remaining() / least) throw EReadError("history page: entry count beyond the data");
  std::vector<THistEntry> entries(static_cast<std::size_t>(count));
  for (THistEntry& e : entries) {
    e.page_name = ReadStrFromStream(stream);
    e.command_index = ReadIntFromStream(stream);
    e.start = ReadIntFromStream(stream);
    e.end = ReadIntFromStream(stream);
    e.height = ReadIntFromStream(stream);
    if (with_text) e.var_text = ReadStrFromStream(stream);
  }
  const std::int32_t total = ReadIntFromStream(stream);
  // Entries are read into a local vector first, so a read that raises part way leaves the page's
  // entries and total as they were.
  entries_ = std::move(entries);
  total_height_ = total;
}

}  // namespace vorn
