/*
 * Runs a map image control: it draws a picture, and while one of the regions from a region file is
 * hovered it overlays a hover picture through that region only, with the region cut out of the
 * base picture. The region files are parsed once and shared by every map image that names them,
 * through a process-wide cache indexed by the spelling given and by the file's identity. Mouse
 * moves and arrow keys pick the hovered region, posting ONMAPOUT and ONMAPIN. A press, Return or
 * Space selects it, setting the selected text and index and posting ONSELECT. Selecting with
 * auto-scrap or cancelling starts closing, which Tick completes over the following ticks.
 */
#include "components/vorn_map_image.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "components/pelk_collection.h"
#include "components/picture_paint.h"
#include "components/region_coverage.h"
#include "components/region_mask.h"
#include "components/unreadable_file.h"
#include "components/vorn_base_list.h"
#include "engine/param_collection.h"
#include "engine/project.h"
#include "foundation/array_string.h"
#include "foundation/log_line.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"
#include "foundation/vr_file_manager.h"
#include "graphics/dibx.h"
#include "platform/key_codes.h"
#include "platform/text_converter.h"

namespace vorn {

// A region file's regions and the coverages of those hovered so far: a coverage is walked at the
// first hover of its region and kept while any map image holds the file.
struct TSharedRegionFile {
  // Regions are read once per file and are not changed afterwards.
  std::vector<TMapRegion> regions;
  // Mutable so that holders of a const file can still add a coverage the first time a region is
  // hovered.
  mutable TKeptCoverages coverages;
};

namespace {

using platform::kVkDown;
using platform::kVkEscape;
using platform::kVkLeft;
using platform::kVkReturn;
using platform::kVkRight;
using platform::kVkSpace;
using platform::kVkUp;

// Fields that joined the record after these versions.
constexpr std::int32_t kLastVersionWithoutMapIdle = 103;
// Records of version 115 and later carry the close state at their end.
constexpr std::int32_t kLastVersionWithoutCloseState = 114;

// A left press selects only when the ignore-mouse mode is IM_NONE or IM_RCLICK.
bool TakesMapPress(std::uint8_t mode) { return mode == IM_NONE || mode == IM_RCLICK; }
// A right-click cancel is taken only under IM_NONE or IM_LCLICK.
bool MayCancel(std::uint8_t mode) { return mode == IM_NONE || mode == IM_LCLICK; }

// Keys of regions that do not own them: entries of regions nobody holds any more go before the
// index would double.
class TRegionIndex {
 public:
  // Null both for an unknown key and for a key whose file every holder has released; the weak
  // pointer never keeps a file alive.
  std::shared_ptr<const TSharedRegionFile> Find(const std::string& key) const {
    const auto found = entries_.find(key);
    return found != entries_.end() ? found->second.lock() : nullptr;
  }
  void Remember(const std::string& key, const std::shared_ptr<const TSharedRegionFile>& regions) {
    // Expired entries are pruned only once the map reaches twice the live count of the last prune
    // plus 64. With 10 entries kept, pruning waits for 84; if all 84 are still held, the next
    // prune waits for 232.
    if (entries_.size() >= 2 * kept_ + 64) {
      std::erase_if(entries_, [](const auto& entry) { return entry.second.expired(); });
      kept_ = entries_.size();
    }
    // Overwrites an entry for the same key, whether it expired or pointed at another file.
    entries_.insert_or_assign(key, regions);
  }
  void Clear() {
    entries_.clear();
    kept_ = 0;
  }

