#include "components/pelk_collection.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <limits>
#include <map>
#include <string>
#include <tuple>

#include "components/component_area.h"
#include "components/picture_paint.h"
#include "components/picture_surface.h"
#include "components/unreadable_file.h"
#include "components/vorn_base_list.h"
#include "engine/project.h"
#include "engine/script_host.h"
#include "engine/stop_look.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/script_faults.h"
#include "foundation/sjis.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vr_file_manager.h"
#include "graphics/dibx.h"
#include "graphics/pelk_frame_list.h"
#include "platform/text_converter.h"

namespace vorn {

TPelkCollection* PelkMan = nullptr;

namespace {

constexpr char kMaskSuffix[] = "?m";
constexpr char kTrimSuffix[] = "?t";
constexpr int kMissingSide = 8;
constexpr std::int32_t kBlack = 0x000000;

std::int64_t SurfaceBytes(TCustomDIBX& surface) {
  return std::int64_t{surface.GetWidth()} * surface.GetHeight() * ((surface.GetBitCount() + 7) / 8);
}

// What a picture's display surfaces may hold: for each pixel of its decoded frames the surface at
// 32 bits and a copy of it converted on the way, its mask and what the display keeps of it; for
// each frame its objects.
constexpr std::int64_t kDisplayBytesPerPixel = 24;
constexpr std::int64_t kDisplayBytesPerFrame = 64 << 10;

std::int64_t DisplayBudget(TPelkFrameList& list) {
  std::int64_t pixels = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const TPelkFrame& frame = list.GetFrame(i);
    pixels += std::int64_t{frame.Width()} * frame.Height();
  }
  return ScopeBudget(pixels, kDisplayBytesPerPixel, kDisplayBytesPerFrame * (list.Count() + 1));
}

}  // namespace

// ---- frames ----

TPelkItemFrame::TPelkItemFrame() = default;
TPelkItemFrame::~TPelkItemFrame() = default;

TCustomDIBX* TPelkItemFrame::Mask() const { return mask_.get(); }

std::int64_t TPelkItemFrame::SizeInBytes() const {
  std::int64_t size = surface_ ? SurfaceBytes(*surface_) : 0;
  if (mask_) size += SurfaceBytes(*mask_);
  return size;
}

void TPelkItemFrame::Draw(TCustomDIBX& target, int x, int y, std::int32_t alpha, bool flip_h, bool flip_v,
                          const TRect& source) const {
  if (surface_) DrawPictureAt(target, x, y, *surface_, source, mask_.get(), alpha, flip_h, flip_v);
}

void TPelkItemFrame::DrawTiled(TCustomDIBX& target, const TRect& rect, std::int32_t alpha, bool flip_v,
                               bool flip_h, std::int32_t start_y, std::int32_t start_x,
                               const TRect& source) const {
  const std::int64_t source_width = std::int64_t{source.right} - source.left;
  const std::int64_t source_height = std::int64_t{source.bottom} - source.top;
  if (source_width <= 0 || source_height <= 0 || rect.right <= rect.left || rect.bottom <= rect.top) return;
  auto wrap = [](std::int64_t start, std::int64_t size) { return ((start % size) + size) % size; };
  std::int64_t line = wrap(start_y, source_height);
  for (std::int64_t y = rect.top; y < rect.bottom;) {
    const std::int64_t h = std::min(source_height - line, std::int64_t{rect.bottom} - y);
    const std::int64_t place_y = flip_v ? std::int64_t{rect.top} + rect.bottom - y - h : y;
    std::int64_t column = wrap(start_x, source_width);
    for (std::int64_t x = rect.left; x < rect.right;) {
      const std::int64_t w = std::min(source_width - column, std::int64_t{rect.right} - x);
      const std::int64_t place_x = flip_h ? std::int64_t{rect.left} + rect.right - x - w : x;
      const TRect piece{static_cast<int>(source.left + column), static_cast<int>(source.top + line),
                        static_cast<int>(source.left + column + w), static_cast<int>(source.top + line + h)};
      Draw(target, static_cast<int>(place_x), static_cast<int>(place_y), alpha, flip_h, flip_v, piece);
      x += w;
      column = 0;
    }
    y += h;
    line = 0;
  }
}

// ---- items ----

TPelkItem::TPelkItem(TPelkCollection& owner, std::string key, std::string file_name, bool trimmed, bool mask)
    : owner_(owner), key_(std::move(key)), file_name_(std::move(file_name)), trimmed_(trimmed), mask_(mask) {}

TPelkItem::~TPelkItem() = default;

