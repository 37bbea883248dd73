#include "motion/vorn_cinema.h"

#include <algorithm>
#include <cmath>

#include "components/saved_records.h"
#include "components/unreadable_file.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/number_text.h"
#include "engine/project.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/pixel_bounds.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "foundation/stream_encoding.h"
#include "graphics/custom_dibx.h"
#include "motion/film_manager.h"

namespace vorn {
namespace {

constexpr int kDefaultNestedBits = 32;
// The nested scene's composite and its two layers' pictures.
constexpr std::int64_t kNestedPixelBytes = 3 * kDefaultNestedBits / 8;
// A source change or a seek shows its frame in the next two ticks before the time runs on.
constexpr std::int32_t kShowCountdown = 2;

// What one step of a film may make: its tracks' components, from what their records say (a few
// KiB for each stored byte covers a fire's cells or a label's text at their bounds), and beside
// that two pictures at the component bound, which an image track may load in the step.
constexpr std::int64_t kFilmStepBytesPerByte = 4096;
constexpr std::int64_t kFilmStepPictureBytes = 2 * kMaxComponentPixels * 4;

// Half to even (the rounding mode in force), then the engine's float-to-integer rule.
std::int32_t RoundToInt(double value) { return FloatToInt(std::nearbyint(value)); }

TRect Offset(const TRect& rect, std::int32_t dx, std::int32_t dy) {
  return {Wrap32(std::int64_t{rect.left} + dx), Wrap32(std::int64_t{rect.top} + dy),
          Wrap32(std::int64_t{rect.right} + dx), Wrap32(std::int64_t{rect.bottom} + dy)};
}

}  // namespace

TVornCinema::TVornCinema(TVornBaseList* owner)
    : TVornControl(owner), nested_(std::make_unique<TVornBaseList>(kDefaultNestedBits)) {
  // What the films play into it is held to the budgets of the cinema's own scene: many cinemas
  // cost no more than one scene.
  nested_->DrawFromBudgetsOf(this);
}

TVornCinema::~TVornCinema() { film_.reset(); }

void TVornCinema::Scrapped() {
  TVornControl::Scrapped();
  // The film goes with the cinema's scrapping, as a source of none would take it: the cinema waits
  // for the frame's end to be freed, a successor made before then must not find its tracks held.
  film_.reset();
}

void TVornCinema::Destroying() {
  film_.reset();
  TVornControl::Destroying();
}

bool TVornCinema::PlaysNested() const { return film_ != nullptr && film_->GetOwnerList() == nested_.get(); }

std::int32_t TVornCinema::GetWidth() const {
  return IsMadeEmpty() ? TVornControl::GetWidth() : nested_->GetWidth();
}

std::int32_t TVornCinema::GetHeight() const {
  return IsMadeEmpty() ? TVornControl::GetHeight() : nested_->GetHeight();
}

void TVornCinema::SetWidth(std::int32_t value) {
  if (value == GetWidth()) return;
  Invalidate();
  StoreWidth(value);
  StoreHeight(GetHeight());
  SizeNested();
  Invalidate();
}

void TVornCinema::SetHeight(std::int32_t value) {
  if (value == GetHeight()) return;
  Invalidate();
  StoreWidth(GetWidth());
  StoreHeight(value);
  SizeNested();
  Invalidate();
}

void TVornCinema::SizeNested() {
  const std::int32_t width = TVornControl::GetWidth();
  const std::int32_t height = TVornControl::GetHeight();
  const std::int64_t pixels = AreaPixels(width, height);
  // A cinema made empty keeps its size but its nested scene has none.
  const bool granted = AreaCharge().Ask(GetOwner(), "cinema", LogText(GetName()), AreaText(width, height), pixels,
                                        PixelBytes(pixels, kNestedPixelBytes));
  if (nested_->GetWidth() != (granted ? width : 0)) nested_->SetWidth(granted ? width : 0);
  if (nested_->GetHeight() != (granted ? height : 0)) nested_->SetHeight(granted ? height : 0);
}

void TVornCinema::MatchNestedDepth() {
  TCustomDIBX* surface = GetSurface();
  const int bits = surface != nullptr && !surface->IsEmpty() ? surface->GetBitCount() : kDefaultNestedBits;
  if (nested_->GetScreenBitCount() == bits) return;
  auto scene = std::make_unique<TVornBaseList>(bits);
  scene->SetWidth(nested_->GetWidth());
  scene->SetHeight(nested_->GetHeight());
  scene->DrawFromBudgetsOf(this);
  nested_ = std::move(scene);
}

void TVornCinema::SetSource(const std::string& value) {
  Invalidate();
  if (value == source_) return;
  source_ = value;
  film_.reset();
  // A film that fails to load leaves no half-built film behind: one that does not decode plays as
  // a film the project does not hold; any other error goes on to the caller.
  try {
    if (ProjectCheckFile(value)) {
      if (!LoadUnlessUnreadable(value, [&] { LoadFilm(value); })) film_.reset();
    } else if (!value.empty()) {
      LogFileFault("film", value, FileFault::kNotInProject);
    }
  } catch (...) {
    film_.reset();
    Restart();
    throw;
  }
  Restart();
}

void TVornCinema::Restart() {
  nested_->Tick();
  Invalidate();
  time_ = 0;
  ended_ = false;
  show_countdown_ = kShowCountdown;
}

void TVornCinema::LoadFilm(const std::string& name) {
  MatchNestedDepth();
  auto film = std::make_unique<TFilmManager>();
  film->SetVolume(volume_);
  film->LoadFromFile(name);
  if (film->HasTransitions() || film->GetColor() >= 0) {
    film->SetOwnerList(nested_.get());
    film->SetHost(nullptr);
  } else {
    film->SetOwnerList(GetOwner());
    film->SetHost(this);
    SetWidth(film->GetWidth());
    SetHeight(film->GetHeight());
  }
  film_ = std::move(film);
  film_->Apply();
}

std::int32_t TVornCinema::TimeOfFrame(std::int64_t frame) const {
  return RoundToInt(static_cast<double>(frame) * 1000.0 / frame_rate_);
}

std::int32_t TVornCinema::GetIndex() const { return film_ != nullptr ? film_->GetCurrentTime() : 0; }

void TVornCinema::SetIndex(std::int32_t value) {
  time_ = TimeOfFrame(value);
  ended_ = false;
  show_countdown_ = kShowCountdown;
}

std::int32_t TVornCinema::SavedIndex() const {
  // A seek (a load's among them) reaches the film at the next tick; a save made before that must
  // keep the frame asked for, not the one still shown.
  if (film_ != nullptr && show_countdown_ == kShowCountdown) return RoundToInt(time_ / (1000.0 / frame_rate_));
  return GetIndex();
}

std::int32_t TVornCinema::GetCount() const { return film_ != nullptr ? film_->GetLength() : 0; }

void TVornCinema::SetRepeat(bool value) {
  if (value == repeat_) return;
  repeat_ = value;
  if (value) ended_ = false;
}

void TVornCinema::SetTrackFlag() {
  if (film_ != nullptr) film_->SetTrackFlag(paused_ || GetAniPaused());
}

void TVornCinema::SetPaused(bool value) {
  if (value == paused_) return;
  paused_ = value;
  SetTrackFlag();
}

void TVornCinema::SetAniPaused(bool value) {
  if (value == GetAniPaused()) return;
  TVornControl::SetAniPaused(value);
  SetTrackFlag();
}

void TVornCinema::SetVolume(std::int32_t value) {
  volume_ = std::max(value, 0);
  if (film_ != nullptr) film_->SetVolume(volume_);
}

bool TVornCinema::GetPlaying() const {
  return film_ != nullptr && std::int64_t{film_->GetCurrentTime()} < std::int64_t{film_->GetLength()} - 1 &&
         !paused_ && !GetAniPaused();
}

bool TVornCinema::Tick() {
  bool scrap = TVornControl::Tick();
  if (film_ == nullptr) return scrap;
  film_->SetSoundEnabled(!GetAniPaused() && !paused_);
  if (paused_) return scrap;
  if (!ended_ && !GetAniPaused() && show_countdown_ < 1) time_ = Wrap32(std::int64_t{time_} + FrameDelta);
  const double frame_ms = 1000.0 / frame_rate_;
  std::int64_t frame = RoundToInt(time_ / frame_ms);
  const std::int64_t length = film_->GetLength();
  if (frame >= length) {
    if (!repeat_) {
      if (auto_scrap_) {
        scrap = true;
      } else if (!ended_) {
        PostPlayEnd();
      }
      ended_ = true;
      frame = length - 1;
    } else {
      frame = std::min(frame % std::max<std::int64_t>(length, 1) + film_->GetLoopStart(), length - 1);
      time_ = TimeOfFrame(frame);
    }
  }
  const auto shown = static_cast<std::int32_t>(frame);
  if ((show_countdown_ == kShowCountdown || shown != film_->GetCurrentTime()) && !ShowFilmAt(shown)) return scrap;
  if (show_countdown_ > 0) --show_countdown_;

  nested_->Tick();
  if (nested_->IsTransitionDrawing()) {
    InvalidateOnLayer(GetScreenRect());
  } else {
    const std::vector<TRect> rects = nested_->ActiveLayer()->DirtyRects().Rects();
    for (const TRect& rect : rects) InvalidateOnLayer(Offset(rect, GetScreenLeft(), GetScreenTop()));
  }
  return scrap;
}

bool TVornCinema::ShowFilmAt(std::int32_t frame) {
  const std::int64_t budget = ScopeBudget(film_->StoredBytes(), kFilmStepBytesPerByte, kFilmStepPictureBytes);
  if (WithinScope(
          TMemoryScopeKind::kFilm, budget,
          [&] {
            film_->SetTime(frame);
            return true;
          },
          [] { return false; })) {
    return true;
  }
  // The film's components go with it; the cinema stays, empty, as one whose film did not load.
  LogLine(DescribeScriptLocation(film_->StartedAt()) +
          ": its tracks ask for more memory than the player gives a film playing; the cinema stops it");
  film_.reset();
  ended_ = true;
  Invalidate();
  return false;
}

void TVornCinema::InvalidateOnLayer(const TRect& rect) {
  if (TVornBase* layer = GetBase()) layer->InvalidateRect(rect);
}

void TVornCinema::Paint() {
  if (PlaysNested()) PaintNested();
  nested_->GetBase(0)->DirtyRects().Clear();
  nested_->GetBase(1)->DirtyRects().Clear();
  TVornControl::Paint();
}

void TVornCinema::PaintNested() {
  TVornBase* layer = GetBase();
  TCustomDIBX* target = GetSurface();
  if (layer == nullptr || target == nullptr || target->IsEmpty()) return;
  // The layer paints its children once per dirty rectangle; a rectangle that misses the cinema
  // would copy nothing, so the nested scene is not painted for it.
  const TRect drawing = target->GetDirtyRect();
  const TRect own = GetScreenRect();
  if (RectIsEmpty(own) || RectIsEmpty(drawing) || !RectsOverlap(drawing, own)) return;
  const std::int32_t left = GetScreenLeft();
  const std::int32_t top = GetScreenTop();
  TVornBase* active = nested_->ActiveLayer();
  const std::vector<TRect> layer_rects = layer->DirtyRects().Rects();
  for (const TRect& rect : layer_rects) active->InvalidateRect(Offset(rect, -left, -top));
  {
    const TSeparatePaintWalk whole_scene_now;
    nested_->Paint();
  }
  TCustomDIBX* picture = nested_->GetSceneSurface();
  if (picture == nullptr || picture->IsEmpty()) return;
  for (const TRect& rect : active->DirtyRects().Rects()) {
    target->DrawRect(Wrap32(std::int64_t{left} + rect.left), Wrap32(std::int64_t{top} + rect.top), *picture, rect,
                     false, false, false);
  }
}

void TVornCinema::ReleaseSurfaces() { nested_->ReleaseSurfaces(); }

void TVornCinema::RestoreSurfaces() {
  nested_->RestoreSurfaces();
  if (film_ != nullptr && !paused_) film_->SetTime(film_->GetCurrentTime());
}

TVornControl* TVornCinema::HitTest(TPoint point, std::uint32_t mask) {
  if (!GetVisible() || !HitBoundsContain(point, GetScreenLeft(), GetScreenTop())) return nullptr;
  for (int i = GetChildCount() - 1; i >= 0; --i) {
    TVornControl* child = GetChild(i);
    if (IsSystemName(child->GetName())) continue;
    if (TVornControl* hit = child->HitTest(point, mask)) return hit;
  }
  return HitsSelf(point, mask) ? this : nullptr;
}

std::int64_t TVornCinema::SavedRecordBytes() const {
  return TVornControl::SavedRecordBytes() + SavedTextBytes(source_) + SavedTextBytes(on_play_end_) +
         SavedTextBytes(on_idle_);
}

void TVornCinema::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  WriteStrToStream(stream, source_);
  WriteBoolToStream(stream, repeat_);
  WriteBoolToStream(stream, paused_);
  WriteBoolToStream(stream, auto_scrap_);
  WriteStrToStream(stream, on_play_end_);
  WriteStrToStream(stream, on_idle_);
  WriteIntToStream(stream, SavedIndex());
  WriteBoolToStream(stream, rewind_on_load_);
  WriteIntToStream(stream, volume_);
  WriteBoolToStream(stream, mute_on_load_);
  WriteBoolToStream(stream, ended_);
}

void TVornCinema::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  // The saved size stands where no film gives one (the file gone, or none named).
  SizeNested();
  ApplySavedFileName(*this, &TVornCinema::SetSource, ReadStrFromStream(stream));
  repeat_ = ReadBoolFromStream(stream);
  paused_ = ReadBoolFromStream(stream);
  auto_scrap_ = ReadBoolFromStream(stream);
  on_play_end_ = ReadStrFromStream(stream);
  if (version > 103) on_idle_ = ReadStrFromStream(stream);
  if (version > 116) {
    const std::int32_t frame = ReadIntFromStream(stream);
    rewind_on_load_ = ReadBoolFromStream(stream);
    if (frame > 0 && !rewind_on_load_) SetIndex(frame);
  }
  std::int32_t volume = volume_;
  if (version <= 128) {
    mute_on_load_ = false;
  } else {
    volume = ReadIntFromStream(stream);
    mute_on_load_ = ReadBoolFromStream(stream);
  }
  if (mute_on_load_) volume = 0;
  SetVolume(volume);
  if (version > 132) ended_ = ReadBoolFromStream(stream);
}

}  // namespace vorn
