/*
 * Stores the message windows' committed pages in one of two ways. In list mode it keeps flat
 * references made of page name, command index, width and height. In formatted mode it keeps
 * history pages of entries, each with a unit range and a height, laid out at the backlog's own
 * format. A window calls BeginEntry to set a pending entry and CommitEntry to store it. Every
 * addition first reserves room under the saved-game bound through MakeRoom, which drops the oldest
 * items; stored_bytes_ is kept equal to the stored size, and Recount follows each change.
 * ShowInWindow copies a range into a message window's view page, while SaveToStream and
 * LoadFromStream share one field order, and the loader also accepts an older layout.
 */
#include "components/vorn_new_history.h"

#include <algorithm>
#include <exception>

#include "components/vorn_mes.h"
#include "engine/param_collection.h"
#include "engine/saved_entry_bound.h"
#include "engine/script_files.h"
#include "engine/script_text.h"
#include "foundation/errors.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/script_faults.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "text/text_values.h"
#include "text/wd_row.h"

namespace vorn {
namespace {

// The smallest list entry and history page as stored.
constexpr std::int64_t kMinListEntryBytes = 4 + 4 * 4;
// A stored page is at least its entry count and its height; CheckCount uses this to bound the page
// count.
constexpr std::int64_t kMinPageBytes = 4 + 4;

// A history page without its entries: their count and its height.
constexpr std::int64_t kEmptyPageBytes = 4 + 4;

// Must match SaveToStream's layout for a list entry: a length-prefixed name followed by four
// integers. An unnamed entry takes 20 bytes; one named "a1" takes 22.
std::int64_t ListEntrySavedBytes(const THistoryOldData& entry) {
  return kMinListEntryBytes + static_cast<std::int64_t>(entry.page_name.size());
}

// Size of a length-prefixed text: a 4-byte length plus its characters, so an empty text takes 4
// bytes.
std::int64_t TextBytes(std::size_t size) { return 4 + static_cast<std::int64_t>(size); }

// Each item takes at least `least` bytes, so a count above Remaining/least cannot be backed by the
// data. For example, 100 bytes left with 20 per item allows at most 5. The throw comes before any
// vector is sized.
void CheckCount(std::int32_t count, TStream& stream, std::int64_t least, const char* what) {
  if (count < 0 || count > stream.Remaining() / least) throw EReadError(std::string("backlog: ") + what + " beyond the data");
}

}  // namespace

// The format starts as the script variables' (all zero) until a window begins an entry.
TVornNewHistory::TVornNewHistory() {
  document_.FontSize = 0;
  // saved_ joins the game's saved-entry total, so the backlog is counted against the whole entry's
  // bound.
  saved_.JoinTo(&SavedEntryTotal(TSavedEntry::kGame));
  Recount();
}
TVornNewHistory::~TVornNewHistory() = default;

// Must match SaveToStream's fixed fields: the list count, the pending entry's command, page index,
// width and height, the limit, the six format values, the start and end, and the page count; the
// three pending texts are counted as length-prefixed strings.
std::int64_t TVornNewHistory::FixedSavedBytes() const {
  // The counts of list entries and pages, the pending entry's integers, the limit, the format and
  // the pending range.
  constexpr std::int64_t kIntegers = 4 + 4 * 4 + 4 + 6 * 4 + 2 * 4 + 4;
  return kIntegers + TextBytes(pending_page_.size()) + TextBytes(pending_window_.size()) +
         TextBytes(pending_var_text_.size());
}

// Returns true once `bytes` fits under the bound. Otherwise it drops the oldest items, first from
// the shown mode's collection and then from the other mode's, stopping as soon as the rest fits.
// For example, with pages of 30 and 50 bytes and 60 bytes to free, both pages go. It returns false
// when nothing left can be dropped.
bool TVornNewHistory::MakeRoom(std::int64_t bytes) {
  if (SavedEntryFits(saved_, bytes)) return true;
  // The shown mode's entries go first, then any the other mode left.
  for (const bool pages : {Formatted(), !Formatted()}) {
    std::int64_t freed = 0;
    std::size_t count = 0;
    if (pages) {
      while (count < pages_.size() && !SavedEntryFits(saved_, bytes - freed)) freed += pages_[count++].SavedBytes();
      DropPages(count);
    } else {
      while (count < list_.size() && !SavedEntryFits(saved_, bytes - freed)) {
        freed += ListEntrySavedBytes(list_[count++]);
      }
      DropListEntries(count);
    }
    // A log line is written only when this pass dropped something.
    if (count > 0) {
      LogScriptMistake("the backlog dropped its oldest pages: with them a saved game would pass the " +
                       std::to_string(kMaxSaveEntryBytes >> 20) + " MiB an entry of save.dat may hold");
    }
    if (SavedEntryFits(saved_, bytes)) return true;
  }
  return false;
}

void TVornNewHistory::DropPages(std::size_t count) {
  count = std::min(count, pages_.size());
  if (count == 0) return;
  // Each page's size is subtracted before the erase, which keeps stored_bytes_ equal to the sum
  // over what remains.
  for (std::size_t i = 0; i < count; ++i) stored_bytes_ -= pages_[i].SavedBytes();
  pages_.erase(pages_.begin(), pages_.begin() + static_cast<std::ptrdiff_t>(count));
  Recount();
}

void TVornNewHistory::DropListEntries(std::size_t count) {
  count = std::min(count, list_.size());
  if (count == 0) return;
  // The first entry kept may have relied on the name of one removed.
  if (count < list_.size() && list_[count].page_name.empty()) {
    list_[count].page_name = ListName(static_cast<int>(count) - 1);
    stored_bytes_ += static_cast<std::int64_t>(list_[count].page_name.size());
  }
  for (std::size_t i = 0; i < count; ++i) stored_bytes_ -= ListEntrySavedBytes(list_[i]);
  list_.erase(list_.begin(), list_.begin() + static_cast<std::ptrdiff_t>(count));
  // With no entries left, the next commit must store its name in full.
  if (list_.empty()) last_list_name_.clear();
  Recount();
}

std::int32_t TVornNewHistory::Count() const {
  return static_cast<std::int32_t>(Formatted() ? pages_.size() : list_.size());
}

// List mode counts entries; formatted mode sums the page heights, saturated to 32 bits.
std::int32_t TVornNewHistory::TotalSize() const {
  if (!Formatted()) return static_cast<std::int32_t>(list_.size());
  std::int64_t total = 0;
  for (const TVornHistData& page : pages_) total += page.TotalHeight();
  return SaturateToInt32(total);
}

std::string TVornNewHistory::ListName(int index) const {
  // Walks back from `index`, clamped to the last entry, and returns the first non-empty name; a
  // negative index or an empty list gives an empty string.
  for (int i = std::min(index, static_cast<int>(list_.size()) - 1); i >= 0; --i) {
    if (!list_[static_cast<std::size_t>(i)].page_name.empty()) return list_[static_cast<std::size_t>(i)].page_name;
  }
  return {};
}

// Replaces any pending entry without committing it.
void TVornNewHistory::BeginEntry(TVornMes& window, const std::string& page_name, const std::string& var_text,
                                 std::int32_t page_index, std::int32_t start, std::int32_t end,
                                 std::int32_t command_index) {
  pending_page_ = page_name;
  pending_command_ = command_index;
  pending_start_ = start;
  pending_end_ = end;
  pending_window_ = window.GetName();
  pending_var_text_ = TSharedText();
  Recount();
  // Only the variable text's size beyond an empty text is asked for, because Recount already
  // counted the empty one. When no room can be made, the entry stays pending with an empty
  // variable text.
  if (!MakeRoom(TextBytes(var_text.size()) - TextBytes(0))) {
    LogScriptMistake("a backlog page kept without its variables' text: with it a saved game would pass the " +
                     std::to_string(kMaxSaveEntryBytes >> 20) + " MiB an entry of save.dat may hold");
  } else {
    pending_var_text_ = var_text;
    Recount();
  }
  // Stored whatever the mode: formatted mode ignores them, and a format with a height but no
  // width still commits list entries, which need them.
  pending_width_ = window.GetWidth();
  pending_height_ = window.GetHeight();
  pending_page_index_ = page_index;
  // The format is taken from the script parameters only while no history pages exist. Its six
  // values are font size, border, shadow, visible width, visible height and line spacing, the same
  // order SaveToStream uses.
  if (pages_.empty()) {
    if (TParamCollection* params = CurrentParams()) {
      const auto& format = params->HistoryFormat();
      document_.FontSize = format[0];
      document_.BorderWidth = format[1];
      document_.ShadowOffset = format[2];
      document_.VisibleWidth = format[3];
      document_.VisibleHeight = format[4];
      document_.LineSpace = format[5];
    }
  }
}

void TVornNewHistory::CommitEntry(const std::string& window_name) {
  // Only the window that began the pending entry can commit it, and only while a page name is
  // pending; the pending name is cleared afterwards, so a second commit does nothing.
  if (pending_page_.empty() || window_name != pending_window_) return;
  if (Formatted()) {
    CommitFormatted();
  } else {
    CommitList();
  }
  pending_page_.clear();
  Recount();
}

void TVornNewHistory::CommitList() {
  THistoryOldData entry;
  // A name is stored only when it differs from the previous committed one; unnamed entries inherit
  // it through ListName.
  if (list_.empty() || !SamePageName(last_list_name_, pending_page_)) {
    entry.page_name = pending_page_;
    last_list_name_ = pending_page_;
  }
  entry.command_index = pending_command_;
  entry.page_index = pending_page_index_;
  entry.width = pending_width_;
  entry.height = pending_height_;
  // An entry holds a page name and integers: it is kept, whatever room was made.
  MakeRoom(ListEntrySavedBytes(entry));
  // If MakeRoom emptied the list, the new first entry has no earlier name to inherit, so it takes
  // its own.
  if (list_.empty() && entry.page_name.empty()) {
    entry.page_name = pending_page_;
    last_list_name_ = pending_page_;
  }
  stored_bytes_ += ListEntrySavedBytes(entry);
  list_.push_back(std::move(entry));
  Recount();
  // A positive max_count_ limits the list; for example, with a limit of 100 and 101 entries, the
  // oldest one is dropped.
  if (max_count_ > 0 && static_cast<std::size_t>(max_count_) < list_.size()) {
    DropListEntries(list_.size() - static_cast<std::size_t>(max_count_));
  }
}

// Copies the glyph range of the cached source document for the pending page and command, expands
// its variables from the saved variable text, lays it out at the backlog's format, and makes one
// entry per laid page. The variables are collapsed again afterwards. It returns without storing
// anything when the page is not a project page, the source is not cached or the range is empty.
void TVornNewHistory::CommitFormatted() {
  if (!IsProjectPage(pending_page_)) return;
  const TZkWord* source = cache_.Lookup(pending_page_, pending_command_);
  if (source == nullptr) return;
  // A negative start means the first glyph and a negative end the last. A start that maps to no
  // glyph ends the commit, while an end that maps to none falls back to the last glyph.
  int first = pending_start_ < 0 ? 0 : source->GlyphAtUnit(pending_start_);
  int last = pending_end_ < 0 ? source->GlyphCount() - 1 : source->GlyphAtUnit(pending_end_);
  if (first < 0) return;
  if (last < 0) last = source->GlyphCount() - 1;
  if (first > last) return;
  // Position of the first copied glyph in the source. Each entry's start and end are its positions
  // in the copy plus this value, so they refer to the source; a base of 40 with a page starting at
  // copy position 0 gives start 40.
  const std::int64_t base_unit = source->CharPosOf(source->GetGlyph(first));
  document_.Clear();
  document_.AppendCopies(*source, first, last);
  document_.VariableValues = VariableValueLines(pending_var_text_.str());
  document_.ExpandVars(0, -1);
  TWdPageList laid;
  document_.Layout(laid, 0, -1);
  std::vector<THistEntry> made;
  made.reserve(laid.size());
  std::int64_t bytes = 0;
  for (const auto& page : laid) {
    THistEntry& entry = made.emplace_back();
    entry.page_name = pending_page_;
    entry.command_index = pending_command_;
    const TWdGlyph* first_glyph = page->FirstUnitGlyph();
    const TWdGlyph* last_glyph = page->LastUnitGlyph();
    entry.start = SaturateToInt32(base_unit + (first_glyph != nullptr ? document_.CharPosOf(first_glyph) : 0));
    entry.end = SaturateToInt32(base_unit + (last_glyph != nullptr ? document_.CharPosOf(last_glyph) : 0));
    // An entry's height includes one line spacing.
    entry.height = SaturateToInt32(static_cast<std::int64_t>(page->GetHeight()) + document_.LineSpace);
    entry.var_text = pending_var_text_;
    // Each as if it began a history page: what it takes at most.
    bytes += HistEntrySavedBytes(entry) + kEmptyPageBytes;
  }
  laid.clear();
  document_.CollapseVars(0, -1);
  // When that room cannot be made, every entry loses its variable text, the estimate shrinks by
  // those texts' lengths, and room is asked for again; the entries are kept whatever that second
  // call returns.
  if (!MakeRoom(bytes)) {
    for (THistEntry& entry : made) {
      bytes -= static_cast<std::int64_t>(entry.var_text.size());
      entry.var_text = TSharedText();
    }
    LogScriptMistake("a backlog page kept without its variables' text: with it a saved game would pass the " +
                     std::to_string(kMaxSaveEntryBytes >> 20) + " MiB an entry of save.dat may hold");
    MakeRoom(bytes);
  }
  for (THistEntry& entry : made) {
    // An entry joins the last page while the page's total plus its height stays within the visible
    // height; otherwise it starts a new page. With a visible height of 600 and a page at 500, an
    // 80-high entry joins and a 120-high one starts a page. A name equal to the page's last
    // resolved name is cleared so that the entry inherits it.
    if (!pages_.empty() && static_cast<std::int64_t>(document_.VisibleHeight) >=
                               static_cast<std::int64_t>(entry.height) + pages_.back().TotalHeight()) {
      TVornHistData& target = pages_.back();
      if (SamePageName(target.ResolvedName(target.Count() - 1), entry.page_name)) entry.page_name.clear();
      // A joining entry adds only its own size; a new page also adds kEmptyPageBytes, matching the
      // estimate above.
      stored_bytes_ += HistEntrySavedBytes(entry);
      target.AddEntry(std::move(entry));
    } else {
      stored_bytes_ += HistEntrySavedBytes(entry) + kEmptyPageBytes;
      pages_.emplace_back().AddEntry(std::move(entry));
    }
  }
  Recount();
  if (max_count_ > 0 && static_cast<std::size_t>(max_count_) < pages_.size()) {
    DropPages(pages_.size() - static_cast<std::size_t>(max_count_));
  }
}

// Drops all stored items, the pending entry and the source cache; the format, the limit and the
// pending window name stay as they are.
void TVornNewHistory::Clear() {
  pages_.clear();
  list_.clear();
  last_list_name_.clear();
  pending_page_.clear();
  pending_var_text_ = TSharedText();
  cache_.Clear();
  stored_bytes_ = 0;
  Recount();
}

void TVornNewHistory::ShowInWindow(std::int32_t start, std::int32_t count, TScriptObject& object) {
  auto* window = dynamic_cast<TVornMes*>(&object);
  // Objects that are not message windows are ignored. The window is marked as showing history, its
  // references and view page are cleared and refilled, and it is then paged from the start at
  // index 0.
  if (window == nullptr) return;
  window->SetSourceKind(kMesSourceHistory);
  TVornNewMesData& data = window->MesData();
  data.ClearRefs();
  data.ViewPage().Clear();
  if (!Formatted()) {
    // In list mode, start and count are entry indices. A negative start is clamped to 0, and the
    // end is computed in 64 bits so it cannot overflow; start 5 with count 3 shows entries 5 to 7.
    const std::int64_t end = static_cast<std::int64_t>(start) + count;
    const std::int64_t first = std::max<std::int64_t>(start, 0);
    // The name is carried forward: only the first entry shown walks back for it.
    std::string name;
    if (first < static_cast<std::int64_t>(list_.size())) name = ListName(static_cast<int>(first));
    for (std::int64_t i = first; i < end && i < static_cast<std::int64_t>(list_.size()); ++i) {
      const THistoryOldData& e = list_[static_cast<std::size_t>(i)];
      if (!e.page_name.empty()) name = e.page_name;
      data.AddRef(name, e.command_index, e.width, e.height, e.page_index);
    }
    window->SetOffsetY(0);
  } else if (!pages_.empty()) {
    // In formatted mode, start and count are positions in the summed heights, and page_top[p] is
    // where page p begins. Heights of 300 and 200 give [0, 300, 500], so a start of 350 falls in
    // page 1.
    const std::int64_t from = start;
    const std::int64_t to = from + count;
    const int n = static_cast<int>(pages_.size());
    std::vector<std::int64_t> page_top(static_cast<std::size_t>(n) + 1, 0);
    for (int p = 0; p < n; ++p) page_top[p + 1] = page_top[p] + pages_[static_cast<std::size_t>(p)].TotalHeight();
    // The first page whose running total exceeds the start, and in it the first entry whose
    // running end does (the last ones when none does).
    int first_page = n - 1;
    for (int p = 0; p < n; ++p) {
      if (page_top[p + 1] > from) {
        first_page = p;
        break;
      }
    }
    const TVornHistData& fp = pages_[static_cast<std::size_t>(first_page)];
    int first_entry = fp.Count() - 1;
    std::int64_t first_top = page_top[first_page];
    // first_top ends as the top of the chosen entry. For example, with page 1 holding entries of
    // 120 and 80 and a start of 350, entry 0 ends at 420 > 350, so first_top is 300.
    for (std::int64_t e = 0, top = page_top[first_page]; e < fp.Count(); ++e) {
      const std::int64_t bottom = top + fp.Entry(static_cast<int>(e)).height;
      first_top = top;
      if (bottom > from) {
        first_entry = static_cast<int>(e);
        break;
      }
      top = bottom;
    }
    // The page at which the running total reaches the end, and in it the entry that does.
    int last_page = first_page;
    while (page_top[last_page + 1] < to && last_page + 1 < n) ++last_page;
    const TVornHistData& lp = pages_[static_cast<std::size_t>(last_page)];
    int last_entry = lp.Count() - 1;
    for (std::int64_t e = 0, bottom = page_top[last_page]; e < lp.Count(); ++e) {
      bottom += lp.Entry(static_cast<int>(e)).height;
      if (bottom >= to) {
        last_entry = static_cast<int>(e);
        break;
      }
    }
    for (int p = first_page; p <= last_page; ++p) {
      const TVornHistData& page = pages_[static_cast<std::size_t>(p)];
      // max guards against first_entry being -1 when the first page has no entries.
      const int e0 = std::max(0, p == first_page ? first_entry : 0);
      const int e1 = p == last_page ? last_entry : page.Count() - 1;
      for (int e = e0; e <= e1; ++e) {
        THistEntry copy = page.Entry(e);
        // Stored entries may leave their name empty, so each copy gets its resolved name.
        copy.page_name = page.ResolvedName(e);
        data.ViewPage().AddEntry(std::move(copy));
      }
    }
    // The offset is zero or negative and shifts the view up by the part of the first entry above
    // the start; 300 - 350 gives -50.
    window->SetOffset(SaturateToInt32(first_top - from));
  }
  window->NextPage(true);
  window->SetIndex(0);
}

// Writes the newer layout that LoadFromStream reads, with each list entry's fields stored
// together.
void TVornNewHistory::SaveToStream(TStream& stream) const {
  WriteIntToStream(stream, static_cast<std::int32_t>(list_.size()));
  for (const THistoryOldData& e : list_) {
    WriteStrToStream(stream, e.page_name);
    WriteIntToStream(stream, e.command_index);
    WriteIntToStream(stream, e.page_index);
    WriteIntToStream(stream, e.width);
    WriteIntToStream(stream, e.height);
  }
  WriteStrToStream(stream, pending_page_);
  WriteIntToStream(stream, pending_command_);
  WriteIntToStream(stream, pending_page_index_);
  WriteIntToStream(stream, pending_width_);
  WriteIntToStream(stream, pending_height_);
  WriteStrToStream(stream, pending_window_);
  WriteIntToStream(stream, max_count_);
  WriteIntToStream(stream, document_.FontSize);
  WriteIntToStream(stream, document_.BorderWidth);
  WriteIntToStream(stream, document_.ShadowOffset);
  WriteIntToStream(stream, document_.VisibleWidth);
  WriteIntToStream(stream, document_.VisibleHeight);
  WriteIntToStream(stream, document_.LineSpace);
  WriteIntToStream(stream, pending_start_);
  WriteIntToStream(stream, pending_end_);
  WriteIntToStream(stream, static_cast<std::int32_t>(pages_.size()));
  for (const TVornHistData& page : pages_) page.SaveToStream(stream);
  WriteStrToStream(stream, pending_var_text_.str());
}

void TVornNewHistory::LoadFromStream(TStream& stream, std::int32_t version) {
  const bool newer = version >= kBacklogFormatVersion;
  // The older layout has a leading text, which is skipped, stores the list field by field in
  // columns, and has no limit, format, range or pages; the pending variable text is read only from
  // kHistVarTextVersion on.
  if (!newer) ReadStrFromStream(stream);
  const std::int32_t count = ReadIntFromStream(stream);
  CheckCount(count, stream, kMinListEntryBytes, "entry count");
  std::vector<THistoryOldData> list(static_cast<std::size_t>(count));
  if (newer) {
    for (THistoryOldData& e : list) {
      e.page_name = ReadStrFromStream(stream);
      e.command_index = ReadIntFromStream(stream);
      e.page_index = ReadIntFromStream(stream);
      e.width = ReadIntFromStream(stream);
      e.height = ReadIntFromStream(stream);
    }
  } else {
    for (THistoryOldData& e : list) e.page_name = ReadStrFromStream(stream);
    for (THistoryOldData& e : list) e.command_index = ReadIntFromStream(stream);
    for (THistoryOldData& e : list) e.page_index = ReadIntFromStream(stream);
    for (THistoryOldData& e : list) {
      e.width = ReadIntFromStream(stream);
      e.height = ReadIntFromStream(stream);
    }
  }
  // Everything is read into locals first and assigned to members only after the last read, so a
  // read that throws leaves the backlog unchanged.
  std::string pending_page = ReadStrFromStream(stream);
  const std::int32_t pending_command = ReadIntFromStream(stream);
  const std::int32_t pending_page_index = ReadIntFromStream(stream);
  const std::int32_t pending_width = ReadIntFromStream(stream);
  const std::int32_t pending_height = ReadIntFromStream(stream);
  std::string pending_window = ReadStrFromStream(stream);
  std::int32_t max_count = 0;
  std::int32_t format[6] = {0, 0, 0, 0, 0, 0};
  std::int32_t pending_start = 0;
  std::int32_t pending_end = 0;
  std::vector<TVornHistData> pages;
  std::string pending_var_text;
  if (newer) {
    max_count = ReadIntFromStream(stream);
    for (std::int32_t& value : format) value = ReadIntFromStream(stream);
    pending_start = ReadIntFromStream(stream);
    pending_end = ReadIntFromStream(stream);
    const std::int32_t page_count = ReadIntFromStream(stream);
    CheckCount(page_count, stream, kMinPageBytes, "page count");
    pages.resize(static_cast<std::size_t>(page_count));
    for (TVornHistData& page : pages) page.LoadFromStream(stream, version);
  }
  if (version >= kHistVarTextVersion) pending_var_text = ReadStrFromStream(stream);

  list_ = std::move(list);
  // Rebuilt from the nearest named entry so that the next list commit compares against it.
  last_list_name_ = ListName(static_cast<int>(list_.size()) - 1);
  pending_page_ = std::move(pending_page);
  pending_command_ = pending_command;
  pending_page_index_ = pending_page_index;
  pending_width_ = pending_width;
  pending_height_ = pending_height;
  pending_window_ = std::move(pending_window);
  max_count_ = max_count;
  // Loaded font metrics are clamped to their ceilings, the same as a message window's on load.
  document_.FontSize = FontSizeWithinCeiling(format[0], "backlog");
  document_.BorderWidth = FontBorderWithinCeiling(format[1], "backlog");
  document_.ShadowOffset = FontShadowWithinCeiling(format[2], "backlog");
  document_.VisibleWidth = format[3];
  document_.VisibleHeight = format[4];
  document_.LineSpace = format[5];
  pending_start_ = pending_start;
  pending_end_ = pending_end;
  pages_ = std::move(pages);
  pending_var_text_ = std::move(pending_var_text);
  // Cached sources belong to the state before the load, so they are dropped.
  cache_.Clear();
  // What was read counts, even past the bound (a game saved before the backlog counted).
  stored_bytes_ = 0;
  for (const THistoryOldData& e : list_) stored_bytes_ += ListEntrySavedBytes(e);
  for (const TVornHistData& page : pages_) stored_bytes_ += page.SavedBytes();
  Recount();
}

}  // namespace vorn
