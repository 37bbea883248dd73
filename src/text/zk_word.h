#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/rect.h"
#include "graphics/dibx.h"
#include "text/decorate.h"
#include "foundation/running_total.h"
#include "text/ink_budget.h"
#include "text/wd_glyph.h"
#include "text/wd_row.h"

namespace vorn {

class TCustomDIBX;
class TStream;

// The pages a layout run makes; the caller owns them. They refer to the document's glyphs, so
// they are freed or laid out again before the document changes its glyphs.
using TWdPageList = std::vector<std::unique_ptr<TWdPage>>;

// What the markup preparation cuts the text into.
enum class TMarkupItemKind : std::uint8_t { Text, Tag, Comment };

struct TMarkupItem {
  TMarkupItemKind kind = TMarkupItemKind::Text;
  std::string text;
  friend bool operator==(const TMarkupItem&, const TMarkupItem&) = default;
};
using TMarkupSink = std::function<bool(TMarkupItem&& item)>;

// A text document: the flat list of glyphs made from markup or read from a glyph stream, its
// shared style records and the settings its layout and drawing use.
class TZkWord {
 public:
  TZkWord();
  ~TZkWord();
  TZkWord(const TZkWord&) = delete;
  TZkWord& operator=(const TZkWord&) = delete;

  std::int32_t FontSize = 12;
  std::string FontName;  // "ＭＳ ゴシック" in CP932
  std::int32_t TextColor = 0;
  std::int32_t VisibleHeight = 0;
  // 0: no wrapping; the layout then sets it to the widest row.
  std::int32_t VisibleWidth = 0;
  TDecorateList Decorations;
  TDIBX ColorSurface;
  TDIBX AlphaSurface;
  std::int32_t LineSpace = 0;
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  // The surface pages are drawn on; set by the owner for the duration of a draw.
  TCustomDIBX* Target = nullptr;
  // 1: pages are cut at the visible height; 0: one page grows and is scrolled.
  std::uint8_t Paging = 1;
  std::int32_t LinkColor = 0xFF0000;
  std::int32_t LinkHoverColor = 0x8000;
  std::int32_t FadeTime = 1;
  std::int32_t BorderColor = 0x808080;
  TRect ClipRect{};
  std::int32_t Opacity = 255;
  std::uint8_t Stopped = 0;
  std::function<void(TZkWord& sender, const std::string& text)> OnEvent;
  std::int32_t CaretX = 0;
  std::int32_t CaretY = 0;
  std::int32_t CaretHeight = 0;
  std::int32_t DelayScale = 0;
  std::uint8_t EventsOn = 0;
  std::int32_t Quality = 3;
  std::int32_t ShadowColor = 0;
  std::int32_t BorderWidth = 0;
  std::int32_t ShadowOffset = 0;
  // Lines "name=value" that take precedence over evaluating a variable.
  std::vector<std::string> VariableValues;
  std::vector<TRect> DirtyRects;
  // The depth pages render their surfaces at; the owner sets it from its target.
  int SurfaceBitCount = 32;
  // What a page's render may draw; it names the command that ran when the glyphs were last
  // cleared, to be replaced.
  TInkBudget Ink;
  // The work a page's render may do, set by the owner from what its scene leaves it.
  std::int64_t InkRoom = TInkBudget::kNoLimit;
  // How many characters the document may hold (HeldCharacters), set by the owner from what its
  // scene leaves it: text beyond is left out as it is made (from markup, copies or variables),
  // told once.
  std::int64_t GlyphRoom = TInkBudget::kNoLimit;
  // What a picture in the text holds of that room: each loads its frames as it is laid out.
  static constexpr std::int64_t kPictureCharacters = 1024;

