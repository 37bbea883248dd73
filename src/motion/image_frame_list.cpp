/*
 * Plays an image track from a picture held in a shared cache. The track acquires the picture by
 * its source name and reads its frames through one reused frame object. It takes the frames' end
 * ticks from a table shared by every track showing the same picture. Setting the source releases
 * the old picture and component, acquires the new one, and sets the length and loop period from
 * the frames' total duration. At each key frame the interpolated values and the frame's surface go
 * either to the film's direct target or to the track's held image component.
 */
#include "motion/image_frame_list.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "components/film_seam.h"
#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "components/vorn_custom_image.h"
#include "engine/script_files.h"
#include "foundation/clamp_int32.h"
#include "foundation/hash_collection.h"
#include "foundation/stream_encoding.h"
#include "graphics/custom_dibx.h"
#include "motion/film_manager.h"
#include "motion/film_paths.h"

namespace vorn {

// The ends in ticks of one picture's frames (TCustomFrameList::KeyEnds), kept once for every
// image or tile track showing it and made again when the cache reads the picture again.
class TPictureTicks {
 public:
  explicit TPictureTicks(const TPelkItem& item) : item_(item) {}
  ~TPictureTicks();
  TPictureTicks(const TPictureTicks&) = delete;
  TPictureTicks& operator=(const TPictureTicks&) = delete;

  // The table of the picture, made for its first track.
  static std::shared_ptr<TPictureTicks> Of(const TPelkItem& item);

  // Ends and Total rebuild the table first when the picture's revision has moved, so callers see
  // the current delays.
  const std::vector<std::int64_t>& Ends() {
    Refresh();
    return ends_;
  }
  std::int64_t Total() {
    Refresh();
    return total_;
  }

 private:
  // By picture; an entry goes with its table, which its tracks give up before the picture.
  static std::unordered_map<const TPelkItem*, std::weak_ptr<TPictureTicks>>& Tables();
  void Refresh();

