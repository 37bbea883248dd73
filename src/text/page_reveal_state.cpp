// The reveal state of a page inside a saved game: position, pending events, then the opacity of
// every visible glyph in row order (a variable's value glyphs share one value, its operator's).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "text/text_values.h"
#include "text/wd_char.h"
#include "text/wd_operators.h"
#include "text/wd_row.h"
#include "text/zk_word.h"

namespace vorn {
namespace {

constexpr std::int32_t kOpaque = 255;

bool IsValueGlyph(const TWdGlyph* glyph) { return dynamic_cast<const TWdVarChar*>(glyph) != nullptr; }

}  // namespace

void TWdPage::SaveState(TStream& stream) const {
  // A sorted copy lets each glyph be found by binary search. Glyphs still fading are saved as
  // fully opaque, so after a load their fade appears finished.
  std::vector<const TWdGlyph*> fading(fading_.begin(), fading_.end());
  std::sort(fading.begin(), fading.end(), std::less<>());
  auto saved_opacity = [&fading](const TWdGlyph* g) {
    return std::binary_search(fading.begin(), fading.end(), g, std::less<>()) ? kOpaque : g->GetOpacity();
  };
  WriteIntToStream(stream, ScrollOffset);
  WriteIntToStream(stream, row_index_);
  WriteIntToStream(stream, glyph_index_);
  WriteByteToStream(stream, finished_);
  WriteStrToStream(stream, pending_events_);
  for (const TWdGlyph* row : children_) {
    for (int i = 0; i < row->GetChildCount(); ++i) {
      const TWdGlyph* g = row->GetChild(i);
      // A variable operator writes a single number: the opacity of its first value glyph if the
      // document still holds it, else 0. The value glyphs themselves are skipped.
      if (const auto* var = dynamic_cast<const TWdOpeVar*>(g)) {
        const auto& values = var->InsertedGlyphs();
        const bool has_value = !values.empty() && document_->Holds(values.front());
        WriteIntToStream(stream, has_value ? saved_opacity(values.front()) : 0);
      } else if (g->IsVisibleGlyph() && !IsValueGlyph(g)) {
        WriteIntToStream(stream, saved_opacity(g));
      }
    }
  }
}

void TWdPage::LoadState(TStream& stream) {
  std::int32_t scroll = 0;
  std::int32_t row = 0;
  std::int32_t glyph = 0;
  std::uint8_t finished = 0;
  std::string pending;
  if (!TryReadIntFromStream(stream, scroll) || !TryReadIntFromStream(stream, row) ||
      !TryReadIntFromStream(stream, glyph) || !TryReadByteFromStream(stream, finished) ||
      !TryReadStrFromStream(stream, pending)) {
    // If any header field fails to read, the page is left unchanged.
    return;
  }
  ScrollOffset = scroll;
  finished_ = finished;
  pending_events_ = std::move(pending);
  fading_.clear();
  animated_.clear();
  event_just_met_ = 0;
  // A saved position outside the page moves it past the last row, so nothing remains to reveal.
  const bool fits = row >= 0 && row < GetChildCount() && glyph >= 0 && glyph < GetChild(row)->GetChildCount();
  if (fits) {
    row_index_ = row;
    glyph_index_ = glyph;
  } else {
    row_index_ = GetChildCount();
    glyph_index_ = 0;
  }

  // Opacities are read in the order SaveState writes them, with the same skipping rule. When the
  // stream runs short, reading stops and the remaining glyphs keep their current opacity.
  bool more = true;
  for (TWdGlyph* r : children_) {
    for (int i = 0; more && i < r->GetChildCount(); ++i) {
      TWdGlyph* g = r->GetChild(i);
      const bool is_var = dynamic_cast<TWdOpeVar*>(g) != nullptr;
      if (!is_var && !(g->IsVisibleGlyph() && !IsValueGlyph(g))) continue;
      std::int32_t opacity = 0;
      if (!TryReadIntFromStream(stream, opacity)) {
        more = false;
        break;
      }
      if (auto* var = dynamic_cast<TWdOpeVar*>(g)) {
        for (TWdGlyph* value : var->InsertedGlyphs()) {
          // Every value glyph the document still holds takes the operator's one saved opacity.
          if (document_->Holds(value)) value->SetOpacity(opacity);
        }
      } else {
        g->SetOpacity(opacity);
      }
    }
  }
  // The animated list is rebuilt from images that are at least partly visible.
  for (TWdGlyph* r : children_) {
    for (int i = 0; i < r->GetChildCount(); ++i) {
      TWdGlyph* g = r->GetChild(i);
      if (g->GetKind() == kGlyphImage && g->IsAnimated() && g->GetOpacity() > 0) animated_.push_back(g);
    }
  }
}

}  // namespace vorn
