#pragma once

// How much glyph drawing one render of a text surface may do. Characters laid out apart cover
// their surface about once; text piled on one spot (negative line spaces, sizes or borders, a
// long ruby) would draw each of its characters there, each over a megapixel and with its border
// hundreds of times, and then lay each of them on the screen at every frame. A render covers its
// surface at most kInkLayers times over: the characters after that are left blank, told in one
// log line naming the command that gave the text.

#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/script_location.h"

namespace vorn {

class TFontPixel;

class TInkBudget {
 public:
  static constexpr std::int64_t kInkLayers = 4;

  // Takes the running command (or the load running now) as where the text comes from.
  void NotePlace();
  // Starts a render over a surface of width × height pixels.
  void Open(std::int32_t width, std::int32_t height);
  bool IsOpen() const { return left_ >= 0; }
  // Whether the open render has left a character blank: those after it are too.
  bool IsSpent() const { return withheld_ > 0; }
  // Whether a character covering this many pixels of the surface may be drawn: none after the
  // first that is not. Always true for no pixels and while no render is open.
  bool Spend(std::int64_t pixels);
  // Ends the render; when characters were left blank, tells so for `what` (UTF-8: "message
  // text") with the number drawn, once per text and place.
  void Close(std::string_view what);

 private:
  std::optional<ScriptLocation> place_;
  std::int64_t left_ = -1;
  std::int64_t drawn_ = 0;
  std::int64_t withheld_ = 0;
};

// The pixels of a width × height surface within the box that the glyph's drawing into the cell at
// (left, top) with this border and shadow touches (its centring in the cell aside).
std::int64_t GlyphInk(const TFontPixel& glyph, std::int64_t left, std::int64_t top, std::int32_t border,
                      std::int32_t shadow, std::int32_t width, std::int32_t height);

}  // namespace vorn
