// The typewriter reveal of a laid-out page: glyphs uncovered as the time budget allows, faded in,
// event cues collected and passed on once the glyphs before them are fully shown.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "text/text_values.h"
#include "text/wd_operators.h"
#include "text/wd_row.h"
#include "text/zk_word.h"

namespace vorn {
namespace {

// Full opacity: Fade clamps every glyph to this value and removes a glyph from the fading list
// once it gets there.
constexpr std::int32_t kOpaque = 255;
// Opacity and fade are counted in 1/256 of a millisecond per fade-time unit.
constexpr std::int64_t kFadeScale = 256;

// A null glyph answers false, so the check may be given NextRevealGlyph() after the last glyph.
bool IsEventOperator(const TWdGlyph* glyph) { return glyph != nullptr && glyph->GetKind() == kGlyphEvent; }

}  // namespace

TWdPage::~TWdPage() { ForgetRevealGlyphs(); }

// True only while the two indices name an existing glyph. After the last glyph, Advance leaves
// row_index_ equal to the child count, so this answers false.
bool TWdPage::GlyphsRemain() const {
  return row_index_ >= 0 && row_index_ < GetChildCount() && glyph_index_ >= 0 &&
         glyph_index_ < GetChild(row_index_)->GetChildCount();
}

TWdGlyph* TWdPage::NextRevealGlyph() const {
  return GlyphsRemain() ? GetChild(row_index_)->GetChild(glyph_index_) : nullptr;
}

void TWdPage::Advance() {
  ++glyph_index_;
  // Rows without children are passed over, so "glyphs remain" means a glyph is next.
  while (row_index_ < GetChildCount() && glyph_index_ >= GetChild(row_index_)->GetChildCount()) {
    ++row_index_;
    glyph_index_ = 0;
  }
}

// A positive FadeTime sets skip_count_ to 1. The next RevealStep then clears its outputs and
// returns without uncovering or fading anything.
void TWdPage::ResetWait() {
  wait_budget_ = 0;
  fade_remainder_ = 0;
  skip_count_ = document_->FadeTime > 0 ? 1 : 0;
}

void TWdPage::ResetReveal() {
  row_index_ = 0;
  glyph_index_ = 0;
  while (row_index_ < GetChildCount() && GetChild(row_index_)->GetChildCount() == 0) ++row_index_;
  ResetWait();
  finished_ = 0;
  fading_.clear();
  animated_.clear();
}

void TWdPage::ClearChildren() {
  TWdComposite::ClearChildren();
  hover_ = nullptr;
  document_->CaretX = 0;
  document_->CaretY = 0;
  document_->CaretHeight = 0;
  finished_ = 0;
  fading_.clear();
  animated_.clear();
}

void TWdPage::ForgetGlyph(const TWdGlyph* glyph) {
  if (hover_ == glyph) hover_ = nullptr;
  // std::erase removes every occurrence, so a glyph listed twice is still fully forgotten.
  std::erase(fading_, glyph);
  std::erase(animated_, glyph);
}

void TWdPage::ForgetRevealGlyphs() {
  hover_ = nullptr;
  fading_.clear();
  animated_.clear();
}

// Glyphs still fading count as revealing. With paging, remaining glyphs count unless stopped.
// Without paging, they count only if the next row's bottom fits: y 400, height 20, scroll 100
// gives 320, which is past a visible height of 300, so false.
bool TWdPage::IsRevealing() const {
  if (!fading_.empty()) return true;
  if (document_->Paging != 0) return GlyphsRemain() && document_->Stopped == 0;
  if (!GlyphsRemain()) return false;
  const TWdGlyph* row = GetChild(row_index_);
  return static_cast<std::int64_t>(row->y) + row->GetHeight() - ScrollOffset <= document_->VisibleHeight;
}

// Must run after Advance. The caret sits at the left of the next glyph to uncover, or at the right
// edge of the last one when none remain. It is relative to the document's Left and Top.
void TWdPage::MoveCaret(const TWdGlyph& uncovered) {
  TZkWord& doc = *document_;
  const TWdGlyph* next = NextRevealGlyph();
  const TWdGlyph* row = next != nullptr ? next->Parent() : uncovered.Parent();
  std::int64_t x;
  if (next != nullptr) {
    x = next->GetScreenX();
  } else {
    x = static_cast<std::int64_t>(uncovered.GetScreenX()) + uncovered.GetWidth();
  }
  doc.CaretX = SaturateToInt32(x - doc.Left);
  if (row != nullptr) {
    doc.CaretY = SaturateToInt32(static_cast<std::int64_t>(row->GetScreenY()) - doc.Top);
    doc.CaretHeight = row->GetHeight();
  }
}

void TWdPage::RevealStep(std::int32_t elapsed_ms, bool& finished_now, std::string& text) {
  TZkWord& doc = *document_;
  // finished_ latches, so finished_now is true on only one call: the first one after every glyph
  // is uncovered and fully faded.
  finished_now = finished_ == 0 && !GlyphsRemain() && fading_.empty();
  if (finished_now) finished_ = 1;
  text.clear();
  doc.DirtyRects.clear();
  if (skip_count_ >= 1) {
    --skip_count_;
    return;
  }

  std::int64_t e = elapsed_ms;
  // New glyphs wait while events are pending, so the reveal pauses until PassEvents has run.
  if (GlyphsRemain() && doc.Stopped == 0 && pending_events_.empty()) {
    // At the very start, elapsed time is dropped. The budget is 0, which still uncovers the first
    // glyph at once, and the fade does not advance this step.
    if (row_index_ == 0 && glyph_index_ == 0) {
      wait_budget_ = 0;
      fade_remainder_ = 0;
      e = 0;
    }
    // The step that follows an event is not charged its elapsed time, neither in the budget nor in
    // the fade.
    if (event_just_met_ != 0) {
      e = 0;
      event_just_met_ = 0;
    }
    // Glyphs are uncovered while the budget is at most 0, and each one adds its wait. Budget 30
    // minus 50 elapsed gives -20; a wait of 40 at scale 256 brings it to 20, so the loop stops and
    // 20 carries over.
    std::int64_t budget = static_cast<std::int64_t>(wait_budget_) - e;
    const std::int64_t scale = std::max(doc.DelayScale, 0);
    while (GlyphsRemain() && budget <= 0) {
      const TWdGlyph* row = GetChild(row_index_);
      // Without paging, the reveal stops at a row whose top lies below the visible height after
      // scrolling.
      if (doc.Paging == 0 && static_cast<std::int64_t>(row->y) - ScrollOffset > doc.VisibleHeight) break;
      TWdGlyph* g = NextRevealGlyph();
      g->SetOpacity(0);
      const std::int64_t w = g->GetWait();
      if (w >= 0) {
        // Waits are scaled by DelayScale/256, with a negative DelayScale treated as 0: a wait of
        // 40 at scale 128 adds 20.
        budget += static_cast<std::int64_t>(static_cast<std::uint64_t>(w * scale) / 256U);
      } else if (doc.DelayScale >= 0) {
        // A negative wait adds its size unscaled (-10 adds 10), but only while DelayScale is not
        // negative.
        budget -= w;
      }
      // Capped so the budget still fits in wait_budget_ after saturation.
      budget = std::min<std::int64_t>(budget, INT32_MAX);
      // Every uncovered glyph joins; one that shows nothing answers full opacity and leaves the
      // list at the next fade step.
      fading_.push_back(g);
      if (g->IsAnimated()) animated_.push_back(g);
      Advance();
      MoveCaret(*g);
      // Event values are joined with tabs. The loop stops after an event unless the event has no
      // positive wait and the next glyph is also an event, so a run of zero-wait events is
      // gathered into one batch.
      if (IsEventOperator(g) && doc.EventsOn != 0) {
        if (!pending_events_.empty()) pending_events_ += '\t';
        pending_events_ += g->GetValue();
        event_just_met_ = 1;
        if (g->GetWait() > 0 || !IsEventOperator(NextRevealGlyph())) break;
      }
      if (g->GetKind() == kGlyphChar) {
        text += g->GetText();
      } else if (g->GetKind() == kGlyphImage) {
        text += '*';
      }
    }
    wait_budget_ = SaturateToInt32(budget);
  }

  Fade(SaturateToInt32(e));
  for (TWdGlyph* image : animated_) image->Animate();
  // Events go out only once nothing is fading, which means every glyph before them is fully
  // opaque.
  if (!pending_events_.empty() && fading_.empty()) PassEvents();
}

void TWdPage::Fade(std::int32_t elapsed_ms) {
  const std::int32_t fade_time = document_->FadeTime;
  std::int64_t step = kOpaque;
  if (fade_time > 0) {
    // The opacity step carries its remainder between calls. FadeTime 1000 with 16 ms gives 4096,
    // so the step is 4 and 96 is kept.
    const std::int64_t sum = fade_remainder_ + static_cast<std::int64_t>(elapsed_ms) * kFadeScale;
    step = sum / fade_time;
    fade_remainder_ = sum % fade_time;
  } else {
    fade_remainder_ = 0;
  }
  if (step <= 0) return;
  for (auto it = fading_.rbegin(); it != fading_.rend();) {
    TWdGlyph* glyph = *it;
    const std::int32_t opacity =
        static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(glyph->GetOpacity()) + step, kOpaque));
    glyph->SetOpacity(opacity);
    glyph->Invalidate();
    if (opacity >= kOpaque) {
      // Converting base() back yields the element after the erased one, in reverse order, so the
      // walk goes on without skipping.
      it = decltype(it)(fading_.erase(std::next(it).base()));
    } else {
      ++it;
    }
  }
}

void TWdPage::PassEvents() {
  TZkWord& doc = *document_;
  // The list is empty before any handler runs, so events collected meanwhile form a new batch.
  // Without a handler, the batch is dropped.
  const std::string pending = std::move(pending_events_);
  pending_events_.clear();
  if (!doc.OnEvent) return;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = pending.find('\t', start);
    doc.OnEvent(doc, pending.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
}

// Each expression text gets one line, "text=value", from its first operator in row order. The
// lines are joined with CR LF.
void TWdPage::UpdateVarText() {
  std::vector<std::string> lines;
  std::set<std::string, std::less<>> sorted;
  for (const TWdGlyph* row : children_) {
    for (int i = 0; i < row->GetChildCount(); ++i) {
      if (const auto* var = dynamic_cast<const TWdOpeVar*>(row->GetChild(i))) var->CollectVars(lines, sorted);
    }
  }
  var_text_.clear();
  for (const std::string& line : lines) var_text_ += line + "\r\n";
}

}  // namespace vorn
