#pragma once

// How much glyph drawing one render of a text surface may do. Characters laid out apart cover
// their surface about once; text piled on one spot (negative line spaces, sizes or borders, a
// long ruby) would draw each of its characters there, each over a megapixel and with its border
// hundreds of times, and then lay each of them on the screen at every frame. A render covers its
// surface at most kInkLayers times over: the characters after that are left blank, told in one
// log line naming the command that gave the text.
//
// A render also does at most the work its scene leaves it (the room given to Open): what the
// text surfaces of one scene draw together is bounded too (kMaxSceneInk), so that many windows,
// each at its own worst, cost no more than a few of them. Work counts each pixel of a glyph's box
// once for every pass the drawing makes over it (GlyphPasses), and a picture in the text by its
// area; the render keeps what it did until the next one opens.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "foundation/running_total.h"
#include "foundation/script_location.h"

namespace vorn {

class TFontPixel;

// What the text surfaces of one scene (message pages, labels, list and menu items) may draw
// together: about a second of drawing, far beyond what the text of any screen needs.
inline constexpr std::int64_t kMaxSceneInk = std::int64_t{1} << 30;
// The work of a pixel drawn once without border or shadow, or of a pixel of a picture in the text.
inline constexpr std::int64_t kPlainInkWork = 4;

class TInkBudget {
 public:
  static constexpr std::int64_t kInkLayers = 4;
  static constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

  // Takes the running command (or the load running now) as where the text comes from.
  void NotePlace();
  // That place, or null.
  const ScriptLocation* Place() const { return place_ ? &*place_ : nullptr; }
  // Starts a render over a surface of width × height pixels, which may do `room` work.
  void Open(std::int32_t width, std::int32_t height, std::int64_t room = kNoLimit);
  bool IsOpen() const { return left_ >= 0; }
  // Whether the open render has left a character blank: those after it are too.
  bool IsSpent() const { return withheld_ > 0; }
  // Whether a character covering this many pixels of the surface, drawn over each `passes`
  // times, may be drawn: none after the first that is not. Always true for no pixels and while
  // no render is open.
  bool Spend(std::int64_t pixels, std::int64_t passes = kPlainInkWork);
  // Ends the render; when characters were left blank, tells so for `what` (UTF-8: "message
  // text") with the number drawn, once per text and place.
  void Close(std::string_view what);
  // One log line of the text's, with its place (or the running command's when none was noted).
  void Tell(std::string_view line) const;
  // The work of the last render (of the open one so far).
  std::int64_t Work() const { return work_; }
  // The surfaces are gone: nothing drawn is held.
  void Forget() { SetWork(0); }
  // A render that stopped half way (its surfaces could not be had): ended with nothing held and
  // nothing told.
  void Abandon() {
    left_ = -1;
    SetWork(0);
  }
  // Keeps that work, as it changes, part of `total` (null: of none).
  void JoinTo(TRunningTotal* total) { held_.JoinTo(total); }

 private:
  std::optional<ScriptLocation> place_;
  std::int64_t left_ = -1;
  std::int64_t room_ = 0;
  std::int64_t work_ = 0;
  std::int64_t drawn_ = 0;
  std::int64_t withheld_ = 0;
  bool beyond_scene_ = false;
  // The work, as part of its owner's total.
  TRunningTotal held_;

  void SetWork(std::int64_t work) {
    work_ = work;
    held_.SetOwn(work);
  }
};

// The pixels of a width × height surface within the box that the glyph's drawing into the cell at
// (left, top) with this border and shadow touches (its centring in the cell aside).
std::int64_t GlyphInk(const TFontPixel& glyph, std::int64_t left, std::int64_t top, std::int32_t border,
                      std::int32_t shadow, std::int32_t width, std::int32_t height);
// The work a pixel of a glyph's box costs with this border and shadow: the glyph once, and its
// border stamped at every offset of the (2 × border + 1) square, twice with a shadow.
std::int64_t GlyphPasses(std::int32_t border, std::int32_t shadow);

}  // namespace vorn
