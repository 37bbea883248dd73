/*
 * Implements the area budget. Helpers turn sizes into pixel and byte counts and trim text to what
 * the scene's character budget leaves. TAreaCharge decides whether one component's request fits
 * kMaxComponentPixels and the scene's remaining byte and per-frame work budgets. A granted charge
 * keeps its bytes and work in running totals that the scene adds up. A refused charge keeps zero
 * and produces a log line, repeated only when it is asked at a new place.
 */
#include "components/component_area.h"

#include <limits>

#include "components/vorn_base_list.h"
#include "foundation/log_line.h"
#include "foundation/script_faults.h"
#include "foundation/sjis.h"
#include "foundation/told_together.h"
#include "graphics/picture_limits.h"
#include "text/ink_budget.h"

namespace vorn {

std::int64_t AreaPixels(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 ? width * height : 0;
}

std::string AreaText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

std::int64_t PixelBytes(std::int64_t pixels, std::int64_t bytes_per_pixel) {
  // The product is capped at INT64_MAX instead of overflowing; the check divides by
  // bytes_per_pixel, so it must not be zero.
  return pixels > std::numeric_limits<std::int64_t>::max() / bytes_per_pixel ? std::numeric_limits<std::int64_t>::max()
                                                                              : pixels * bytes_per_pixel;
}

std::int64_t SceneInkRoom(const TVornBaseList* scene, std::int64_t own) {
  if (scene == nullptr) return TInkBudget::kNoLimit;
  // The component's own share is taken out of the scene's total first, so a component that asks
  // again is not counted twice.
  return kMaxSceneInk - (scene->BudgetInkWork() - own);
}

std::int64_t SceneTextRoom(const TVornBaseList* scene, std::int64_t own) {
  if (scene == nullptr) return TInkBudget::kNoLimit;
  return kMaxSceneCharacters - (scene->BudgetTextCharacters() - own);
}

std::int64_t LinesCharacters(const std::vector<std::string>& lines, std::int64_t per_line) {
  std::int64_t characters = 0;
  for (const std::string& line : lines) characters += static_cast<std::int64_t>(line.size()) + per_line;
  return characters;
}

std::string TextWithinRoom(const std::string& text, std::int64_t room, std::int64_t per_line, std::string_view what) {
  // The first line's cost is paid up front. Worked example: room 20, per_line 16, text "ab", LF,
  // "cd": a brings the cost to 17, b to 18, and the LF to 35, which is over 20, so "ab" is
  // returned and 2 is logged as kept.
  std::int64_t cost = per_line;
  std::int64_t kept = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = CharLengthAt(text, at);
    const bool breaks = text[at] == '\r' || text[at] == '\n';
    cost += static_cast<std::int64_t>(length) + (breaks ? per_line : 0);
    if (cost > room) break;
    at += length;
    ++kept;
  }
  // Text that fits whole is returned unchanged, with no log line.
  if (at >= text.size()) return text;
  LogScriptMistake(std::string(what) + " beyond what the scene may hold: the characters after the first " +
                   std::to_string(kept) + " left out");
  return text.substr(0, at);
}

bool TAreaCharge::Ask(const TVornBaseList* scene, std::string_view kind, std::string_view name,
                      std::string_view size, std::int64_t pixels, std::int64_t bytes, const ScriptLocation* asked_at) {
  return AskWithWork(scene, kind, name, size, pixels, bytes, 0, asked_at);
}

bool TAreaCharge::AskWithWork(const TVornBaseList* scene, std::string_view kind, std::string_view name,
                              std::string_view size, std::int64_t pixels, std::int64_t bytes, std::int64_t work,
                              const ScriptLocation* asked_at) {
  const bool was_refused = refused_;
  // Both totals are zeroed before the checks, so a refused request also gives up whatever the
  // component held before.
  bytes_.SetOwn(0);
  work_.SetOwn(0);
  const char* beyond = nullptr;
  // The checks run in order (pixels, then bytes, then work), and only the first bound passed is
  // named.
  if (pixels > kMaxComponentPixels) {
    beyond = "too large";
  } else if (scene != nullptr && bytes > kMaxSceneAreaBytes - scene->BudgetAreaBytes()) {
    beyond = "more than the scene has room for";
  } else if (scene != nullptr && work > kMaxSceneTickWork - scene->BudgetTickWork()) {
    beyond = "more than the scene works through in a frame";
  }
  refused_ = beyond != nullptr;
  if (!refused_) {
    bytes_.SetOwn(bytes);
    work_.SetOwn(work);
    return true;
  }
  std::string place;
  if (asked_at != nullptr) {
    place = DescribeScriptLocation(*asked_at);
  } else if (scene != nullptr && scene->LoadingSavedScene()) {
    place = "saved game";
  }
  // A component refused again at the same place, or with no place, stays silent; a new place
  // replaces told_at_ and is logged.
  if (was_refused && (place.empty() || place == told_at_)) return false;
  told_at_ = place;
  const std::string at = place.empty() ? std::string() : " (" + place + ")";
  std::string line = std::string(kind) + " " + std::string(name) + ": " + std::string(size) + " is " + beyond +
                     ": made empty" + at;
  // The group joins kind, bound and place with NUL separators, so refusals that differ in any of
  // them are told apart.
  std::string group = std::string(kind) + '\0' + beyond + '\0' + place;
  // A command run again and again (a loop making windows) refuses each of its components alike;
  // a load's refusals are counted together instead.
  if (asked_at != nullptr && !LinesGatheredTogether() && !FirstToldSinceRun("made empty " + group)) return false;
  // TellTogether gets the single line and a maker of the counted line, which names the first
  // component and the number refused.
  TellTogether(group, std::move(line),
               [many = std::string(kind) + "s (the first " + std::string(name) + ": " + std::string(size) + ") are " +
                       beyond + ": made empty" + at](std::int64_t count) { return std::to_string(count) + " " + many; });
  return false;
}

}  // namespace vorn
