/*
 * Base behaviour of document glyphs and of the composites that lay them out. A glyph's screen and
 * surface positions add its own x and y to those of its parent chain, so moving a row moves every
 * child with it. A composite keeps its children in order without owning them. Each child records
 * its own index, so finding its place or its neighbours usually needs no search; every removal
 * renumbers the children after it. Separately, the composite owns objects in owned_. Destruction
 * unlinks both sides, and Render, Draw, opacity, hiding and surface calls pass to each child in
 * order.
 */
#include "text/wd_glyph.h"

#include <algorithm>

#include "text/text_values.h"
#include "text/wd_row.h"
#include "text/zk_word.h"

namespace vorn {

// parent_ is set only by TWdComposite::AddChild, so the cast holds. The page forgets the glyph
// first, then the composite drops it from its children.
TWdGlyph::~TWdGlyph() {
  if (parent_ != nullptr) {
    if (TWdPage* page = parent_->GetPage()) page->ForgetGlyph(this);
    static_cast<TWdComposite*>(parent_)->ForgetChild(this);
  }
}

// The empty string is a function static, so the returned reference stays valid. All glyphs without
// ruby share this one string, so SameRuby matches two of them at once by address.
const std::string& TWdGlyph::GetRuby() const {
  static const std::string kNone;
  return kNone;
}

const std::string& TWdGlyph::GetLink() const {
  static const std::string kNone;
  return kNone;
}

const TLinkText& TWdGlyph::SharedLink() const {
  static const TLinkText kNone;
  return kNone;
}

// When both references are the same object, the strings are not compared. Otherwise their contents
// are.
bool SameLink(const TWdGlyph& a, const std::string& link) {
  const std::string& own = a.GetLink();
  return &own == &link || own == link;
}

bool SameRuby(const TWdGlyph& a, const TWdGlyph& b) {
  const std::string& first = a.GetRuby();
  const std::string& second = b.GetRuby();
  return &first == &second || first == second;
}

TWdPage* TWdGlyph::GetPage() { return parent_ != nullptr ? parent_->GetPage() : nullptr; }

// Saturating at int32 keeps a deep chain of large offsets from wrapping around.
std::int32_t TWdGlyph::GetScreenX() const {
  return SaturateToInt32(static_cast<std::int64_t>(parent_ != nullptr ? parent_->GetScreenX() : 0) + x);
}

std::int32_t TWdGlyph::GetScreenY() const {
  return SaturateToInt32(static_cast<std::int64_t>(parent_ != nullptr ? parent_->GetScreenY() : 0) + y);
}

std::int32_t TWdGlyph::GetSurfaceX() const {
  return SaturateToInt32(static_cast<std::int64_t>(parent_ != nullptr ? parent_->GetSurfaceX() : 0) + x);
}

std::int32_t TWdGlyph::GetSurfaceY() const {
  return SaturateToInt32(static_cast<std::int64_t>(parent_ != nullptr ? parent_->GetSurfaceY() : 0) + y);
}

// Codes above 255 split into a lead byte then a trail byte, so 0x889F gives 0x88 then 0x9F. Codes
// up to 255 give one byte.
std::string TWdGlyph::GetText() const {
  std::uint16_t code = GetCode();
  if (code > 255) return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  return std::string(1, static_cast<char>(code));
}

void TWdGlyph::SetBounds(std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h) {
  x = left;
  y = top;
  width = w;
  height = h;
}

// The rectangle is built from the screen position and GetWidth/GetHeight. An empty rectangle, or a
// glyph with no document, adds nothing.
void TWdGlyph::Invalidate() {
  std::int32_t left = GetScreenX();
  std::int32_t top = GetScreenY();
  TRect rect{left, top, SaturateToInt32(static_cast<std::int64_t>(left) + GetWidth()),
             SaturateToInt32(static_cast<std::int64_t>(top) + GetHeight())};
  if (!RectIsEmpty(rect) && document_ != nullptr) document_->DirtyRects.push_back(rect);
}

// Only a glyph of exactly one unit answers itself. Zero-unit glyphs answer null, so composite
// searches pass over them.
TWdGlyph* TWdGlyph::FirstUnitGlyph() { return GetUnits() == 1 ? this : nullptr; }
TWdGlyph* TWdGlyph::LastUnitGlyph() { return GetUnits() == 1 ? this : nullptr; }

// Only geometry is copied here. Parent, document and child index are left as they are.
void TWdGlyph::Assign(const TWdGlyph& source) {
  x = source.x;
  y = source.y;
  width = source.width;
  height = source.height;
}

// A child's parent pointer is cleared only while it still points here, since the child may already
// sit in another composite. Owned objects are unlinked before clear() destroys them, so their
// destructor does not call back into this half-destroyed composite.
TWdComposite::~TWdComposite() {
  for (TWdGlyph* child : children_) {
    if (child->parent_ == this) child->parent_ = nullptr;
  }
  children_.clear();
  for (auto& object : owned_) object->parent_ = nullptr;
  owned_.clear();
}

TWdGlyph* TWdComposite::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

std::string TWdComposite::GetText() const {
  std::string text;
  for (const TWdGlyph* child : children_) text += child->GetText();
  return text;
}

// Collection stops at the first child whose opacity is 0 or less. For example, with opacities 255,
// 0, 255 only the first child's text is returned.
std::string TWdComposite::GetShownText() const {
  std::string text;
  for (const TWdGlyph* child : children_) {
    if (child->GetOpacity() <= 0) break;
    text += child->GetShownText();
  }
  return text;
}

// The kept index is trusted only while children_ still holds this child there. A stale index, for
// example after ClearChildren, falls back to a linear search; null answers -1.
int TWdComposite::IndexOfChild(const TWdGlyph* child) const {
  if (child == nullptr) return -1;
  const int kept = child->index_in_parent_;
  if (kept >= 0 && kept < GetChildCount() && children_[static_cast<std::size_t>(kept)] == child) return kept;
  auto found = std::find(children_.begin(), children_.end(), child);
  return found == children_.end() ? -1 : static_cast<int>(found - children_.begin());
}

// A child held by another composite is taken out of it first. The new entry is always appended, so
// its index is the last one.
void TWdComposite::AddChild(TWdGlyph* child) {
  if (child->parent_ != nullptr && child->parent_ != this) static_cast<TWdComposite*>(child->parent_)->ForgetChild(child);
  children_.push_back(child);
  child->parent_ = this;
  child->index_in_parent_ = GetChildCount() - 1;
}

// Out-of-range indexes are ignored. The child is only unlinked, not freed, and later children are
// renumbered.
void TWdComposite::DeleteChild(int index) {
  if (index < 0 || index >= GetChildCount()) return;
  TWdGlyph* child = children_[static_cast<std::size_t>(index)];
  children_.erase(children_.begin() + index);
  Renumber(static_cast<std::size_t>(index));
  if (child->parent_ == this) child->parent_ = nullptr;
}

void TWdComposite::Renumber(std::size_t first) {
  for (std::size_t i = first; i < children_.size(); ++i) children_[i]->index_in_parent_ = static_cast<int>(i);
}

void TWdComposite::ClearChildren() {
  for (TWdGlyph* child : children_) {
    if (child->parent_ == this) child->parent_ = nullptr;
  }
  children_.clear();
}

bool TWdComposite::HasVisibleChild() const {
  return std::any_of(children_.begin(), children_.end(), [](const TWdGlyph* c) { return c->IsVisibleGlyph(); });
}

void TWdComposite::Render(bool reset) {
  for (TWdGlyph* child : children_) child->Render(reset);
}

void TWdComposite::Draw() {
  for (TWdGlyph* child : children_) child->Draw();
}

void TWdComposite::SetOpacityAll(std::int32_t value) {
  for (TWdGlyph* child : children_) child->SetOpacityAll(value);
}

void TWdComposite::Hide() {
  for (TWdGlyph* child : children_) child->Hide();
}

void TWdComposite::ReleaseSurfaces() {
  for (TWdGlyph* child : children_) child->ReleaseSurfaces();
}

void TWdComposite::RestoreSurfaces() {
  for (TWdGlyph* child : children_) child->RestoreSurfaces();
}

// The search goes depth-first in child order and returns the first single-unit leaf. LastUnitGlyph
// does the same from the back.
TWdGlyph* TWdComposite::FirstUnitGlyph() {
  for (TWdGlyph* child : children_) {
    if (TWdGlyph* found = child->FirstUnitGlyph()) return found;
  }
  return nullptr;
}

TWdGlyph* TWdComposite::LastUnitGlyph() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if (TWdGlyph* found = (*it)->LastUnitGlyph()) return found;
  }
  return nullptr;
}

