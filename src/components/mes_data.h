#pragma once

// The content of a message window: references to the text commands whose glyph streams it shows
// (or a page of history entries), laid out again into the window's pages on demand, through a
// small cache of script pages and their loaded documents.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "components/hist_data.h"
#include "text/zk_word.h"

namespace vorn {

class TPage;
class TStream;

// Whether the page name is a file of the project (saved backlogs name pages that may be gone).
bool IsProjectPage(const std::string& name);
// The "name=value" lines of a stored variable text, as a document's variable values.
std::vector<std::string> VariableValueLines(const std::string& var_text);

// Saved games hold the view page of a window's content from this version on.
inline constexpr std::int32_t kMesDataViewPageVersion = 113;

// Most recently used script pages (at most 4), each with its most recently used loaded text
// command documents (at most 16).
class TMesDataCacheList {
 public:
  static constexpr std::size_t kMaxPages = 4;
  static constexpr std::size_t kMaxDocuments = 16;

  TMesDataCacheList();
  ~TMesDataCacheList();
  TMesDataCacheList(const TMesDataCacheList&) = delete;
  TMesDataCacheList& operator=(const TMesDataCacheList&) = delete;

  // The document of the TextIns command at (page name, command index), or null: a page that
  // cannot be read, an index outside it or another command there yields none.
  const TZkWord* Lookup(const std::string& page_name, std::int32_t command_index);
  void Clear();
  std::size_t PageCount() const { return pages_.size(); }
  // Whether the document is held, without changing which is the most recently used.
  bool Holds(const std::string& page_name, std::int32_t command_index) const;

 private:
  struct TMesDataCacheWord {
    std::int32_t command_index = 0;
    std::unique_ptr<TZkWord> document;
  };
  struct TMesDataCache {
    std::unique_ptr<TPage> page;
    std::list<TMesDataCacheWord> words;
  };
  std::list<TMesDataCache> pages_;
};

class TVornNewMesData {
 public:
  struct TRef {
    std::string page_name;
    std::int32_t command_index = 0;
    std::int32_t page_index = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
  };

  void AddRef(const std::string& page_name, std::int32_t command_index, std::int32_t width, std::int32_t height,
              std::int32_t page_index);
  void ClearRefs();
  const std::vector<TRef>& Refs() const { return refs_; }
  TVornHistData& ViewPage() { return view_page_; }
  const TVornHistData& ViewPage() const { return view_page_; }
  TMesDataCacheList& Cache() { return cache_; }
  bool IsEmpty() const { return view_page_.Empty() && refs_.empty(); }

  // Lays the content out into `pages` (cleared first) with the window's document.
  void BuildPages(TZkWord& document, TWdPageList& pages, bool pack, std::int32_t offset);

  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream, std::int32_t version);

 private:
  void BuildFromViewPage(TZkWord& document, TWdPageList& pages, std::int32_t offset);
  void BuildFromRefs(TZkWord& document, TWdPageList& pages, bool pack);

  std::vector<TRef> refs_;
  TVornHistData view_page_;
  TMesDataCacheList cache_;
};

}  // namespace vorn
