/*
 * Keeps, for each script page name, the (command index, page index) pairs already read, plus one
 * pending mark that only counts once its window confirms it. SetPending records the candidate, and
 * CommitPending adds it to that page's item only when called with the same window name.
 * DropPending forgets the mark for that window. SaveToStream and LoadItems use one layout: item
 * count, then per item the name, pair count, all command indexes and then all page indexes,
 * followed by the four pending fields.
 */
#include "components/vorn_read_list.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"

namespace vorn {
namespace {

// The smallest item: an empty name and a pair count of 0.
constexpr std::int64_t kMinItemBytes = 4 + 4;
// A pair costs two ints on the stream, one command index and one page index.
constexpr std::int64_t kPairBytes = 8;

}  // namespace

// Linear scan over the two parallel vectors, which always have the same length because Add pushes
// to both and LoadItems resizes both.
bool TVornRead::Holds(std::int32_t command_index, std::int32_t page_index) const {
  for (std::size_t i = 0; i < commands_.size(); ++i) {
    if (commands_[i] == command_index && pages_[i] == page_index) return true;
  }
  return false;
}

// Does not check for duplicates; CommitPending calls Holds first.
void TVornRead::Add(std::int32_t command_index, std::int32_t page_index) {
  commands_.push_back(command_index);
  pages_.push_back(page_index);
}

std::unique_ptr<THashCollectionItem> TVornReadList::CreateItem() { return std::make_unique<TVornRead>(); }

// An unknown page name counts as not read.
bool TVornReadList::IsRead(const std::string& page_name, std::int32_t command_index, std::int32_t page_index) const {
  const auto* item = static_cast<const TVornRead*>(Find(page_name));
  return item != nullptr && item->Holds(command_index, page_index);
}

// Only one mark is pending at a time; a new call replaces the earlier one whatever its window.
void TVornReadList::SetPending(const std::string& window_name, const std::string& page_name, std::int32_t page_index,
                               std::int32_t command_index) {
  pending_window_ = window_name;
  pending_page_ = page_name;
  pending_index_ = page_index;
  pending_command_ = command_index;
}

void TVornReadList::CommitPending(const std::string& window_name) {
  // Nothing to do when no mark is pending or another window is confirming.
  if (pending_page_.empty() || window_name != pending_window_) return;
  auto* item = static_cast<TVornRead*>(Find(pending_page_));
  // The first read command on a page creates that page's item.
  if (item == nullptr) item = static_cast<TVornRead*>(&AddNamedItem(*this, pending_page_));
  // A pair already held returns here, before the pending page is cleared.
  if (item->Holds(pending_command_, pending_index_)) return;
  item->Add(pending_command_, pending_index_);
  pending_page_.clear();
}

void TVornReadList::DropPending(const std::string& window_name) {
  if (window_name == pending_window_) pending_page_.clear();
}

void TVornReadList::Clear() {
  THashCollection::Clear();
  pending_page_.clear();
}

void TVornReadList::SaveToStream(TStream& stream) const {
  WriteIntToStream(stream, Count());
  for (int i = 0; i < Count(); ++i) {
    const auto& item = ItemAs<TVornRead>(i);
    WriteStrToStream(stream, item.Name());
    WriteIntToStream(stream, static_cast<std::int32_t>(item.commands_.size()));
    for (std::int32_t c : item.commands_) WriteIntToStream(stream, c);
    for (std::int32_t p : item.pages_) WriteIntToStream(stream, p);
  }
  WriteStrToStream(stream, pending_page_);
  WriteIntToStream(stream, pending_command_);
  WriteIntToStream(stream, pending_index_);
  WriteStrToStream(stream, pending_window_);
}

// A record older than kReadListFirstVersion leaves the registry empty and reads nothing from the
// stream.
void TVornReadList::LoadFromStream(TStream& stream, std::int32_t version) {
  Clear();
  if (version < kReadListFirstVersion) return;
  try {
    LoadItems(stream);
  } catch (...) {
    // A damaged record leaves the registry empty rather than half read.
    Clear();
    throw;
  }
}

void TVornReadList::LoadItems(TStream& stream) {
  const std::int32_t count = ReadIntFromStream(stream);
  // Each item needs at least 8 bytes, so a count above the remaining bytes divided by 8 cannot be
  // real; with 40 bytes left at most 5 items pass. The check runs before Reserve, so a bad count
  // allocates nothing.
  if (count < 0 || count > stream.Remaining() / kMinItemBytes) throw EReadError("read registry: item count beyond the data");
  Reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = ReadStrFromStream(stream);
    const std::int32_t pairs = ReadIntFromStream(stream);
    // Same bound for pairs: with 16 bytes left at most 2 pairs pass.
    if (pairs < 0 || pairs > stream.Remaining() / kPairBytes) throw EReadError("read registry: pair count beyond the data");
    auto& item = static_cast<TVornRead&>(AddNamedItem(*this, name));
    item.commands_.resize(static_cast<std::size_t>(pairs));
    item.pages_.resize(static_cast<std::size_t>(pairs));
    for (std::int32_t& c : item.commands_) c = ReadIntFromStream(stream);
    for (std::int32_t& p : item.pages_) p = ReadIntFromStream(stream);
  }
  // The pending fields come last, in the order SaveToStream writes them.
  pending_page_ = ReadStrFromStream(stream);
  pending_command_ = ReadIntFromStream(stream);
  pending_index_ = ReadIntFromStream(stream);
  pending_window_ = ReadStrFromStream(stream);
}

}  // namespace vorn
