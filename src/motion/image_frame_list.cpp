#include "motion/image_frame_list.h"

#include <cmath>
#include <memory>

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

std::int32_t TImageFrame::GetWidth() const { return frame_.Surface().GetWidth(); }
std::int32_t TImageFrame::GetHeight() const { return frame_.Surface().GetHeight(); }
TPoint TImageFrame::GetOffset() const { return {frame_.OffsetX(), frame_.OffsetY()}; }

std::int32_t TImageFrame::GetDuration() const {
  const double ticks = std::nearbyint(static_cast<double>(frame_.Delay()) / kFilmTickMs);
  return ticks < 1.0 ? 1 : ClampToInt32(static_cast<std::int64_t>(ticks));
}

TImageFrameList::~TImageFrameList() {
  ReleaseShownComponent();
  if (item_ != nullptr) item_->Release(this);
}

void TImageFrameList::ClearFrames() {
  TCustomImageFrameList::ClearFrames();
  TPelkItem* item = item_;
  item_ = nullptr;
  width_ = 0;
  height_ = 0;
  if (item != nullptr) item->Release(this);
}

std::uint32_t TImageFrameList::DurationsRevision() const { return item_ != nullptr ? item_->Revision() : 0; }

void TImageFrameList::SetSource(const std::string& value) {
  if (value == source_) return;
  const std::string previous = source_;
  source_ = value;
  ReleaseComponent();
  const std::int32_t kept_length = GetLength();
  ClearFrames();
  std::int64_t total = 0;
  if (!value.empty() && PelkMan != nullptr) {
    item_ = &PelkMan->Acquire(this, value, false, false);
    width_ = item_->Width();
    height_ = item_->Height();
    for (int i = 0; i < item_->FrameCount(); ++i) {
      auto frame = std::make_unique<TImageFrame>(*this, *item_->Frame(i));
      total += frame->GetDuration();
      AddFrame(std::move(frame));
    }
  }
  const std::int32_t sum = ClampToInt32(total);
  SetLength(kept_length > 0 ? kept_length : sum);
  SetLoopPeriod(sum);
  SourceLoaded(previous);
}

void TImageFrameList::Prepare() {
  const std::int32_t length = GetLength();
  const std::string source = source_;
  SetSource({});
  SetSource(source);
  SetLength(length);
}

void TImageFrameList::CollectFiles(THashCollection& collection) {
  if (source_.empty() || collection.Find(source_) != nullptr) return;
  if (GetScriptFiles().FileExists(source_)) AddNamedItem(collection, source_);
}

TVornControl* TImageFrameList::GetOrCreateComponent() {
  return HeldOrNewComponent([](TVornBaseList& scene) -> TVornControl* { return CreateObject<TVornImage>(scene); });
}

bool TImageFrameList::CapturesMask() const {
  const TVornControl* target = Film().GetTarget();
  return target == nullptr || target->TakesFilmCaptureMask();
}

void TImageFrameList::ApplyFrameSurface(TVornControl& target, const TImageFrame& frame) {
  auto* image = dynamic_cast<TVornCustomImage*>(&target);
  if (image == nullptr) return;
  const TPelkItemFrame& source = frame.Frame();
  image->SetExternalSurface(&source.Surface());
  image->SetExternalMask(source.Mask());
  const std::int32_t key = source.TransparentColor();
  if (TCustomDIBX* surface = image->GetImage()) surface->ColorKey = key < 0 ? -1 : surface->ColorToPixel(key);
}

void TImageFrameList::ApplyKeyFrame(std::int32_t t, int key) {
  const auto* frame = static_cast<const TImageFrame*>(GetFrame(key));
  const TImageTrackValues v = ValuesAt(t, frame->GetOffset());
  if (Film().IsDirect()) {
    TVornControl* target = Film().GetTarget();
    if (target == nullptr) return;
    ApplyFrameSurface(*target, *frame);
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
  // keeps it; Prepare takes the picture again from the cache, which kept it.
  if (ReadStr(stream, name)) SetSource(name.empty() ? name : ResolveFilmPath(name, folder));
  LoadOwnPart(stream, version);
}

}  // namespace vorn