TPelkItemFrame* TPelkItem::Frame(int index) const {
  if (index < 0 || index >= FrameCount()) return nullptr;
  return frames_[static_cast<std::size_t>(index)].get();
}

bool TPelkItem::HasUser(const void* user) const {
  return users_.contains(user);
}

std::int64_t TPelkItem::SizeInBytes() const {
  std::int64_t size = 0;
  for (const auto& frame : frames_) size += frame->SizeInBytes();
  return size;
}

void TPelkItem::Release(const void* user) {
  // Released from destructors too: the cache's bookkeeping of an idle picture is never refused.
  const TRefusalsHeld releasing;
  if (users_.erase(user) == 0 || !users_.empty()) return;
  owner_.Count(*this);
  if (no_room_) {
    // Not kept: asked for again, it may find the room others have left.
    owner_.Free(*this);
    return;
  }
  owner_.MakeIdle(*this);
  owner_.Trim();
}

// ---- the collection ----

TPelkCollection::TPelkCollection(TVornBaseList* scene) : scene_(scene) {}

TPelkCollection::~TPelkCollection() {
  // Every user releases its pictures before the cache goes (the scene is freed first).
  assert(UserTotal() == 0);
  idle_.clear();
  items_.clear();
}

std::int64_t TPelkCollection::RecountInUseBytes() const {
  std::int64_t total = 0;
  for (const auto& [key, item] : items_) {
    if (item->UserCount() > 0) total += item->SizeInBytes();
  }
  return total;
}

void TPelkCollection::Count(TPelkItem& item) {
  const std::int64_t now = item.users_.empty() ? 0 : item.SizeInBytes();
  in_use_bytes_ += now - item.counted_bytes_;
  item.counted_bytes_ = now;
  if (scene_ != nullptr) scene_->SetPictureBytes(in_use_bytes_);
}

int TPelkCollection::UserTotal() const {
  int total = 0;
  for (const auto& [key, item] : items_) total += item->UserCount();
  return total;
}

std::string TPelkCollection::KeyOf(std::string_view name, bool trimmed, bool mask) {
  std::string key(name);
  if (mask) key += kMaskSuffix;
  if (trimmed) key += kTrimSuffix;
  return key;
}

std::string TPelkCollection::FileKey(const std::string& name) const {
  TProject* project = CurrentProject();
  std::string identity = project != nullptr ? project->Files().FileIdentity(name) : std::string();
  return identity.empty() ? "name:" + Cp932LowerCase(name) : identity;
}

std::string TPelkCollection::LookupKey(const std::string& name, bool trimmed, bool mask) const {
  return VariantKey(FileKey(name), trimmed, mask);
}

std::string TPelkCollection::VariantKey(const std::string& file_key, bool trimmed, bool mask) {
  // The variant first: a host path may end in anything.
  return std::string{mask ? 'm' : '-', trimmed ? 't' : '-', ' '} + file_key;
}

TPelkItem* TPelkCollection::Find(std::string_view key) const {
  std::string_view name = key;
  const auto cut = [&name](std::string_view suffix) {
    if (!name.ends_with(suffix)) return false;
    name.remove_suffix(suffix.size());
    return true;
  };
  const bool trimmed = cut(kTrimSuffix);
  const bool mask = cut(kMaskSuffix);
  const auto it = items_.find(LookupKey(std::string(name), trimmed, mask));
  return it != items_.end() ? it->second.get() : nullptr;
}

TPelkItem& TPelkCollection::Acquire(const void* user, const std::string& name, bool trimmed, bool mask) {
  // Resolving what a name opens asks the file system several times: a scene of many images of one
  // picture (a saved game's, a script's loop) asks it once while the picture is held.
  std::string spelling = VariantKey(name, trimmed, mask);
  auto it = items_.end();
  if (const auto known = spellings_.find(spelling); known != spellings_.end()) {
    it = items_.find(known->second);
    // An idle picture is found again only through what the name opens now.
    if (it != items_.end() && it->second->UserCount() == 0) it = items_.end();
  }
  if (it == items_.end()) {
    std::string lookup = LookupKey(name, trimmed, mask);
    it = items_.find(lookup);
    if (it == items_.end()) {
      auto made = std::make_unique<TPelkItem>(*this, KeyOf(name, trimmed, mask), name, trimmed, mask);
      TPelkItem& item = *made;
      item.lookup_key_ = lookup;
      it = items_.emplace(std::move(lookup), std::move(made)).first;
      try {
        Load(item);
      } catch (...) {
        // Nothing half-made stays behind: the next acquire tries again.
        items_.erase(it);
        throw;
      }
    }
    RememberSpelling(std::move(spelling), it->first);
  }
  TPelkItem& item = *it->second;
  const bool first_user = item.users_.empty();
  item.users_.insert(user);
  LeaveIdle(item);
  // The bytes are counted when the first user comes (every later change of the frames counts them
  // again): counting the frames for each further user would cost users times frames.
  if (first_user) Count(item);
  return item;
}

