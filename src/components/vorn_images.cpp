/*
 * Image components whose picture steps through frames; each state draws on either a frame list
 * loaded from a layered picture or a motion film. TVornCustomImages keeps and saves the frame
 * clock: index, remaining delay, brightness, pause and the expression that lengthens the last
 * frame. TVornImages owns one frame list per state plus state 0's film, and loads a source by its
 * extension. On each Tick it steps the frames, then posts play-end or asks to be scrapped when a
 * non-repeating list ends. Choosing a frame installs its surface, mask and colour key as the
 * control's external picture. Frames must therefore be detached before their list is cleared and
 * retaken after a display restore.
 */
#include "components/vorn_images.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "components/film_seam.h"
#include "components/unreadable_file.h"
#include "components/vorn_base_list.h"
#include "components/vorn_image_list.h"
#include "engine/custom_param.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/vorn_parser.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"

namespace vorn {

namespace {

constexpr char kLayeredImageExtension[] = ".pel";
constexpr char kMotionExtension[] = ".vmn";

}  // namespace

// Returns the text from the last dot on, with ASCII capitals lowered: "A.PEL" gives ".pel", and a
// name without a dot gives an empty string.
std::string PictureExtension(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  std::string extension = name.substr(dot);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

// ---- frame-stepped pictures ----

TVornCustomImages::TVornCustomImages(TVornBaseList* owner) : TVornCustomImage(owner) {}

TVornCustomImages::~TVornCustomImages() = default;

bool TVornCustomImages::IndexInList() const {
  const TVornImageList* list = CurrentList();
  return list != nullptr && index_ >= 0 && index_ < list->Count();
}

std::int32_t TVornCustomImages::GetIndex() const {
  if (const TControlFilm* film = CurrentMotion()) return film->GetTick();
  return index_;
}

// With a film the index is a tick: the value times kFilmTickMs, rounded and clamped to int32, sets
// the film's elapsed time. Otherwise the new frame's delay is added to what is left, so an
// overshoot below 1 shortens the new frame.
void TVornCustomImages::SetIndex(std::int32_t value) {
  if (TControlFilm* film = CurrentMotion()) {
    const double ms = std::nearbyint(static_cast<double>(value) * kFilmTickMs);
    film->SetElapsed(static_cast<std::int32_t>(std::clamp(ms, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                          static_cast<double>(std::numeric_limits<std::int32_t>::max()))));
    return;
  }
  if (value == index_) return;
  // Leaving an index outside the list drops any delay left from it; leaving a shown frame
  // invalidates that frame first.
  if (!IndexInList()) {
    remaining_ = 0;
  } else {
    Invalidate();
  }
  index_ = value;
  if (IndexInList()) {
    TVornImageList& list = *CurrentList();
    TVornImageData& data = *list.GetItem(value);
    // Brightness set while no frame was shown reaches the frame here.
    data.SetBrightness(brightness_);
    SetExternalSurface(data.GetSurface());
    SetExternalMask(data.GetMask());
    SetImageColorKey(data.GetColorKey());
    remaining_ = AddDelay(remaining_, data.GetDelay());
    // A list of one frame never evaluates the wait.
    if (value == list.Count() - 1 && list.Count() > 1 && wait_ && !wait_->Empty()) {
      // The wait on the last frame is the script's own expression, evaluated as it stands now.
      wait_->Execute();
      if (const TCustomParam* result = wait_->Result()) remaining_ = AddDelay(remaining_, result->GetAsInt());
    }
  }
  if (!AutoSizeEnabled()) return;
  const TRect before = GetScreenRect();
  const std::int32_t width = GetWidth();
  const std::int32_t height = GetHeight();
  UpdateAutoWidth();
  UpdateAutoHeight();
  if (width == GetWidth() && height == GetHeight()) return;
  // The old screen rectangle is invalidated on the layer so that the area the old size covered is
  // redrawn.
  if (TVornBase* layer = GetBase(); layer != nullptr && GetVisible()) layer->InvalidateRect(before);
  Invalidate();
}

std::int32_t TVornCustomImages::GetCount() const {
  if (const TControlFilm* film = CurrentMotion()) return film->GetLength();
  const TVornImageList* list = CurrentList();
  return list != nullptr ? list->Count() : 0;
}

void TVornCustomImages::SetBrightness(std::int32_t value) {
  if (value == brightness_) return;
  brightness_ = value;
  if (!IndexInList()) return;
  TVornImageData& data = *CurrentList()->GetItem(index_);
  data.SetBrightness(brightness_);
  SetExternalSurface(data.GetSurface());
  Invalidate();
}

// Pausing or resuming sets the remaining delay to 0, so the next step that runs moves on a frame
// at once.
void TVornCustomImages::SetPaused(bool value) {
  if (value == paused_) return;
  paused_ = value;
  remaining_ = 0;
}

// As with SetPaused, showing or hiding restarts the delay count.
void TVornCustomImages::SetVisible(bool value) {
  TVornCustomImage::SetVisible(value);
  remaining_ = 0;
}

bool TVornCustomImages::GetPlaying() const {
  if (const TControlFilm* film = CurrentMotion()) return !(film->IsEnded() || paused_ || GetAniPaused());
  const TVornImageList* list = CurrentList();
  const std::int64_t last = std::int64_t{list != nullptr ? list->Count() : 0} - 1;
  // Without repeat, the walk has ended at or past the last frame once no delay remains; an empty
  // list with index -1 counts as ended.
  if (!GetRepeat() && index_ >= last && remaining_ < 1) return false;
  return !(paused_ || GetAniPaused());
}

void TVornCustomImages::AssignExpression(TObjectExpression which, const TVornParser& source) {
  if (which != TObjectExpression::kImageDelay) return;
  // The size is measured in bytes over those of an empty expression. The growth over the current
  // wait is checked before the assignment.
  const std::int64_t bytes = SavedExpressionBytes(&source) - SavedExpressionBytes(nullptr);
  CheckRecordGrowth(bytes - wait_bytes_, "a component's expression");
  if (!wait_) wait_ = std::make_unique<TVornParser>();
  wait_->Assign(source);
  wait_bytes_ = bytes;
  RecountSavedRecord();
}

// Returns true only when the last frame has run out and repeat is off. With repeat, the list
// restarts at frame 0 with no carried delay.
bool TVornCustomImages::StepFrames(bool repeat) {
  if (!IndexInList() || !GetVisible() || paused_ || GetAniPaused()) return false;
  if (remaining_ > 0) remaining_ = AddDelay(remaining_, -std::int64_t{FrameDelta});
  while (remaining_ < 1) {
    const TVornImageList* list = CurrentList();
    if (list == nullptr || !IndexInList()) return false;
    const int count = list->Count();
    if (index_ < count - 1) {
      // Two frames or fewer start each frame afresh; longer lists carry the overshoot.
      if (count <= 2) {
        remaining_ = 0;
      } else if (CurrentMotion() == nullptr) {
        // Frames too short to end the walk are passed without being shown: the walk goes on
        // from the one before the frame it stops at.
        const int due = std::min(list->FirstDueAfter(index_, remaining_), count - 1);
        if (due > index_ + 1) {
          remaining_ = AddDelay(remaining_, list->DelaysBetween(index_ + 1, due - 1));
          index_ = due - 1;
        }
      }
      SetIndex(index_ + 1);
      continue;
    }
    if (repeat) {
      remaining_ = 0;
      SetIndex(0);
      return false;
    }
    return true;
  }
  return false;
}

void TVornCustomImages::RetakeFrame() {
  if (!IndexInList()) return;
  TVornImageData& data = *CurrentList()->GetItem(index_);
  SetExternalSurface(data.GetSurface());
  SetExternalMask(data.GetMask());
}

TVornCustomImages::TSavedFrame TVornCustomImages::SavedFrame() const { return {GetIndex(), remaining_}; }

void TVornCustomImages::ShowSavedFrame(const TSavedFrame& saved) {
  SetIndex(saved.index);
  // The setters have added frame delays of their own: the frame goes on as long as it had left.
  remaining_ = saved.remaining;
  // A saved index outside the frames shows nothing rather than a frame it never named.
  if (!IndexInList() && CurrentMotion() == nullptr) {
    SetExternalSurface(nullptr);
    SetExternalMask(nullptr);
  }
}

std::int64_t TVornCustomImages::SavedRecordBytes() const { return TVornCustomImage::SavedRecordBytes() + wait_bytes_; }

// The field order here must match LoadClassFields. A missing wait is written as an empty
// expression so that loading always reads one.
void TVornCustomImages::SaveClassFields(TStream& stream) const {
  TVornCustomImage::SaveClassFields(stream);
  WriteIntToStream(stream, remaining_);
  WriteIntToStream(stream, GetIndex());
  WriteIntToStream(stream, brightness_);
  WriteBoolToStream(stream, paused_);
  if (wait_) {
    wait_->SaveToStream(stream);
  } else {
    TVornParser().SaveToStream(stream);
  }
}

// Fields are set directly without installing a frame; a derived class shows the frame afterwards,
// as TVornImages does with ShowSavedFrame.
void TVornCustomImages::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornCustomImage::LoadClassFields(stream, version);
  remaining_ = ReadIntFromStream(stream);
  index_ = ReadIntFromStream(stream);
  brightness_ = ReadIntFromStream(stream);
  paused_ = ReadBoolFromStream(stream);
  auto wait = std::make_unique<TVornParser>();
  wait->LoadFromStream(stream);
  wait_ = std::move(wait);
  wait_bytes_ = SavedExpressionBytes(wait_.get()) - SavedExpressionBytes(nullptr);
}

// ---- the images component ----

TVornImages::TVornImages(TVornBaseList* owner) : TVornCustomImages(owner) {}

TVornImages::~TVornImages() = default;

void TVornImages::Create(std::unique_ptr<TVornObject> self) {
  // One frame list is made per state, before the base Create runs.
  for (int i = 0; i < StateCount(); ++i) lists_.push_back(std::make_unique<TVornImageList>(GetOwner()));
  TVornCustomImages::Create(std::move(self));
}

void TVornImages::Scrapped() {
  TVornCustomImages::Scrapped();
  if (motion_ != nullptr) motion_->FreeTracks();
}

void TVornImages::Destroying() {
  TVornCustomImages::Destroying();
  // The frames go back to the cache now: the external surface is one of them.
  SetExternalSurface(nullptr);
  SetExternalMask(nullptr);
  for (auto& list : lists_) list->Clear();
  motion_.reset();
}

TVornImageList* TVornImages::ListOf(int state) const {
  if (state < 0 || state >= static_cast<int>(lists_.size())) return nullptr;
  return lists_[static_cast<std::size_t>(state)].get();
}

TVornImageList* TVornImages::CurrentList() const { return ListOf(CurrentState()); }

TControlFilm* TVornImages::CurrentMotion() const { return MotionOf(CurrentState()); }

// The extension is compared lowercased. Only an owned film is started, and an unrecognised source
// on the owning call zeroes the stored size.
void TVornImages::LoadStateSource(int state, const std::string& name, std::unique_ptr<TControlFilm>& film,
                                  bool own_film) {
  const std::string extension = PictureExtension(name);
  if (extension == kLayeredImageExtension) {
    if (TVornImageList* list = ListOf(state)) list->LoadFromFile(name, false);
  } else if (extension == kMotionExtension) {
    film = LoadControlFilm(*this, name);
    if (film != nullptr && own_film) {
      film->Tick();
      film->RestartMotion();
    }
  } else if (own_film) {
    StoreWidth(0);
    StoreHeight(0);
  }
}

// When state 0 is shown, its frame is detached before the list is cleared, because the external
// surface belongs to that list. The first frame is shown again once the new source loads frames.
void TVornImages::SetSource(const std::string& value) {
  if (value == source_) return;
  source_ = value;
  if (CurrentState() == 0) {
    SetIndex(-1);
    SetExternalSurface(nullptr);
    SetExternalMask(nullptr);
  }
  lists_[0]->Clear();
  motion_.reset();
  LoadStateSource(0, value, motion_, true);
  if (CurrentState() == 0 && lists_[0]->Count() > 0) SetIndex(0);
}

// Switching repeat on restarts an ended film, or starts the frames at 0 when no frame of the list
// is current.
void TVornImages::SetRepeat(bool value) {
  if (value == repeat_) return;
  repeat_ = value;
  if (!value) return;
  TControlFilm* film = CurrentMotion();
  if (IndexInList() || film != nullptr) {
    if (film != nullptr && film->IsEnded()) film->RestartMotion();
  } else {
    SetIndex(0);
  }
}

// The base tick's scrap request is kept, and with a film the frames are not stepped here.
bool TVornImages::Tick() {
  const bool scrap = TVornCustomImage::Tick();
  if (CurrentMotion() != nullptr) return scrap;
  if (StepFrames(GetRepeat())) {
    // With auto-scrap, the ended component asks to be scrapped instead of posting play-end.
    if (auto_scrap_) return true;
    PostPlayEnd();
  }
  return scrap;
}

void TVornImages::ReleaseSurfaces() {
  for (auto& list : lists_) list->ReleaseAll();
  TVornCustomImages::ReleaseSurfaces();
}

// Runs in the reverse order of release. The frames' surfaces are new afterwards, so RetakeFrame
// reinstalls the current one.
void TVornImages::RestoreSurfaces() {
  TVornCustomImages::RestoreSurfaces();
  for (auto& list : lists_) list->RestoreAll();
  RetakeFrame();
}

// Counts the three texts that SaveClassFields writes after the base fields.
std::int64_t TVornImages::SavedRecordBytes() const {
  return TVornCustomImages::SavedRecordBytes() + SavedTextBytes(source_) + SavedTextBytes(on_play_end_) +
         SavedTextBytes(SavedImagesIdle());
}

void TVornImages::SaveClassFields(TStream& stream) const {
  TVornCustomImages::SaveClassFields(stream);
  WriteBoolToStream(stream, repeat_);
  WriteBoolToStream(stream, auto_scrap_);
  WriteStrToStream(stream, source_);
  WriteStrToStream(stream, on_play_end_);
  WriteStrToStream(stream, SavedImagesIdle());
}

void TVornImages::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornCustomImages::LoadClassFields(stream, version);
  // Taken before SetSource, which resets the index and delay; ShowSavedFrame puts them back after
  // the source is reloaded.
  const TSavedFrame kept = SavedFrame();
  repeat_ = ReadBoolFromStream(stream);
  auto_scrap_ = ReadBoolFromStream(stream);
  ApplySavedFileName(*this, &TVornImages::SetSource, ReadStrFromStream(stream));
  on_play_end_ = ReadStrFromStream(stream);
  // Records of version 103 or older hold no idle text and leave on_idle_ as it is.
  if (version > 103) on_idle_ = ReadStrFromStream(stream);
  ShowSavedFrame(kept);
}

}  // namespace vorn
