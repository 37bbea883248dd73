#include "foundation/shared_text.h"

#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace vorn {

struct TSharedText::Rep {
  std::string text;
  std::size_t hash = 0;
};

namespace {

struct InternKey {
  std::string_view text;
  std::size_t hash;
};

struct InternKeyHash {
  std::size_t operator()(const InternKey& key) const { return key.hash; }
};

struct InternKeyEqual {
  bool operator()(const InternKey& a, const InternKey& b) const { return a.text == b.text; }
};

// The interned texts, each under a view of its own bytes, with the text's address and a weak
// reference to it. An entry goes when its text's last copy does; until then a text made of the
// same bytes takes it.
struct InternTable {
  std::mutex lock;
  std::unordered_map<InternKey, std::pair<const void*, std::weak_ptr<const void>>, InternKeyHash, InternKeyEqual>
      texts;
};

// Never destroyed: texts that other static objects hold may go after it would have.
InternTable& Interned() {
  static auto* table = new InternTable;
  return *table;
}

const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace

TSharedText::TSharedText(std::string text) {
  if (text.empty()) return;
  const std::size_t hash = std::hash<std::string_view>{}(text);
  if (text.size() < kInternedFrom) {
    rep_ = std::make_shared<const Rep>(Rep{std::move(text), hash});
    return;
  }
  InternTable& table = Interned();
  {
    std::lock_guard<std::mutex> hold(table.lock);
    const auto found = table.texts.find(InternKey{text, hash});
    if (found != table.texts.end()) {
      if (std::shared_ptr<const void> alive = found->second.second.lock()) {
        rep_ = std::static_pointer_cast<const Rep>(std::move(alive));
        return;
      }
    }
  }
  // Made outside the lock: when making it fails, or another thread interned the same bytes
  // meanwhile, it goes again through the deleter, which takes the lock.
  std::shared_ptr<const Rep> made(new Rep{std::move(text), hash}, [](const Rep* gone) {
    InternTable& interned = Interned();
    {
      std::lock_guard<std::mutex> hold(interned.lock);
      const auto entry = interned.texts.find(InternKey{gone->text, gone->hash});
      if (entry != interned.texts.end() && entry->second.first == gone) interned.texts.erase(entry);
    }
    delete gone;
  });
  std::lock_guard<std::mutex> hold(table.lock);
  const auto found = table.texts.find(InternKey{made->text, hash});
  if (found != table.texts.end()) {
    if (std::shared_ptr<const void> alive = found->second.second.lock()) {
      rep_ = std::static_pointer_cast<const Rep>(std::move(alive));
      return;
    }
    // Its last copy is going on another thread: this text takes the entry over.
    table.texts.erase(found);
  }
  table.texts.emplace(InternKey{made->text, hash}, std::make_pair(static_cast<const void*>(made.get()),
                                                                  std::weak_ptr<const void>(made)));
  rep_ = std::move(made);
}

const std::string& TSharedText::str() const { return rep_ != nullptr ? rep_->text : EmptyText(); }

std::size_t TSharedText::Hash() const { return rep_ != nullptr ? rep_->hash : 0; }

bool operator==(const TSharedText& a, const TSharedText& b) {
  if (a.rep_ == b.rep_) return true;
  if (a.rep_ == nullptr || b.rep_ == nullptr || a.rep_->hash != b.rep_->hash) return false;
  const std::string& left = a.rep_->text;
  // Two long texts of the same bytes share one.
  return left.size() < TSharedText::kInternedFrom && left == b.rep_->text;
}

std::size_t TSharedText::InternedCount() {
  InternTable& table = Interned();
  std::lock_guard<std::mutex> hold(table.lock);
  return table.texts.size();
}

}  // namespace vorn
