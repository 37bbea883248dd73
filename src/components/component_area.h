#pragma once

// What a component may hold by its area (a label's or a menu's rendered text, a message window's
// page, a wave's row offsets, a fire's cells, a cinema's own scene), and what the components of one
// scene may hold together. A component asked for more is made empty: it keeps the size it was
// given (and saves it) but makes nothing and draws nothing, with one log line, and the script goes
// on. A saved game is held to the same rule as it is loaded, so that what the player saved loads
// as it was, and a hostile save.dat costs no more than a running game may.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/pixel_bounds.h"
#include "foundation/running_total.h"
#include "foundation/script_location.h"

namespace vorn {

class TVornBaseList;

// What the components of one scene may hold together, in bytes: a real game never comes near it.
inline constexpr std::int64_t kMaxSceneAreaBytes = std::int64_t{1} << 29;
// What the components of one scene may work through together at each frame, in fire cells: some
// thirteen screens of 640 x 480 all in flames, a few milliseconds a frame. Memory alone bounds
// nothing here: the cells the area budget allows would take a second a frame.
inline constexpr std::int64_t kMaxSceneTickWork = std::int64_t{1} << 22;
// A wave's row costs a sine: about as much as this many fire cells.
inline constexpr std::int64_t kWaveRowWork = 16;
// A pixel of rendered text: a colour surface of at most 32 bits and an 8-bit alpha surface.
inline constexpr std::int64_t kTextPixelBytes = 5;

// width x height; nothing when a side is at or below zero.
std::int64_t AreaPixels(std::int64_t width, std::int64_t height);
// "1000 x 36000 pixels", as the log lines name a size.
std::string AreaText(std::int64_t width, std::int64_t height);
// pixels x bytes_per_pixel, at most INT64_MAX.
std::int64_t PixelBytes(std::int64_t pixels, std::int64_t bytes_per_pixel);

// What text the components of one scene may hold laid out, in characters (a message window's
// glyphs, the bytes of a label's lines or a list's items and what each line costs beyond them): a
// megabyte of text, far beyond what any screen shows.
inline constexpr std::int64_t kMaxSceneCharacters = std::int64_t{1} << 20;
// What text the edits and memos of one scene may hold, in characters (each line break costing
// kLabelLineCharacters more): a field keeps four bytes a character and the lines laid out.
inline constexpr std::int64_t kMaxSceneFieldCharacters = std::int64_t{1} << 22;
// What a line of a label costs beyond its bytes, and an item of a list (two labels rendered).
inline constexpr std::int64_t kLabelLineCharacters = 16;
inline constexpr std::int64_t kListItemCharacters = 64;

// What a component holding `own` characters may hold (no scene: no bound).
std::int64_t SceneTextRoom(const TVornBaseList* scene, std::int64_t own);
// What lines cost: their bytes and `per_line` each.
std::int64_t LinesCharacters(const std::vector<std::string>& lines, std::int64_t per_line);
// The text as far as `room` holds it, its first line and each CR or LF costing `per_line` more,
// cut at a character; cut, one log line tells `what` (UTF-8, "label text") and the characters
// kept, with the running command (or the load) as the place.
std::string TextWithinRoom(const std::string& text, std::int64_t room, std::int64_t per_line, std::string_view what);

// The drawing work a text surface holding `own` of it may do at its next render: what the scene's
// components leave of kMaxSceneInk (no scene: no bound).
std::int64_t SceneInkRoom(const TVornBaseList* scene, std::int64_t own);

// What one component holds of its scene's budget.
class TAreaCharge {
 public:
  // Asks for `pixels` taking `bytes`: granted when the pixels are within kMaxComponentPixels and
  // the bytes within what the scene's other components leave of kMaxSceneAreaBytes (no scene: the
  // first bound only); the charge is then those bytes. Refused, the charge holds nothing and one
  // log line tells the `kind` ("label") and `name` (UTF-8) of the component, `size` ("1000 x 80000
  // pixels"), the bound it passes and where it was asked: `asked_at`, else "saved game" while the
  // scene loads one. A component refused already is told again only when another command asks.
  // The refusals of a load are told together (TToldTogether): one line for each kind, bound and
  // place, with the number of components when there are more than one.
  bool Ask(const TVornBaseList* scene, std::string_view kind, std::string_view name, std::string_view size,
           std::int64_t pixels, std::int64_t bytes, const ScriptLocation* asked_at = CurrentScriptLocation());
  // The same for a kind that also works through its area at each frame (a fire's cells, a wave's
  // rows): `work` must fit too, within what the scene's other components leave of
  // kMaxSceneTickWork; granted, the charge holds it as well.
  bool AskWithWork(const TVornBaseList* scene, std::string_view kind, std::string_view name, std::string_view size,
                   std::int64_t pixels, std::int64_t bytes, std::int64_t work,
                   const ScriptLocation* asked_at = CurrentScriptLocation());
  bool Refused() const { return refused_; }
  std::int64_t Bytes() const { return bytes_.Own(); }
  std::int64_t Work() const { return work_.Own(); }
  // The bytes as a running total, which the scene's total adds up while the component is in its
  // list; a cinema's nested scene adds its own to it. The work likewise.
  TRunningTotal& Total() { return bytes_; }
  TRunningTotal& WorkTotal() { return work_; }

 private:
  TRunningTotal bytes_;
  TRunningTotal work_;
  bool refused_ = false;
  // Where the last refusal told was asked.
  std::string told_at_;
};

}  // namespace vorn