  // Frees the glyphs and empties the style records and the variable values; the running command
  // is taken as where the next glyphs come from.
  void Clear();
  int GlyphCount() const { return static_cast<int>(glyphs_.size()); }
  // The glyphs, each picture counting kPictureCharacters, the tags and comments of the markup
  // that made no glyph, and the expressions of the variables: a flood of tags, or one tag of a
  // huge expression, costs the room characters would.
  std::int64_t HeldCharacters() const {
    return GlyphCount() + values_made_ + pictures_ * (kPictureCharacters - 1) + markup_ + expressions_;
  }
  // HeldCharacters as a running total, which the owner may join to its own.
  TRunningTotal& HeldTotal() { return held_; }
  // Whether `characters` more fit GlyphRoom; when not, tells that the rest is left out.
  bool HasGlyphRoom(std::int64_t characters = 1);
  // Null outside the list.
  TWdGlyph* GetGlyph(int index) const;
  int IndexOf(const TWdGlyph* glyph) const;
  // Whether the glyph is one of this document's, without reading it (a glyph remembered from
  // before may be gone): IndexOf(glyph) >= 0 at the cost of a search of the glyphs sorted by
  // address, sorted once after each change.
  bool Holds(const TWdGlyph* glyph) const;
  // Index clamped into 0..count.
  TWdGlyph* InsertGlyph(int index, std::unique_ptr<TWdGlyph> glyph);
  TWdGlyph* AddGlyph(std::unique_ptr<TWdGlyph> glyph);
  void DeleteGlyph(int index);
  // The first glyph reached after skipping glyphs whose units add up to n; -1 when the list ends
  // first.
  int GlyphAtUnit(std::int64_t n) const;
  // The units of the glyphs before it; -1 when it is not in this document.
  std::int64_t CharPosOf(const TWdGlyph* glyph) const;
  // The glyph before index (null when that is a line break); the glyph after it (null when the
  // glyph itself is a line break).
  TWdGlyph* PreviousGlyph(int index) const;
  TWdGlyph* NextGlyph(int index) const;
  // Copies source glyphs first..last (a last below 0 or beyond the end means the end).
  void AppendCopies(const TZkWord& source, int first, int last);
  void ReleaseSurfaces();
  void RestoreSurfaces();

  // Expands or collapses the variable operators among glyphs first..last, from the last down (a
  // negative or too large last means the last glyph).
  void ExpandVars(int first, int last);
  void CollapseVars(int first, int last);
  // Whether a variable of this document is being evaluated: script functions run then, and
  // whoever owns the document must not change its glyphs under the expansion.
  bool IsExpanding() const { return expanding_ > 0; }

  // Raw markup lines as one text, each line break a CR.
  static std::string JoinLines(const std::vector<std::string>& lines);
  // The same for the lines of a text (ended by CR, LF or CR LF; the last one's end separates
  // nothing), without cutting it into lines first.
  static std::string JoinLines(std::string_view text);
  // Cuts joined markup into tags, comments and runs of text, handing each to the sink in order
  // as it is cut; the cutting stops when the sink answers false.
  static void CutMarkup(std::string_view joined, const TMarkupSink& sink);
  // The items CutMarkup hands over; the cutting stops once they are more than `max_items`.
  static std::vector<TMarkupItem> PrepareMarkup(const std::vector<std::string>& lines,
                                                std::size_t max_items = SIZE_MAX);
  // Replaces the glyphs with those the markup describes. Raises on an A tag without HREF,
  // keeping the glyphs made before it.
  void SetText(const std::vector<std::string>& lines);
  // The same for the lines of one text.
  void SetMarkup(std::string_view text);
  // Lays glyphs first .. the glyph at unit position last (negative or too large: the end) out
  // into pages appended to `pages`.
  void Layout(TWdPageList& pages, int first, int last);

  // Appends the glyphs of a glyph stream (optional "ZkWord" header with a three-digit version,
  // style table, glyphs), read from the stream's position; meant for a cleared document. Each
  // style record the stream uses is appended once and counts the glyphs that use it; records no
  // glyph uses are dropped. A stream that breaks its format raises EReadError and adds nothing.
  void LoadGlyphs(TStream& stream);
  // The settings a message window keeps in saved games; LoadSettings reads the record of a saved
  // game of that version.
  void SaveSettings(TStream& stream) const;
  void LoadSettings(TStream& stream, std::int32_t version);

 private:
  friend class TWdOpeVar;
  // Every change of what HeldCharacters counts (glyphs, pictures, markup, values made) ends here,
  // and so does every change of the glyphs.
  void NoteHeld() {
    held_.SetOwn(HeldCharacters());
    by_address_.clear();
  }
  void SetJoinedMarkup(std::string_view joined);

  std::vector<std::unique_ptr<TWdGlyph>> glyphs_;
  // The glyphs sorted by address for Holds; empty until it is asked after a change.
  mutable std::vector<const TWdGlyph*> by_address_;
  std::int64_t pictures_ = 0;
  // Tags and comments read by SetText that made no glyph.
  std::int64_t markup_ = 0;
  // Glyphs of variable values made and not yet put in place.
  std::int64_t values_made_ = 0;
  // The bytes of the expressions of the variable operators held.
  std::int64_t expressions_ = 0;
  void CountGlyph(const TWdGlyph& glyph, std::int64_t sign);
  TRunningTotal held_;
  int expanding_ = 0;
};

}  // namespace vorn
