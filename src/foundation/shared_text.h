#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vorn {

// A text that does not change, shared by its copies, with its hash worked out once. A text of
// kInternedFrom bytes or more is interned: while any copy of it lives, every shared text made of
// the same bytes takes that copy. So copying, hashing or comparing one costs nothing of its length
// (two long texts are equal exactly when they share), and making one costs its length once. A
// style's font name or reading, perhaps megabytes long, is compared and hashed for each run of
// text it styles.
class TSharedText {
 public:
  static constexpr std::size_t kInternedFrom = 64;

  TSharedText() = default;
  // Made from any text where one is given, as a std::string field was.
  TSharedText(std::string text);
  TSharedText(std::string_view text) : TSharedText(std::string(text)) {}
  TSharedText(const char* text) : TSharedText(std::string(text)) {}

  // The same string object for every copy.
  const std::string& str() const;
  bool empty() const { return rep_ == nullptr; }
  std::size_t size() const { return str().size(); }
  std::size_t Hash() const;

  friend bool operator==(const TSharedText& a, const TSharedText& b);

  // How many long texts are interned now.
  static std::size_t InternedCount();

 private:
  struct Rep;
  std::shared_ptr<const Rep> rep_;
};

}  // namespace vorn