void TPelkCollection::Purge(std::string_view name) {
  const std::string file_key = FileKey(std::string(name));
  for (const bool mask : {false, true}) {
    for (const bool trimmed : {false, true}) {
      const auto it = items_.find(VariantKey(file_key, trimmed, mask));
      TPelkItem* item = it != items_.end() ? it->second.get() : nullptr;
      if (item != nullptr && item->IsIdle()) Free(*item);
    }
  }
}

void TPelkCollection::MakeIdle(TPelkItem& item) {
  if (item.idle_) return;
  item.idle_size_ = item.SizeInBytes();
  item.idle_place_ = idle_.insert(idle_.end(), &item);
  item.idle_ = true;
  idle_bytes_ += item.idle_size_;
}

void TPelkCollection::LeaveIdle(TPelkItem& item) {
  if (!item.idle_) return;
  idle_.erase(item.idle_place_);
  idle_bytes_ -= item.idle_size_;
  item.idle_ = false;
  item.idle_size_ = 0;
}

void TPelkCollection::Trim() {
  while (idle_.size() > 1 && idle_bytes_ > kIdleLimitBytes) Free(*idle_.front());
}

void TPelkCollection::Free(TPelkItem& item) {
  LeaveIdle(item);
  items_.erase(item.lookup_key_);
}

void TPelkCollection::RememberSpelling(std::string spelling, const std::string& lookup) {
  if (spellings_.size() >= 2 * items_.size() + 64) {
    std::erase_if(spellings_, [this](const auto& entry) { return !items_.contains(entry.second); });
  }
  // The picture is made and about to be given out: a refusal now would leave it without a user.
  const TRefusalsHeld held;
  spellings_.insert_or_assign(std::move(spelling), lookup);
}

bool TPelkCollection::ReadPicture(const std::string& name, TStream& stream, std::uint32_t& identification_code) const {
  TProject* project = CurrentProject();
  if (project == nullptr) return false;
  if (!project->Files().Exists(name)) {
    LogFileFault("picture", name, FileFault::kNotInProject);
    return false;
  }
  project->Files().LoadToStream(stream, name);
  identification_code = static_cast<std::uint32_t>(project->settings.identification_code);
  return true;
}

bool TPelkCollection::Decode(const TPelkItem& item, TPelkFrameList& list) const {
  // A picture that cannot be read or decoded is one the project does not hold (unreadable_file.h).
  // Its frames may each be 2^26 pixels, which a few bytes of compressed rows can claim and fill:
  // the checked sizes, not the stored bytes, are what a picture may honestly hold.
  const auto decode = [&] {
    TMemoryStream stream;
    std::uint32_t identification_code = 0;
    if (!ReadPicture(item.FileName(), stream, identification_code)) return false;
    stream.SetPosition(0);
    list.IdentificationCode = identification_code;
    list.StopAsked = [look = TStopLook()]() mutable { return look.Asked(); };
    // The loader's own conversion would give every keyed frame an alpha plane and so erase the
    // difference between the plain and the mask variant: convert here instead.
    list.LoadFromStream(stream, false, false);
    if (item.IsMaskVariant()) list.MakeAlphaAll();
    if (cg_dither_) {
      const int bits = PictureBitCount(scene_);
      for (int i = 0; i < list.Count(); ++i) {
        TPelkFrame& frame = list.GetFrame(i);
        if (frame.HasAlpha() || frame.TransparentColor < 0) frame.ConvertTo(bits, true);
      }
    }
    return true;
  };
  try {
    return WithinScope(TMemoryScopeKind::kPicture, kMaxScopeBytes, decode, [&] {
      LogUnreadableFile(item.FileName(), EMemoryBudget());
      return false;
    });
  } catch (const EVrFileNotFound&) {
    return false;  // gone between the look-up and the read
  } catch (const EPelkStopped&) {
    return false;  // the player is ending: no fault of the file
  } catch (const Exception& error) {
    LogUnreadableFile(item.FileName(), error);
    return false;
  }
}

