/*
 * Lays a message window's content out into pages and keeps what it is built from. The content is
 * either a view page of history entries or a list of references to text commands, and BuildPages
 * uses the view page whenever it has entries. Both paths fetch each command's glyph document
 * through TMesDataCacheList::Lookup, append copies to the window's document, expand variables over
 * the new glyphs only, and stack the laid rows onto one page. The content is saved column by
 * column, and loading it empties the cache.
 */
#include "components/mes_data.h"

#include <algorithm>
#include <exception>

#include "engine/commands/message_commands.h"
#include "engine/script_files.h"
#include "engine/script_page.h"
#include "engine/script_text.h"
#include "foundation/errors.h"
#include "foundation/log_line.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "text/text_values.h"
#include "text/wd_row.h"

namespace vorn {
namespace {

// The smallest bytes one reference takes when stored column by column: an empty name and four
// integers.
constexpr std::int64_t kMinRefBytes = 4 + 4 * 4;

// The glyph index of a unit position of `document`; -1 (or beyond) means its last glyph.
int GlyphOfUnit(const TZkWord& document, std::int32_t unit, bool is_end) {
  // A negative unit picks an end of the document: glyph 0 for a start, the last glyph for an end.
  if (unit < 0) return is_end ? document.GlyphCount() - 1 : 0;
  const int index = document.GlyphAtUnit(unit);
  // For a unit no glyph holds, an end becomes the last glyph and a start becomes GlyphCount, one
  // past the end. The caller then sees first > last and shows nothing.
  return index < 0 ? (is_end ? document.GlyphCount() - 1 : document.GlyphCount()) : index;
}

// Moves the rows of `from` onto `to`, `shift` lower; returns the bottom of the last row moved.
std::int64_t MoveRows(TWdPage& from, TWdPage& to, std::int64_t shift) {
  // With no rows to move, the result is `shift` itself, so the caller's running y does not move.
  std::int64_t bottom = shift;
  while (from.GetChildCount() > 0) {
    auto* row = static_cast<TWdRow*>(from.GetChild(0));
    // Taking the row out shrinks the child count, which is what ends the loop; `owned` keeps the
    // row until `to` takes it.
    std::unique_ptr<TWdRow> owned = from.TakeRow(row);
    // Saturating stops a y near the int32 limit from wrapping; a row at y 10 shifted by 300 lands
    // at 310.
    row->y = SaturateToInt32(row->y + shift);
    bottom = static_cast<std::int64_t>(row->y) + row->GetHeight();
    to.AddRow(std::move(owned));
  }
  to.height = SaturateToInt32(std::max<std::int64_t>(to.height, bottom));
  return bottom;
}

}  // namespace

bool IsProjectPage(const std::string& name) {
  try {
    // Any exception counts as no such page, so a missing or unreadable script file is skipped
    // instead of thrown.
    return !name.empty() && GetScriptFiles().FileExists(name);
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::string> VariableValueLines(const std::string& var_text) {
  std::vector<std::string> lines = script_text::SplitLines(var_text);
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  return lines;
}

// ---- the cache ----

TMesDataCacheList::TMesDataCacheList() = default;
TMesDataCacheList::~TMesDataCacheList() = default;

void TMesDataCacheList::Clear() { pages_.clear(); }

bool TMesDataCacheList::Holds(const std::string& page_name, std::int32_t command_index) const {
  for (const TMesDataCache& cache : pages_) {
    // The first page that matches decides. Lookup never adds a second entry for a name
    // SamePageName already matches.
    if (!SamePageName(cache.page->GetName(), page_name)) continue;
    return std::any_of(cache.words.begin(), cache.words.end(),
                       [&](const TMesDataCacheWord& w) { return w.command_index == command_index; });
  }
  return false;
}

const TZkWord* TMesDataCacheList::Lookup(const std::string& page_name, std::int32_t command_index) {
  auto page_it = std::find_if(pages_.begin(), pages_.end(),
                              [&](const TMesDataCache& c) { return SamePageName(c.page->GetName(), page_name); });
  if (page_it != pages_.end()) {
    // A hit moves the page to the front, which is the most recently used end; eviction always
    // takes the back.
    pages_.splice(pages_.begin(), pages_, page_it);
  } else {
    auto page = std::make_unique<TPage>();
    try {
      // A page that fails to load is logged and not cached, so the next Lookup tries to read it
      // again.
      page->LoadPage(page_name);
    } catch (const std::exception& e) {
      LogLine("message text: " + LogText(page_name) + ": " + ErrorText(e));
      return nullptr;
    }
    // A fifth page evicts the least recently used one, together with every document loaded from
    // it.
    pages_.push_front(TMesDataCache{std::move(page), {}});
    while (pages_.size() > kMaxPages) pages_.pop_back();
  }
  TMesDataCache& cache = pages_.front();
  auto word_it = std::find_if(cache.words.begin(), cache.words.end(),
                              [&](const TMesDataCacheWord& w) { return w.command_index == command_index; });
  if (word_it != cache.words.end()) {
    cache.words.splice(cache.words.begin(), cache.words, word_it);
    return cache.words.front().document.get();
  }
  // A null stream means no TextIns document at that index, and nothing is cached for it.
  std::unique_ptr<TMemoryStream> stream = TextInsDocument(*cache.page, command_index);
  if (stream == nullptr) return nullptr;
  auto document = std::make_unique<TZkWord>();
  try {
    // Only documents whose glyphs load fully are cached; a failure is logged and yields null.
    document->LoadGlyphs(*stream);
  } catch (const std::exception& e) {
    LogLine("message text: " + LogText(page_name) + ": " + ErrorText(e));
    return nullptr;
  }
  cache.words.push_front(TMesDataCacheWord{command_index, std::move(document)});
  while (cache.words.size() > kMaxDocuments) cache.words.pop_back();
  // The cache keeps ownership of the result. Clear, or a later Lookup that evicts this document or
  // its page, destroys it.
  return cache.words.front().document.get();
}

// ---- the content ----

void TVornNewMesData::AddRef(const std::string& page_name, std::int32_t command_index, std::int32_t width,
                             std::int32_t height, std::int32_t page_index) {
  refs_.push_back(TRef{page_name, command_index, page_index, width, height});
}

void TVornNewMesData::ClearRefs() { refs_.clear(); }

void TVornNewMesData::BuildPages(TZkWord& document, TWdPageList& pages, bool pack, std::int32_t offset) {
  pages.clear();
  // While the view page has entries, the references are ignored.
  if (!view_page_.Empty()) {
    BuildFromViewPage(document, pages, offset);
  } else {
    BuildFromRefs(document, pages, pack);
  }
}

void TVornNewMesData::BuildFromViewPage(TZkWord& document, TWdPageList& pages, std::int32_t offset) {
  document.Clear();
  // A lone entry with no total height is laid out by the document itself and may span several
  // pages. Otherwise every entry is stacked on one page.
  if (view_page_.Count() == 1 && view_page_.TotalHeight() == 0) {
    const THistEntry& e = view_page_.Entry(0);
    const std::string name = view_page_.ResolvedName(0);
    if (!IsProjectPage(name)) return;
    const TZkWord* source = cache_.Lookup(name, e.command_index);
    if (source == nullptr) return;
    const int first = GlyphOfUnit(*source, e.start, false);
    const int last = GlyphOfUnit(*source, e.end, true);
    if (first > last) return;
    document.AppendCopies(*source, first, last);
    // The entry's own variable values replace the document's values before expansion.
    document.VariableValues = VariableValueLines(e.var_text.str());
    document.ExpandVars(0, -1);
    document.Layout(pages, 0, -1);
    return;
  }
  auto view = std::make_unique<TWdPage>(&document);
  TWdPage& target = *view;
  pages.push_back(std::move(view));
  std::int64_t y = offset;
  for (int i = 0; i < view_page_.Count(); ++i) {
    const THistEntry& e = view_page_.Entry(i);
    const std::string name = view_page_.ResolvedName(i);
    // A page that is no longer a project file ends the stacking, while an entry that only fails to
    // load is skipped.
    if (!IsProjectPage(name)) break;
    const TZkWord* source = cache_.Lookup(name, e.command_index);
    if (source == nullptr) continue;
    const int first = GlyphOfUnit(*source, e.start, false);
    const int last = GlyphOfUnit(*source, e.end, true);
    if (first > last) continue;
    const int base = document.GlyphCount();
    document.AppendCopies(*source, first, last);
    document.VariableValues = VariableValueLines(e.var_text.str());
    // Working from `base` expands and lays out only the glyphs just appended, so earlier entries
    // keep their rows.
    document.ExpandVars(base, -1);
    TWdPageList laid;
    document.Layout(laid, base, -1);
    if (laid.empty()) continue;
    // Only the rows of the first laid page are moved to y; later pages of this entry are discarded
    // with `laid`.
    const std::int64_t bottom = MoveRows(*laid.front(), target, y);
    // For example, a last row ending at 40 with LineSpace 4 starts the next entry at y 44.
    y = bottom + document.LineSpace;
  }
}

void TVornNewMesData::BuildFromRefs(TZkWord& document, TWdPageList& pages, bool pack) {
  // The visible size is saved before each reference overrides it, and `restore` puts it back on
  // every return.
  const std::int32_t width = document.VisibleWidth;
  const std::int32_t height = document.VisibleHeight;
  document.Clear();
  struct Restore {
    TZkWord& d;
    std::int32_t w, h;
    ~Restore() {
      d.VisibleWidth = w;
      d.VisibleHeight = h;
    }
  } restore{document, width, height};

  // One reference with a negative page index shows its whole command, over as many pages as it
  // needs.
  if (refs_.size() == 1 && refs_.front().page_index < 0) {
    const TRef& r = refs_.front();
    if (!IsProjectPage(r.page_name)) return;
    const TZkWord* source = cache_.Lookup(r.page_name, r.command_index);
    if (source == nullptr) return;
    document.AppendCopies(*source, 0, -1);
    document.VisibleWidth = r.width;
    document.VisibleHeight = r.height;
    document.ExpandVars(0, -1);
    document.Layout(pages, 0, -1);
    return;
  }
  auto view = std::make_unique<TWdPage>(&document);
  TWdPage& target = *view;
  pages.push_back(std::move(view));
  std::int64_t y = 0;
  for (const TRef& r : refs_) {
    if (!IsProjectPage(r.page_name)) break;
    const TZkWord* source = cache_.Lookup(r.page_name, r.command_index);
    if (source == nullptr) continue;
    const int base = document.GlyphCount();
    document.AppendCopies(*source, 0, -1);
    document.VisibleWidth = r.width;
    document.VisibleHeight = r.height;
    document.ExpandVars(base, -1);
    TWdPageList laid;
    document.Layout(laid, base, -1);
    // An index outside this layout's pages skips the reference, though its glyphs stay appended to
    // the document.
    if (r.page_index < 0 || r.page_index >= static_cast<std::int32_t>(laid.size())) continue;
    const std::int64_t bottom = MoveRows(*laid[static_cast<std::size_t>(r.page_index)], target, y);
    // Packed entries follow one another with LineSpace between them. Otherwise each takes a slot
    // of its own height: heights 100 and 80 start at y 0, 100 and 180.
    y = pack ? bottom + document.LineSpace : y + r.height;
  }
}

void TVornNewMesData::SaveToStream(TStream& stream) const {
  WriteIntToStream(stream, static_cast<std::int32_t>(refs_.size()));
  for (const TRef& r : refs_) WriteStrToStream(stream, r.page_name);
  for (const TRef& r : refs_) WriteIntToStream(stream, r.command_index);
  for (const TRef& r : refs_) WriteIntToStream(stream, r.page_index);
  for (const TRef& r : refs_) {
    WriteIntToStream(stream, r.width);
    WriteIntToStream(stream, r.height);
  }
  view_page_.SaveToStream(stream);
}

void TVornNewMesData::LoadFromStream(TStream& stream, std::int32_t version) {
  const std::int32_t count = ReadIntFromStream(stream);
  // Each reference takes at least 20 bytes, so 100 bytes remaining allow at most 5. This bounds
  // the allocation below.
  if (count < 0 || count > stream.Remaining() / kMinRefBytes) {
    throw EReadError("message data: reference count beyond the data");
  }
  std::vector<TRef> refs(static_cast<std::size_t>(count));
  for (TRef& r : refs) r.page_name = ReadStrFromStream(stream);
  for (TRef& r : refs) r.command_index = ReadIntFromStream(stream);
  for (TRef& r : refs) r.page_index = ReadIntFromStream(stream);
  for (TRef& r : refs) {
    r.width = ReadIntFromStream(stream);
    r.height = ReadIntFromStream(stream);
  }
  TVornHistData view;
  // Saves older than kMesDataViewPageVersion carry no view page, so the view stays empty.
  if (version >= kMesDataViewPageVersion) view.LoadFromStream(stream, version);
  // Nothing is assigned until every read succeeds, so a throw leaves the previous content as it
  // was.
  refs_ = std::move(refs);
  view_page_ = std::move(view);
  // Cached documents may belong to the replaced content, so the cache starts empty.
  cache_.Clear();
}

}  // namespace vorn