// The returned pointer stays valid until FreeOwned runs or the composite is destroyed.
TWdGlyph* TWdComposite::Own(std::unique_ptr<TWdGlyph> object) {
  owned_.push_back(std::move(object));
  return owned_.back().get();
}

// A pointer the composite does not own is ignored.
void TWdComposite::FreeOwned(TWdGlyph* object) {
  auto found = std::find_if(owned_.begin(), owned_.end(), [object](const auto& o) { return o.get() == object; });
  if (found != owned_.end()) owned_.erase(found);
}

std::unique_ptr<TWdGlyph> TWdComposite::ReleaseOwned(TWdGlyph* object) {
  auto found = std::find_if(owned_.begin(), owned_.end(), [object](const auto& o) { return o.get() == object; });
  if (found == owned_.end()) return nullptr;
  std::unique_ptr<TWdGlyph> released = std::move(*found);
  owned_.erase(found);
  return released;
}

// Even when the child is not among the children, its parent pointer is cleared if it points here.
void TWdComposite::ForgetChild(TWdGlyph* child) {
  const int index = IndexOfChild(child);
  if (index >= 0) {
    children_.erase(children_.begin() + index);
    Renumber(static_cast<std::size_t>(index));
  }
  if (child->parent_ == this) child->parent_ = nullptr;
}

}  // namespace vorn