bool TPelkCollection::HasRoomFor(const TPelkItem& item, TPelkFrameList& list) const {
  if (scene_ == nullptr) return true;
  const std::int64_t pixel_bytes = (PictureBitCount(scene_) + 7) / 8;
  std::int64_t bytes = 0;
  for (int i = 0; i < list.Count(); ++i) {
    TPelkFrame& frame = list.GetFrame(i);
    const std::int64_t per_pixel = pixel_bytes + (frame.HasAlpha() || item.IsMaskVariant() ? 1 : 0);
    bytes += PixelBytes(AreaPixels(frame.Width(), frame.Height()), per_pixel);
    if (bytes > kMaxSceneAreaBytes - scene_->BudgetAreaBytes()) {
      const TPelkFrame& first = list.GetFrame(0);
      LogScriptMistake("picture " + platform::Cp932ToUtf8(item.FileName()) + ": " +
                       AreaText(first.Width(), first.Height()) +
                       (list.Count() > 1 ? " in " + std::to_string(list.Count()) + " frames" : std::string()) +
                       " is more than the scene has room for: made empty");
      return false;
    }
  }
  return true;
}

void TPelkCollection::FillFrame(const TPelkItem& item, TPelkFrame& source, TPelkItemFrame& frame) const {
  source.AssignTo(*frame.surface_);
  frame.surface_->ColorKey = source.TransparentColor >= 0 ? frame.surface_->ColorToPixel(source.TransparentColor) : -1;
  if (source.HasAlpha() || item.IsMaskVariant()) {
    if (!frame.mask_) frame.mask_ = std::make_unique<TDIBX>();
    source.AssignAlphaTo(*frame.mask_);
  }
  frame.transparent_color_ = source.TransparentColor;
  frame.delay_ = std::max<std::int32_t>(1, source.Delay);
}

void TPelkCollection::MakeBlank(const TPelkItem& item, TPelkItemFrame& frame) const {
  frame.surface_ = MakePictureSurface(scene_);
  frame.surface_->SetSize(kMissingSide, kMissingSide, frame.surface_->GetBitCount());
  frame.surface_->Fill(static_cast<std::uint32_t>(frame.surface_->ColorToPixel(kBlack)));
  frame.surface_->ColorKey = frame.surface_->ColorToPixel(kBlack);
  frame.transparent_color_ = kBlack;
  frame.offset_x_ = frame.offset_y_ = 0;
  if (item.IsMaskVariant() || frame.mask_) {
    if (!frame.mask_) frame.mask_ = std::make_unique<TDIBX>();
    frame.mask_->SetSize(kMissingSide, kMissingSide, 8);
    frame.mask_->Fill(0);
  }
}

void TPelkCollection::Blank(TPelkItem& item) {
  // The old surfaces belong to the display mode that has gone and cannot be drawn on the new one:
  // without the file to read again, the frames draw nothing until it comes back.
  LogLine("The picture " + platform::Cp932ToUtf8(item.FileName()) +
          " is gone and draws nothing until the display is restored with it present");
  for (auto& frame : item.frames_) MakeBlank(item, *frame);
}

void TPelkCollection::Load(TPelkItem& item) {
  item.frames_.clear();
  item.total_delay_ = 0;
  item.width_ = item.height_ = 0;
  TPelkFrameList list;
  // The display surfaces are the picture's too: made in a scope of its own kind, as large as the
  // decoded frames make them.
  const auto make_frames = [&] {
    item.width_ = list.GetFrame(0).Width();
    item.height_ = list.GetFrame(0).Height();
    std::int64_t total = 0;
    // Plain frames alike show the same pixels: the first of them is made, the others share it.
    // Its one pixel (depth, raw value, colour) decides every pixel the frame's surface is filled with.
    using PlainKey = std::tuple<int, std::uint32_t, std::uint32_t, int, int, std::int32_t, int>;
    std::map<PlainKey, int> plain_made;
    for (int i = 0; i < list.Count(); ++i) {
      TPelkFrame& source = list.GetFrame(i);
      auto frame = std::make_unique<TPelkItemFrame>();
      if (TDIBSurface* sample = source.PlainSample(); sample != nullptr && !sample->GetEmpty()) {
        const std::uint32_t pixel = sample->GetPixel(0, 0);
        std::uint8_t red = 0, green = 0, blue = 0;
        sample->PixelToRGB8(pixel, true, red, green, blue);
        const PlainKey key{sample->GetBitCount(), pixel, red | (green << 8) | (blue << 16), source.Width(),
                           source.Height(), source.TransparentColor, source.PlainAlpha()};
        const auto [place, added] = plain_made.try_emplace(key, i);
        TPelkFrame& first = list.GetFrame(place->second);
        if (!added && first.Rects1 == source.Rects1 && first.Rects2 == source.Rects2) {
          const TPelkItemFrame& made = *item.frames_[static_cast<std::size_t>(place->second)];
          frame->surface_ = made.surface_;
          frame->mask_ = made.mask_;
          frame->transparent_color_ = source.TransparentColor;
          frame->delay_ = std::max<std::int32_t>(1, source.Delay);
          total += frame->delay_;
          item.frames_.push_back(std::move(frame));
          continue;
        }
      }
      if (item.IsTrimmed()) {
        const TRect crop = source.CropToContent();
        frame->offset_x_ = crop.left;
        frame->offset_y_ = crop.top;
      }
      frame->surface_ = MakePictureSurface(scene_);
      FillFrame(item, source, *frame);
      total += frame->delay_;
      item.frames_.push_back(std::move(frame));
    }
    item.total_delay_ = static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
    return true;
  };
  if (Decode(item, list)) {
    if (list.Count() == 0) return;
    if (!HasRoomFor(item, list)) {
      item.no_room_ = true;
    } else if (WithinScope(TMemoryScopeKind::kPicture, DisplayBudget(list), make_frames, [&] {
                 LogUnreadableFile(item.FileName(), EMemoryBudget());
                 return false;
               })) {
      return;
    }
  }
  item.frames_.clear();
  auto frame = std::make_unique<TPelkItemFrame>();
  MakeBlank(item, *frame);
  item.total_delay_ = frame->delay_;
  item.width_ = item.height_ = kMissingSide;
  item.frames_.push_back(std::move(frame));
}