 private:
  std::unordered_map<std::string, std::weak_ptr<const TSharedRegionFile>> entries_;
  std::size_t kept_ = 0;
};

// The region files in use, each parsed once however many map images name it: by the spelling a
// map gave (found again without asking the file system) and by the file that spelling opens.
struct TRegionFileCache {
  // Only compared, to tell when the project changed; a different project empties both indexes.
  const TProject* project = nullptr;
  TRegionIndex spellings;
  TRegionIndex files;
};

TRegionFileCache& RegionFiles() {
  // A single cache shared by all map images, built on first use.
  static TRegionFileCache cache;
  return cache;
}

// The regions of the file the project opens by that name; null when it holds no such file. A
// malformed file raises ERegionFileError, as reading it does.
std::shared_ptr<const TSharedRegionFile> SharedRegionFile(TProject& project, const std::string& name) {
  TRegionFileCache& cache = RegionFiles();
  if (cache.project != &project) {
    cache.spellings.Clear();
    cache.files.Clear();
    cache.project = &project;
  }
  // A known spelling skips the file check and the identity lookup.
  if (std::shared_ptr<const TSharedRegionFile> regions = cache.spellings.Find(name)) return regions;
  if (!project.CheckFile(name)) return nullptr;
  // Two spellings that open the same file share a single parse through this identity; an empty
  // identity shares by spelling only.
  const std::string identity = project.Files().FileIdentity(name);
  std::shared_ptr<const TSharedRegionFile> regions = identity.empty() ? nullptr : cache.files.Find(identity);
  if (regions == nullptr) {
    TMemoryStream stream;
    project.Files().LoadToStream(stream, name);
    // Rewound so that the region reader starts at the file's first byte.
    stream.SetPosition(0);
    auto file = std::make_shared<TSharedRegionFile>();
    file->regions = ReadRegionFile(stream, name);
    regions = std::move(file);
    // The index holds weak references only, so the parsed file lives as long as some map image's
    // regions_ points at it.
    if (!identity.empty()) cache.files.Remember(identity, regions);
  }
  // Remembered even after an identity hit, so the next lookup by this spelling returns at once.
  cache.spellings.Remember(name, regions);
  return regions;
}

}  // namespace

TVornMapImage::TVornMapImage(TVornBaseList* owner) : TVornControl(owner), pictures_(owner), hovers_(owner) {}

TVornMapImage::~TVornMapImage() = default;

void TVornMapImage::Create(std::unique_ptr<TVornObject> self) {
  TVornBaseList* scene = GetOwner();
  TVornControl::Create(std::move(self));
  // AddUnique keeps the image listed at most once among the scene's menus.
  if (scene != nullptr) scene->Menus().AddUnique(this);
}

void TVornMapImage::Destroying() {
  // Its picture must not stay on the layer once it is gone.
  Invalidate();
  // Drops the image from the scene's menus list before the base teardown.
  if (TVornBaseList* scene = GetOwner()) scene->Menus().Remove(this);
  TVornControl::Destroying();
}

// ---- sources ----

void TVornMapImage::LoadList(TVornImageList& list, std::vector<TPreparedMask>& prepared, const std::string& name) {
  // One prepared mask slot per frame of the newly loaded list, all starting empty.
  prepared.clear();
  list.Clear();
  // An empty name is no picture (the cache would answer a blank stand-in frame).
  if (!name.empty()) list.LoadFromFile(name, true);
  prepared.resize(static_cast<std::size_t>(list.Count()));
  // Playback starts at the first frame.
  if (list.Count() > 0) list.SetIndex(0);
}

int TVornMapImage::RegionCount() const {
  return regions_ != nullptr ? static_cast<int>(regions_->regions.size()) : 0;
}

// Requires regions_ to be set and index within [0, RegionCount()).
const TMapRegion& TVornMapImage::Region(int index) const { return regions_->regions[static_cast<std::size_t>(index)]; }

void TVornMapImage::SetSource(const std::string& value) {
  if (value == source_) return;
  Invalidate();
  source_ = value;
  // A missing or empty picture leaves the control at 0 by 0.
  StoreWidth(0);
  StoreHeight(0);
  LoadList(pictures_, picture_masks_, value);
  const TVornImageData* first = pictures_.GetItem(0);
  if (first == nullptr) return;
  // The control takes the size of the first frame.
  StoreWidth(first->Frame().Surface().GetWidth());
  StoreHeight(first->Frame().Surface().GetHeight());
  Invalidate();
}

void TVornMapImage::SetHoverSource(const std::string& value) {
  if (value == hover_source_) return;
  hover_source_ = value;
  LoadList(hovers_, hover_masks_, value);
}

void TVornMapImage::SetMapSource(const std::string& value) {
  if (value == map_source_) return;
  map_source_ = value;
  // The hole of the region hovered so far goes with it; no ONMAPOUT.
  InvalidateRegionBox(hovered_);
  hovered_ = -1;
  regions_.reset();
  // The once-per-region log notices start over for the new file's regions.
  told_unwalked_.clear();
  TProject* project = CurrentProject();
  if (project == nullptr || value.empty()) return;
  // regions_ stays null, and RegionCount is 0, when the project holds no such file.
  LoadUnlessUnreadable(value, [&] { regions_ = SharedRegionFile(*project, value); });
}

void TVornMapImage::SetAlpha(std::int32_t value) {
  if (value == alpha_) return;
  alpha_ = value;
  Invalidate();
}

void TVornMapImage::SetBrightness(std::int32_t value) {
  if (value == brightness_) return;
  brightness_ = value;
  Invalidate();
}

// ---- hover and selection ----

void TVornMapImage::PostRegionEvent(const std::string& label, std::uint8_t code, int index, TPostKind kind) {
  TVornBaseList* scene = GetOwner();
  // Out-of-range indexes, including -1, post nothing.
  if (scene == nullptr || index < 0 || index >= RegionCount()) return;
  if (!CanPostEvent(scene->Events(), *this, label, code, kind)) return;
  TArrayString arguments;
  // The event gets the region's text, then its index as a decimal string.
  arguments.Add(Region(index).text);
  arguments.Add(std::to_string(index));
  scene->Events().PostEvent(this, label, &arguments, code);
}

void TVornMapImage::InvalidateRegionBox(int index) {
  if (index < 0 || index >= RegionCount() || !GetVisible()) return;
  TVornBase* layer = GetBase();
  const TRect box = Region(index).region.Box();
  if (layer == nullptr || RectIsEmpty(box)) return;
  const std::int64_t left = GetScreenLeft();
  const std::int64_t top = GetScreenTop();
  // The region's box is moved to screen coordinates: a control at screen left 100 with a box
  // starting at 20 invalidates from 120.
  TRect rect{Wrap32(left + box.left), Wrap32(top + box.top), Wrap32(left + box.right), Wrap32(top + box.bottom)};
  // A false answer from the parent means the box lies outside its client area, so nothing is
  // invalidated.
  if (TVornControl* parent = GetParent(); parent != nullptr && !parent->ClipToClient(rect)) return;
  if (const TRect clip = GetClipRect(); !RectIsEmpty(clip)) {
    rect = ClipRectTo(rect, clip);
    if (RectIsEmpty(rect)) return;
  }
  AdjustInvalidRect(rect);
  layer->InvalidateRect(rect);
}

void TVornMapImage::SetHover(int index) {
  if (index == hovered_) return;
  if (hovered_ >= 0) {
    PostRegionEvent(on_map_out_, PR_ONMAPOUT, hovered_, TPostKind::kPlain);
    InvalidateRegionBox(hovered_);
  }
  hovered_ = index;
  // Each newly hovered region restarts the hover animation at frame 0.
  if (hovers_.Count() > 0) hovers_.SetIndex(0);
  // Invalidated after the change, so the new region's box is repainted with the hover picture; -1
  // is ignored.
  InvalidateRegionBox(hovered_);
  if (hovered_ >= 0) PostRegionEvent(on_map_in_, PR_ONMAPIN, hovered_, TPostKind::kPlain);
}

void TVornMapImage::Select() {
  if (hovered_ < 0 || hovered_ >= RegionCount()) return;
  if (TParamCollection* params = CurrentParams()) {
    params->SetSelectedText(Region(hovered_).text);
    params->SetSelectedIndex(hovered_);
  }
  PostRegionEvent(on_select_, PR_ONSELECT, hovered_, TPostKind::kDeduplicated);
  // Auto-scrap closes on selection and blocks events at once, so no further hover or selection
  // follows.
  if (auto_scrap_ != 0) {
    close_state_ = kMapClosing;
    events_blocked_ = true;
  }
}

void TVornMapImage::ClearSelection() {
  if (TParamCollection* params = CurrentParams()) {
    params->SetSelectedText(std::string());
    params->SetSelectedIndex(-1);
  }
}

// ---- input ----

void TVornMapImage::MouseMove() {
  if (!events_blocked_) {
    const TVornBaseList* scene = GetOwner();
    // Without a layer of its own, the image reads the pointer from the scene's active layer.
    const TVornBase* layer = GetBase() != nullptr ? GetBase() : scene != nullptr ? scene->ActiveLayer() : nullptr;
    int found = -1;
    if (layer != nullptr) {
      const std::int64_t x = std::int64_t{layer->Mouse().x} - GetScreenLeft();
      const std::int64_t y = std::int64_t{layer->Mouse().y} - GetScreenTop();
      // The first containing region wins: where regions 1 and 3 overlap, the point hovers region
      // 1.
      for (int i = 0; i < RegionCount() && found < 0; ++i) {
        if (Region(i).region.Contains(Wrap32(x), Wrap32(y))) found = i;
      }
    }
    // While events are blocked, the hover stays as it was.
    SetHover(found);
  }
  TVornControl::MouseMove();
}

void TVornMapImage::MouseOut(TVornObject* next) {
  SetHover(-1);
  TVornControl::MouseOut(next);
}

void TVornMapImage::LBtnDown() {
  if (events_blocked_) return;
  // A paused map ignores presses; keyboard selection below does not check paused_.
  if (TakesMapPress(GetIgnoreMouse()) && paused_ == 0 && hovered_ >= 0) Select();
  TVornControl::LBtnDown();
}

bool TVornMapImage::RightClickCancel() {
  // Returns true only when the cancel is taken; the selection is then cleared to empty text and
  // index -1.
  if (events_blocked_ || !MayCancel(GetIgnoreMouse())) return false;
  events_blocked_ = true;
  ClearSelection();
  close_state_ = kMapClosing;
  return true;
}

void TVornMapImage::KeyRepeat() {
  const TVornBaseList* scene = GetOwner();
  if (!events_blocked_ && scene != nullptr) {
    const int count = RegionCount();
    if (scene->GetKeyPush(kVkUp) || scene->GetKeyPush(kVkLeft)) {
      // Wraps backwards: with 3 regions, both 0 and -1 move to 2.
      if (count > 0) SetHover(hovered_ <= 0 ? count - 1 : hovered_ - 1);
    } else if (scene->GetKeyPush(kVkDown) || scene->GetKeyPush(kVkRight)) {
      // Wraps forwards: with 3 regions, 2 moves to 0, and so does -1.
      if (count > 0) SetHover(hovered_ < 0 || hovered_ >= count - 1 ? 0 : hovered_ + 1);
    } else if ((scene->GetKeyClick(kVkReturn) || scene->GetKeyClick(kVkSpace)) && hovered_ >= 0) {
      Select();
    } else if (rclick_scrap_ != 0 && scene->GetKeyClick(kVkEscape)) {
      // No blocking here: the next tick blocks the events at this close state.
      ClearSelection();
      close_state_ = kMapClosing;
    }
  }
  TVornControl::KeyRepeat();
}

// ---- paint and tick ----

TCustomDIBX* TVornMapImage::PrepareMask(TVornImageData& frame, TPreparedMask& prepared, bool keep_region_only) const {
  // The slot already holds a mask cut for the hovered region, so it is reused as it is.
  if (prepared.index == hovered_ && prepared.mask) return prepared.mask.get();
  const TRegion* region = hovered_ >= 0 && hovered_ < RegionCount() ? &Region(hovered_).region : nullptr;
  // With no region to cut, the mask would be a copy of the frame's own: the frame draws with that,
  // and a screen of map images holds no copy of each picture's size.
  if (region == nullptr) {
    // The buffer is freed and null is returned, so the frame draws with its own mask.
    prepared.mask.reset();
    prepared.index = -1;
    return nullptr;
  }
  if (!prepared.mask) prepared.mask = std::make_unique<TDIBX>();
  TCustomDIBX& picture = frame.Frame().Surface();
  TCustomDIBX* own = frame.GetMask();
  int width = picture.GetWidth();
  int height = picture.GetHeight();
  RegionMaskSize(own, width, height);
  // The base picture gets the region cut out as a hole; the hover picture keeps only the region,
  // so the hover shows through exactly where the base was cut.
  const TRegionMaskMode mode = keep_region_only ? TRegionMaskMode::kOnlyThis : TRegionMaskMode::kHole;
  // A polygon's walk sorts the crossings of every row, a cost a mouse could ask for at each move
  // in and out: it is walked once and kept. The other shapes cost a step a row.
  const bool walked =
      region->Shape() == TRegion::TShape::kPolygon
          ? BuildRegionMask(own, width, height, regions_->coverages.Coverage(hovered_, *region, width, height), mode,
                            *prepared.mask)
          : BuildRegionMask(own, width, height, region, mode, *prepared.mask);
  // A region that cannot be walked is logged once per region of this map file, and the mask is
  // still kept so the next paint does not try again.
  if (!walked) {
    // Sized lazily, to the region count of the current file.
    told_unwalked_.resize(regions_->regions.size());
    if (!told_unwalked_[static_cast<std::size_t>(hovered_)]) {
      told_unwalked_[static_cast<std::size_t>(hovered_)] = true;
      LogLine("map " + platform::Cp932ToUtf8(map_source_) + ": region " + std::to_string(hovered_) +
              " crosses the rows of its picture more than " + std::to_string(TRegion::kMaxSpanCrossings) +
              " times and is not drawn");
    }
  }
  // Stamped so that later paints with the same hover reuse this mask.
  prepared.index = hovered_;
  return prepared.mask.get();
}

void TVornMapImage::DrawFrame(TVornImageList& list, std::vector<TPreparedMask>& prepared, bool keep_region_only) {
  TVornImageData* frame = list.Current();
  const int index = list.GetIndex();
  // Frames without a prepared slot are skipped.
  if (frame == nullptr || index < 0 || static_cast<std::size_t>(index) >= prepared.size()) return;
  TCustomDIBX* mask = PrepareMask(*frame, prepared[static_cast<std::size_t>(index)], keep_region_only);
  // Brightness is pushed to the frame only when it differs.
  if (frame->GetBrightness() != brightness_) frame->SetBrightness(brightness_);
  frame->DrawAsControl(*this, mask);
}

void TVornMapImage::Paint() {
  DrawFrame(pictures_, picture_masks_, false);
  // The hover picture is drawn over the base one only while a region is hovered.
  if (hovered_ >= 0) DrawFrame(hovers_, hover_masks_, true);
  TVornControl::Paint();
}

bool TVornMapImage::PaintExtent(TRect& extent) const {
  // A nonzero low byte of the angle means rotation, for which no rectangular extent is given.
  if ((GetAngle() & 0xFF) != 0) return false;
  extent = GetScreenRect();
  return true;
}

// True only when the opacity draws anything and a picture frame is current.
bool TVornMapImage::DrawsOwnPixels() const { return DrawsAtOpacity(alpha_) && pictures_.Current() != nullptr; }

bool TVornMapImage::Tick() {
  // The base tick always runs first; its result is returned in every state but closed.
  const bool scrap = TVornControl::Tick();
  // Closing takes two ticks: the first blocks events and marks the map closed, and every later
  // tick returns true. Escape relies on this step to block events.
  if (close_state_ == kMapClosing) {
    events_blocked_ = true;
    close_state_ = kMapClosed;
    return scrap;
  }
  if (close_state_ == kMapClosed) return true;
  // With animation paused, no frame advances.
  if (GetAniPaused()) return scrap;
  if (pictures_.Animate()) Invalidate();
  // A hover frame change repaints only the hovered region's box.
  if (hovered_ >= 0 && hovers_.Animate()) InvalidateRegionBox(hovered_);
  return scrap;
}

void TVornMapImage::ForgetPrepared() {
  // The buffers are kept, but each slot is marked for rebuilding at its next paint.
  for (TPreparedMask& prepared : picture_masks_) prepared.index = -1;
  for (TPreparedMask& prepared : hover_masks_) prepared.index = -1;
}

void TVornMapImage::ReleaseSurfaces() {
  pictures_.ReleaseAll();
  hovers_.ReleaseAll();
}

void TVornMapImage::RestoreSurfaces() {
  pictures_.RestoreAll();
  hovers_.RestoreAll();
  // Restored surfaces invalidate every prepared mask, so all are rebuilt when next drawn.
  ForgetPrepared();
}

TCustomDIBX* TVornMapImage::PreparedPictureMask(int frame) const {
  if (frame < 0 || static_cast<std::size_t>(frame) >= picture_masks_.size()) return nullptr;
  return picture_masks_[static_cast<std::size_t>(frame)].mask.get();
}

int TVornMapImage::PreparedPictureIndex(int frame) const {
  if (frame < 0 || static_cast<std::size_t>(frame) >= picture_masks_.size()) return -1;
  return picture_masks_[static_cast<std::size_t>(frame)].index;
}

// ---- record ----

std::int64_t TVornMapImage::SavedRecordBytes() const {
  // Counts the same strings that SaveClassFields writes.
  return TVornControl::SavedRecordBytes() + SavedTextBytes(source_) + SavedTextBytes(hover_source_) +
         SavedTextBytes(map_source_) + SavedTextBytes(on_map_in_) + SavedTextBytes(on_map_out_) +
         SavedTextBytes(on_idle_) + SavedTextBytes(on_select_);
}

void TVornMapImage::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  WriteStrToStream(stream, source_);
  WriteStrToStream(stream, hover_source_);
  WriteStrToStream(stream, map_source_);
  WriteIntToStream(stream, alpha_);
  WriteIntToStream(stream, brightness_);
  WriteStrToStream(stream, on_map_in_);
  WriteStrToStream(stream, on_map_out_);
  WriteByteToStream(stream, auto_scrap_);
  WriteByteToStream(stream, rclick_scrap_);
  WriteStrToStream(stream, on_idle_);
  WriteByteToStream(stream, paused_);
  WriteStrToStream(stream, on_select_);
  // The close state is written last, matching the version check that ends LoadClassFields.
  WriteIntToStream(stream, close_state_);
}

