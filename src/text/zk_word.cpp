/*
 * Keeps a document's glyphs as an owned flat vector and keeps the counters behind HeldCharacters
 * in step with it. Each insert, append and delete passes the glyph through CountGlyph and then
 * NoteHeld, which publishes the new total and drops the address index that Holds rebuilds on
 * demand. Lookups by unit position walk the glyphs, summing GetUnits. Clear takes glyphs out of
 * their rows before freeing them, and AppendCopies copies glyphs only while GlyphRoom allows.
 */
#include "text/zk_word.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "foundation/system_texts.h"
#include "text/wd_char.h"
#include "text/wd_operators.h"

namespace vorn {

TZkWord::TZkWord() : FontName(texts::kDefaultTextFace) {}

TZkWord::~TZkWord() { Clear(); }

void TZkWord::Clear() {
  // Take every glyph out of the rows that still show it at once, rather than row by row.
  std::unordered_set<TWdComposite*> parents;
  for (auto& glyph : glyphs_) {
    if (auto* parent = static_cast<TWdComposite*>(glyph->Parent())) parents.insert(parent);
  }
  for (TWdComposite* parent : parents) {
    // Every page is told to forget its reveal glyphs before any row is emptied.
    if (TWdPage* page = parent->GetPage()) page->ForgetRevealGlyphs();
  }
  for (TWdComposite* parent : parents) parent->ClearChildren();
  // The glyphs are freed only after no row lists them any longer.
  glyphs_.clear();
  pictures_ = 0;
  markup_ = 0;
  expressions_ = 0;
  // Runs after the counters are reset, so the published total matches the empty list.
  NoteHeld();
  Decorations.Clear();
  VariableValues.clear();
  Ink.NotePlace();
}

TWdGlyph* TZkWord::GetGlyph(int index) const {
  if (index < 0 || index >= GlyphCount()) return nullptr;
  return glyphs_[static_cast<std::size_t>(index)].get();
}

int TZkWord::IndexOf(const TWdGlyph* glyph) const {
  for (int i = 0; i < GlyphCount(); ++i) {
    if (glyphs_[static_cast<std::size_t>(i)].get() == glyph) return i;
  }
  return -1;
}

bool TZkWord::Holds(const TWdGlyph* glyph) const {
  if (glyph == nullptr || glyphs_.empty()) return false;
  if (by_address_.empty()) {
    by_address_.reserve(glyphs_.size());
    for (const auto& held : glyphs_) by_address_.push_back(held.get());
    // binary_search below must use this same comparator, std::less<>, which orders any pointers
    // totally.
    std::sort(by_address_.begin(), by_address_.end(), std::less<>());
  }
  return std::binary_search(by_address_.begin(), by_address_.end(), glyph, std::less<>());
}

void TZkWord::CountGlyph(const TWdGlyph& glyph, std::int64_t sign) {
  if (glyph.GetKind() == kGlyphImage) pictures_ += sign;
  if (glyph.GetKind() == kGlyphVar) {
    // Removal subtracts the text's size at that moment, so this count stays right only while a
    // variable's expression text is unchanged between insertion and deletion.
    expressions_ += sign * static_cast<std::int64_t>(static_cast<const TWdOpeVar&>(glyph).ExpressionText().size());
  }
}

TWdGlyph* TZkWord::InsertGlyph(int index, std::unique_ptr<TWdGlyph> glyph) {
  // Counting dereferences the glyph, so a null glyph must not be passed.
  CountGlyph(*glyph, 1);
  // With 3 glyphs, index 7 inserts at 3 (the end) and index -2 inserts at 0.
  index = std::clamp(index, 0, GlyphCount());
  TWdGlyph* raw = glyph.get();
  glyphs_.insert(glyphs_.begin() + index, std::move(glyph));
  NoteHeld();
  return raw;
}

TWdGlyph* TZkWord::AddGlyph(std::unique_ptr<TWdGlyph> glyph) {
  CountGlyph(*glyph, 1);
  glyphs_.push_back(std::move(glyph));
  NoteHeld();
  return glyphs_.back().get();
}

void TZkWord::DeleteGlyph(int index) {
  if (index < 0 || index >= GlyphCount()) return;
  CountGlyph(*glyphs_[static_cast<std::size_t>(index)], -1);
  glyphs_.erase(glyphs_.begin() + index);
  NoteHeld();
}

int TZkWord::GlyphAtUnit(std::int64_t n) const {
  std::int64_t units = 0;
  for (int i = 0; i < GlyphCount(); ++i) {
    // Units 1, 2, 1 and n = 3: i=0 (0<3, sum 1), i=1 (1<3, sum 3), i=2 returns 2. An empty list or
    // an n beyond the total gives -1.
    if (units >= n) return i;
    units += glyphs_[static_cast<std::size_t>(i)]->GetUnits();
  }
  return -1;
}

std::int64_t TZkWord::CharPosOf(const TWdGlyph* glyph) const {
  std::int64_t units = 0;
  for (const auto& g : glyphs_) {
    if (g.get() == glyph) return units;
    units += g->GetUnits();
  }
  return -1;
}

TWdGlyph* TZkWord::PreviousGlyph(int index) const {
  TWdGlyph* previous = GetGlyph(index - 1);
  // Index 0 also gives null, since GetGlyph(-1) is outside the list.
  if (previous == nullptr || previous->GetKind() == kGlyphReturn) return nullptr;
  return previous;
}

TWdGlyph* TZkWord::NextGlyph(int index) const {
  TWdGlyph* glyph = GetGlyph(index);
  if (glyph == nullptr || glyph->GetKind() == kGlyphReturn) return nullptr;
  // Null as well for the last glyph, whose successor is outside the list.
  return GetGlyph(index + 1);
}

bool TZkWord::HasGlyphRoom(std::int64_t characters) {
  // HeldCharacters 95 and room 100: 5 more fit, 6 do not and trigger the message.
  if (HeldCharacters() + characters <= GlyphRoom) return true;
  const std::string kept = std::to_string(GlyphCount() + values_made_);
  // The wording depends on whether any markup tags were counted.
  Ink.Tell(markup_ == 0 ? "message text beyond what the scene may hold: the characters after the first " + kept +
                              " left out"
                        : "message text beyond what the scene may hold: the markup after the first " + kept +
                              " characters and " + std::to_string(markup_) + " tags left out");
  return false;
}

void TZkWord::AppendCopies(const TZkWord& source, int first, int last) {
  int count = source.GlyphCount();
  // With 10 source glyphs, a last of -1 or 12 becomes 9, and a first of -3 becomes 0.
  if (last < 0 || last >= count) last = count - 1;
  first = std::max(first, 0);
  // Copying stops at the first glyph that does not fit; the rest are skipped.
  for (int i = first; i <= last && HasGlyphRoom(); ++i) {
    const TWdGlyph& original = *source.glyphs_[static_cast<std::size_t>(i)];
    // Value glyphs of a variable come back when its copy is expanded; copying them too would
    // show the value twice.
    if (dynamic_cast<const TWdVarChar*>(&original) != nullptr ||
        dynamic_cast<const TWdVarReturn*>(&original) != nullptr) {
      continue;
    }
    // NewLike makes a glyph of the same kind bound to this document, Assign copies the content,
    // and AddGlyph counts it.
    std::unique_ptr<TWdGlyph> copy = original.NewLike(this);
    copy->Assign(original);
    AddGlyph(std::move(copy));
  }
}

void TZkWord::ReleaseSurfaces() {
  for (auto& glyph : glyphs_) glyph->ReleaseSurfaces();
}

void TZkWord::RestoreSurfaces() {
  for (auto& glyph : glyphs_) glyph->RestoreSurfaces();
}

}  // namespace vorn