void TPelkCollection::Reload(TPelkItem& item, bool new_surfaces) {
  if (item.no_room_) {
    if (new_surfaces) {
      for (auto& frame : item.frames_) MakeBlank(item, *frame);
    }
    return;
  }
  TPelkFrameList list;
  try {
    if (!Decode(item, list)) {
      if (new_surfaces) Blank(item);
      return;
    }
  } catch (const std::exception& error) {
    LogLine("The picture " + platform::Cp932ToUtf8(item.FileName()) +
            " could not be read again and keeps its old frames: " + ErrorText(error));
    return;
  }
  // Users may hold frames: the frame array itself never changes here, whatever the file now holds.
  const int count = std::min(list.Count(), item.FrameCount());
  ++item.revision_;
  const auto refill = [&] {
    for (int i = 0; i < count; ++i) {
      TPelkFrame& source = list.GetFrame(i);
      TPelkItemFrame& frame = *item.frames_[static_cast<std::size_t>(i)];
      const bool keyed_only = source.TransparentColor >= 0 && !source.HasAlpha();
      if (!new_surfaces && keyed_only) continue;
      frame.offset_x_ = frame.offset_y_ = 0;
      if (item.IsTrimmed() && (source.TransparentColor >= 0 || source.HasAlpha())) {
        const TRect crop = source.CropToContent();
        frame.offset_x_ = crop.left;
        frame.offset_y_ = crop.top;
      }
      // A surface shared by plain frames alike is theirs no more: the file read again may differ.
      if (new_surfaces || frame.surface_.use_count() > 1) frame.surface_ = MakePictureSurface(scene_);
      if (frame.mask_.use_count() > 1) frame.mask_.reset();
      FillFrame(item, source, frame);
    }
  };
  WithinScope(TMemoryScopeKind::kPicture, DisplayBudget(list), refill, [&] {
    LogUnreadableFile(item.FileName(), EMemoryBudget());
    // The old surfaces cannot be drawn on a new display.
    if (new_surfaces) {
      for (auto& frame : item.frames_) MakeBlank(item, *frame);
    }
  });
}

void TPelkCollection::SetCGDither(bool flag) {
  if (flag == cg_dither_) return;
  cg_dither_ = flag;
  for (auto& [key, item] : items_) {
    Reload(*item, false);
    Count(*item);
  }
}

void TPelkCollection::SaveToStream(TStream& stream) const { WriteByteToStream(stream, cg_dither_ ? 1 : 0); }

void TPelkCollection::LoadFromStream(TStream& stream, std::int32_t version) {
  if (version > 100) SetCGDither(ReadByteFromStream(stream) != 0);
}

void TPelkCollection::ReleaseSurfaces() {
  for (auto& [key, item] : items_) {
    for (auto& frame : item->frames_) {
      if (frame->surface_) frame->surface_->Release();
    }
  }
}

void TPelkCollection::RestoreSurfaces() {
  for (auto& [key, item] : items_) {
    Reload(*item, true);
    Count(*item);
  }
}

}  // namespace vorn