void TVornMapImage::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  // The size saved is the size the scene had, also where the script set it: the picture setter
  // would take the picture's.
  const std::int32_t width = GetWidth();
  const std::int32_t height = GetHeight();
  // The setters reload the pictures and the region file and reset the size, which is why the size
  // was read first.
  ApplySavedFileName(*this, &TVornMapImage::SetSource, ReadStrFromStream(stream));
  ApplySavedFileName(*this, &TVornMapImage::SetHoverSource, ReadStrFromStream(stream));
  ApplySavedFileName(*this, &TVornMapImage::SetMapSource, ReadStrFromStream(stream));
  // The saved size replaces the one the picture setter took.
  StoreWidth(width);
  StoreHeight(height);
  alpha_ = ReadIntFromStream(stream);
  brightness_ = ReadIntFromStream(stream);
  ReadStrFromStream(stream, on_map_in_);
  ReadStrFromStream(stream, on_map_out_);
  auto_scrap_ = ReadByteFromStream(stream);
  rclick_scrap_ = ReadByteFromStream(stream);
  // Records of version 103 or older end after rclick_scrap_; the idle, paused and select fields
  // keep their current values.
  if (version > kLastVersionWithoutMapIdle) {
    ReadStrFromStream(stream, on_idle_);
    paused_ = ReadByteFromStream(stream);
    ReadStrFromStream(stream, on_select_);
  }
  // Older records keep the current close state.
  if (version > kLastVersionWithoutCloseState) close_state_ = ReadIntFromStream(stream);
}

}  // namespace vorn