  const TPelkItem& item_;
  bool made_ = false;
  std::uint32_t revision_ = 0;
  std::vector<std::int64_t> ends_;
  std::int64_t total_ = 0;
};

// Keys are picture addresses. Entries hold weak pointers, so a table lives only while some track
// holds it.
std::unordered_map<const TPelkItem*, std::weak_ptr<TPictureTicks>>& TPictureTicks::Tables() {
  // Never freed: a track a static object holds may give its table up after the program's end.
  static auto* tables = new std::unordered_map<const TPelkItem*, std::weak_ptr<TPictureTicks>>();
  return *tables;
}

std::shared_ptr<TPictureTicks> TPictureTicks::Of(const TPelkItem& item) {
  // operator[] inserts an empty weak entry on first use, so lock yields null and a new table is
  // made and stored in that slot.
  std::weak_ptr<TPictureTicks>& entry = Tables()[&item];
  std::shared_ptr<TPictureTicks> table = entry.lock();
  if (table == nullptr) {
    table = std::make_shared<TPictureTicks>(item);
    entry = table;
  }
  return table;
}

TPictureTicks::~TPictureTicks() {
  const auto entry = Tables().find(&item_);
  // Only an expired entry is erased, so a live table stored under the same address is kept.
  if (entry != Tables().end() && entry->second.expired()) Tables().erase(entry);
}

void TPictureTicks::Refresh() {
  if (made_ && revision_ == item_.Revision()) return;
  made_ = true;
  revision_ = item_.Revision();
  const int count = item_.FrameCount();
  ends_.clear();
  ends_.reserve(static_cast<std::size_t>(count));
  std::int64_t end = 0;
  // Ends are running sums of the frame durations: durations 2, 1 and 3 give ends 2, 3 and 6 and a
  // total of 6.
  std::int64_t highest = INT64_MIN;
  for (int i = 0; i < count; ++i) {
    end += TImageFrame::DurationOf(*item_.Frame(i));
    highest = std::max(highest, end);
    ends_.push_back(highest);
  }
  total_ = end;
}

std::int32_t TImageFrame::GetWidth() const { return frame_->Surface().GetWidth(); }
std::int32_t TImageFrame::GetHeight() const { return frame_->Surface().GetHeight(); }
TPoint TImageFrame::GetOffset() const { return {frame_->OffsetX(), frame_->OffsetY()}; }

std::int32_t TImageFrame::DurationOf(const TPelkItemFrame& frame) {
  // The delay is divided by the tick length and rounded to the nearest tick. Anything that rounds
  // below one, such as a zero delay, counts as one tick, so each frame lasts at least one tick.
  const double ticks = std::nearbyint(static_cast<double>(frame.Delay()) / kFilmTickMs);
  return ticks < 1.0 ? 1 : ClampToInt32(static_cast<std::int64_t>(ticks));
}

std::int32_t TImageFrame::GetDuration() const { return DurationOf(*frame_); }

TImageFrameList::~TImageFrameList() {
  ReleaseShownComponent();
  // The frame view and the tick table are dropped before the picture is given back, so neither
  // outlives the picture it refers to.
  asked_.reset();
  ticks_.reset();
  if (item_ != nullptr) item_->Release(this);
}

void TImageFrameList::ClearFrames() {
  TCustomImageFrameList::ClearFrames();
  asked_.reset();
  ticks_.reset();
  // item_ is cleared before Release, so the track no longer points at the picture while it is
  // being given back.
  TPelkItem* item = item_;
  item_ = nullptr;
  width_ = 0;
  height_ = 0;
  if (item != nullptr) item->Release(this);
}

std::uint32_t TImageFrameList::DurationsRevision() const { return item_ != nullptr ? item_->Revision() : 0; }

int TImageFrameList::FrameCount() const { return item_ != nullptr ? item_->FrameCount() : 0; }

TCustomFrame* TImageFrameList::GetFrame(int index) const {
  TPelkItemFrame* frame = item_ != nullptr ? item_->Frame(index) : nullptr;
  if (frame == nullptr) return nullptr;
  if (asked_ == nullptr) {
    // A single TImageFrame is reused for every index and repointed on each call. A pointer from an
    // earlier GetFrame therefore shows the frame asked for last.
    asked_ = std::make_unique<TImageFrame>(const_cast<TImageFrameList&>(*this), *frame);
  } else {
    asked_->SetFrame(*frame);
  }
  return asked_.get();
}

const std::vector<std::int64_t>& TImageFrameList::KeyEnds() const {
  static const std::vector<std::int64_t> kNone;
  // Without a picture the track has no key ends.
  return ticks_ != nullptr ? ticks_->Ends() : kNone;
}

std::int32_t TImageFrameList::TotalDuration() const { return ticks_ != nullptr ? ClampToInt32(ticks_->Total()) : 0; }

void TImageFrameList::TakePicture() {
  // Without a source or a picture cache nothing is acquired, and item_ stays as ClearFrames left
  // it.
  if (source_.empty() || PelkMan == nullptr) return;
  item_ = &PelkMan->Acquire(this, source_, false, false);
  width_ = item_->Width();
  height_ = item_->Height();
  ticks_ = TPictureTicks::Of(*item_);
}

void TImageFrameList::SetSource(const std::string& value) {
  if (value == source_) return;
  const std::string previous = source_;
  source_ = value;
  ReleaseComponent();
  // The length is read before ClearFrames. A positive length stays, while 0 becomes the frames'
  // total: durations 2, 1 and 3 give 6. The loop period always becomes the total.
  const std::int32_t kept_length = GetLength();
  ClearFrames();
  TakePicture();
  const std::int32_t sum = TotalDuration();
  SetLength(kept_length > 0 ? kept_length : sum);
  SetLoopPeriod(sum);
  SourceLoaded(previous);
}

void TImageFrameList::Prepare() {
  if (source_.empty()) return;
  ReleaseComponent();
  // The picture is acquired here only when loading did not already take it.
  if (item_ == nullptr) TakePicture();
  SetLoopPeriod(TotalDuration());
  SourceLoaded({});
}

void TImageFrameList::CollectFiles(THashCollection& collection) {
  // Empty and already collected sources are skipped, and only files the script files can find are
  // added.
  if (source_.empty() || collection.Find(source_) != nullptr) return;
  if (GetScriptFiles().FileExists(source_)) AddNamedItem(collection, source_);
}

TVornControl* TImageFrameList::GetOrCreateComponent() {
  return HeldOrNewComponent([](TVornBaseList& scene) -> TVornControl* { return CreateObject<TVornImage>(scene); });
}

bool TImageFrameList::CapturesMask() const {
  const TVornControl* target = Film().GetTarget();
  // Without a target the mask is always captured; with one, the target decides.
  return target == nullptr || target->TakesFilmCaptureMask();
}

void TImageFrameList::ApplyFrameSurface(TVornControl& target, const TImageFrame& frame) {
  auto* image = dynamic_cast<TVornCustomImage*>(&target);
  if (image == nullptr) return;
  const TPelkItemFrame& source = frame.Frame();
  image->SetExternalSurface(&source.Surface());
  image->SetExternalMask(source.Mask());
  const std::int32_t key = source.TransparentColor();
  // A negative transparent colour turns the colour key off with -1; any other colour is converted
  // to the surface's pixel value.
  if (TCustomDIBX* surface = image->GetImage()) surface->ColorKey = key < 0 ? -1 : surface->ColorToPixel(key);
}

void TImageFrameList::ApplyKeyFrame(std::int32_t t, int key) {
  // GetFrame hands back the shared frame object repointed at this key.
  const auto* frame = static_cast<const TImageFrame*>(GetFrame(key));
  const TImageTrackValues v = ValuesAt(t, frame->GetOffset());
  if (Film().IsDirect()) {
    TVornControl* target = Film().GetTarget();
    if (target == nullptr) return;
    ApplyFrameSurface(*target, *frame);
    // The zoom is in 1/256 units, so a zoom of 512 on a 100-pixel frame gives 200. The product is
    // taken in 64 bits and then clamped to 32.
    target->SetWidth(ClampToInt32(std::int64_t{v.zoom_x} * frame->GetWidth() / 256));
    target->SetHeight(ClampToInt32(std::int64_t{v.zoom_y} * frame->GetHeight() / 256));
    target->SetSubPriority(GetPriority());
    target->SetFlipH(GetFlipH());
    target->SetFlipV(GetFlipV());
    target->SetMotionLeft(v.x);
    target->SetMotionTop(v.y);
    target->SetOffsetX(v.offset_x);
    target->SetOffsetY(v.offset_y);
    target->SetZoomX(v.zoom_x);
    target->SetZoomY(v.zoom_y);
    target->SetAngle(v.angle);
    target->SetAlpha(v.alpha);
    ApplyClip(*target, v.clip);
    if (CapturesMask()) target->SetCaptureMask(true);
    return;
  }
  auto* image = dynamic_cast<TVornCustomImage*>(HeldComponent());
  if (image == nullptr) return;
  const TPelkItemFrame& source = frame->Frame();
  TImageFrameValues values;
  values.parent = ComponentParent();
  values.surface = &source.Surface();
  // The clip's width and height become right and bottom edges, with the sums wrapped to 32 bits.
  values.clip = TRect{v.clip.left, v.clip.top, Wrap32(std::int64_t{v.clip.left} + v.clip.width),
                      Wrap32(std::int64_t{v.clip.top} + v.clip.height)};
  values.alpha = v.alpha;
  values.angle = v.angle;
  values.zoom_y = v.zoom_y;
  values.zoom_x = v.zoom_x;
  values.offset_y = v.offset_y;
  values.offset_x = v.offset_x;
  values.top = v.y;
  values.left = v.x;
  values.flip_v = GetFlipV();
  values.flip_h = GetFlipH();
  values.priority = GetPriority();
  values.color_key = source.TransparentColor();
  values.mask = source.Mask();
  ApplyImageFrame(*image, values);
  if (CapturesMask()) image->SetCaptureMask(true);
}

void TImageFrameList::SaveToStream(TStream& stream, const std::string& folder) const {
  TCustomImageFrameList::SaveToStream(stream, folder);
  WriteStrToStream(stream, MakeFilmRelativePath(source_, folder));
  SaveOwnPart(stream);
}

void TImageFrameList::LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) {
  TCustomImageFrameList::LoadFromStream(stream, folder, version);
  std::string name;
  // Taken from the cache now, so a stored length of 0 becomes the frames' total before Prepare
  // keeps it.
  if (ReadStr(stream, name)) SetSource(name.empty() ? name : ResolveFilmPath(name, folder));
  // The track's own part follows the source, matching SaveOwnPart after the source in
  // SaveToStream.
  LoadOwnPart(stream, version);
}

}  // namespace vorn
