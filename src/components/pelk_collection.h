#pragma once

// The layered-image cache: every picture file is decoded once into display surfaces and shared by
// all its users, whatever spelling of its name each uses; pictures nobody uses stay for reuse
// while their total size is small enough.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/rect.h"

namespace vorn {

class TCustomDIBX;
class TDIBX;
class TPelkCollection;
class TPelkFrameList;
class TPelkFrame;
class TStream;
class TVornBaseList;

// One decoded frame: its surface (colour key set from the transparent colour), its 8-bit mask or
// none, its delay and where a trimmed frame lies inside the full picture.
class TPelkItemFrame {
 public:
  TPelkItemFrame();
  ~TPelkItemFrame();

  TCustomDIBX& Surface() const { return *surface_; }
  // The 8-bit mask, or null.
  TCustomDIBX* Mask() const;
  std::int32_t TransparentColor() const { return transparent_color_; }
  std::int32_t Delay() const { return delay_; }
  std::int32_t OffsetX() const { return offset_x_; }
  std::int32_t OffsetY() const { return offset_y_; }

  // The source part at (x, y). With a mask: masked blend below 255, masked copy at 255, masked
  // addition of alpha - 256 from 256; without one the same three modes, keyed when the surface
  // has a key. Nothing outside 1..511.
  void Draw(TCustomDIBX& target, int x, int y, std::int32_t alpha, bool flip_h, bool flip_v,
            const TRect& source) const;
  // Fills the rectangle with copies of the source part, the first row from source line
  // start_y mod its height (columns likewise); flips mirror the pieces' places inside the rectangle.
  void DrawTiled(TCustomDIBX& target, const TRect& rect, std::int32_t alpha, bool flip_v, bool flip_h,
                 std::int32_t start_y, std::int32_t start_x, const TRect& source) const;

  // Bytes of the surface and the mask.
  std::int64_t SizeInBytes() const;

 private:
  friend class TPelkCollection;

  // Shared by the frames of a picture that are one plain colour alike (size, key, alpha level,
  // rectangles): such frames cost the bytes that store them, not a surface each.
  std::shared_ptr<TCustomDIBX> surface_;
  std::shared_ptr<TDIBX> mask_;
  std::int32_t transparent_color_ = -1;
  std::int32_t delay_ = 1;
  std::int32_t offset_x_ = 0;
  std::int32_t offset_y_ = 0;
};

// One cached picture, named by its key (file name, then "?m" for the mask variant, then "?t" for
// the trimmed one). Users are opaque references, each counted once.
class TPelkItem {
 public:
  TPelkItem(TPelkCollection& owner, std::string key, std::string file_name, bool trimmed, bool mask);
  ~TPelkItem();
  TPelkItem(const TPelkItem&) = delete;
  TPelkItem& operator=(const TPelkItem&) = delete;

  const std::string& Name() const { return key_; }
  const std::string& FileName() const { return file_name_; }
  bool IsTrimmed() const { return trimmed_; }
  bool IsMaskVariant() const { return mask_; }

  int FrameCount() const { return static_cast<int>(frames_.size()); }
  // Null outside 0..FrameCount() - 1.
  TPelkItemFrame* Frame(int index) const;
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::int32_t TotalDelay() const { return total_delay_; }
  // Goes up whenever the frames are read again (their delays may then differ).
  std::uint32_t Revision() const { return revision_; }

  int UserCount() const { return static_cast<int>(users_.size()); }
  bool HasUser(const void* user) const;
  bool IsIdle() const { return idle_; }
  // Removes the user; the last one leaving puts the item at the end of the idle list and trims
  // the cache, which may free this very item (an item the scene had no room for is freed at
  // once). A user not in the list changes nothing.
  void Release(const void* user);

  std::int64_t SizeInBytes() const;

 private:
  friend class TPelkCollection;

  TPelkCollection& owner_;
  std::string key_;
  // Its place in the cache: the variant and the file the name resolves to.
  std::string lookup_key_;
  std::string file_name_;
  bool trimmed_;
  bool mask_;
  std::unordered_set<const void*> users_;
  // What the item adds to the collection's bytes in use (its size while it has users).
  std::int64_t counted_bytes_ = 0;
  std::vector<std::unique_ptr<TPelkItemFrame>> frames_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t total_delay_ = 0;
  std::uint32_t revision_ = 0;
  // Drawn as a missing picture because the scene had no room for its surfaces.
  bool no_room_ = false;
  // Place in the idle list and the size counted there while idle.
  bool idle_ = false;
  std::list<TPelkItem*>::iterator idle_place_;
  std::int64_t idle_size_ = 0;
};

// The cache. Pictures are read from the current project's files with its identification code;
// their surfaces follow the scene's screen (picture_surface.h). Main thread only.
class TPelkCollection {
 public:
  // Idle pictures stay while they total at most this many bytes; the newest always stays.
  static constexpr std::int64_t kIdleLimitBytes = 5'760'000;

  // scene: whose screen decides the surfaces' kind and depth, and whose area the pictures in use
  // count toward (TVornBaseList::SetPictureBytes); null for 32-bit bitmaps.
  explicit TPelkCollection(TVornBaseList* scene = nullptr);
  virtual ~TPelkCollection();
  TPelkCollection(const TPelkCollection&) = delete;
  TPelkCollection& operator=(const TPelkCollection&) = delete;

  // The picture for the user, loaded on first use. A missing file gives an 8 x 8 black frame
  // keyed black, and so does one that cannot be read or decoded, or whose surfaces would pass what
  // the scene has room for (with a log line naming it).
  TPelkItem& Acquire(const void* user, const std::string& name, bool trimmed, bool mask);
  // Frees the idle items of the name's four keys; items in use stay.
  void Purge(std::string_view name);
  // The item of a key (a name, then "?m" and "?t" for the variants), or null. Every spelling of
  // a name that opens the same file finds the same item.
  TPelkItem* Find(std::string_view key) const;
  int Count() const { return static_cast<int>(items_.size()); }
  int IdleCount() const { return static_cast<int>(idle_.size()); }
  std::int64_t IdleBytes() const { return idle_bytes_; }
  int UserTotal() const;
  // The bytes of the items that have users, each item once: kept as users come and go, and
  // counted afresh.
  std::int64_t InUseBytes() const { return in_use_bytes_; }
  std::int64_t RecountInUseBytes() const;

  // Decoding straight into the screen's depth. A change reloads every picture into its surfaces.
  bool GetCGDither() const { return cg_dither_; }
  void SetCGDither(bool flag);
  // Status record: the depth flag as one byte, read when the version is above 100.
  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream, std::int32_t version);

  // Display-mode change: every frame surface gives up its device memory, then every picture is
  // loaded again into new surfaces of the current kind and depth (masks are refilled in place).
  void ReleaseSurfaces();
  void RestoreSurfaces();

  const TVornBaseList* Scene() const { return scene_; }

 protected:
  // Where pictures come from: the current project's files, decoded with its identification code.
  // False when there is no such file.
  virtual bool ReadPicture(const std::string& name, TStream& stream, std::uint32_t& identification_code) const;

 private:
  friend class TPelkItem;

  static std::string KeyOf(std::string_view name, bool trimmed, bool mask);
  // What the name opens (TVrFileManager::FileIdentity), else the name without regard to case.
  std::string FileKey(const std::string& name) const;
  std::string LookupKey(const std::string& name, bool trimmed, bool mask) const;
  static std::string VariantKey(const std::string& file_key, bool trimmed, bool mask);
  void Load(TPelkItem& item);
  // Decodes the item's file; false when the project has no such file or it does not decode.
  bool Decode(const TPelkItem& item, TPelkFrameList& list) const;
  // Whether the frames' surfaces fit in what the scene's components leave of its area budget; a
  // picture that does not is told in one line (with the running command) and drawn as a missing one.
  bool HasRoomFor(const TPelkItem& item, TPelkFrameList& list) const;
  void FillFrame(const TPelkItem& item, TPelkFrame& source, TPelkItemFrame& frame) const;
  void Reload(TPelkItem& item, bool new_surfaces);
  // The frame of a missing file: 8 x 8 black keyed black (an empty mask for the mask variant).
  void MakeBlank(const TPelkItem& item, TPelkItemFrame& frame) const;
  void Blank(TPelkItem& item);
  void MakeIdle(TPelkItem& item);
  void LeaveIdle(TPelkItem& item);
  void Trim();
  void Free(TPelkItem& item);
  void RememberSpelling(std::string spelling, const std::string& lookup);
  // Brings the bytes in use up to date with the item's users and size.
  void Count(TPelkItem& item);

  TVornBaseList* scene_;
  std::int64_t in_use_bytes_ = 0;
  std::unordered_map<std::string, std::unique_ptr<TPelkItem>> items_;
  // Spellings already resolved (their variant key of the name as given) to the lookup key of an
  // item: while that item has users, the same spelling finds it without asking the file system.
  // Entries whose item has gone are dropped once they outnumber the items.
  std::unordered_map<std::string, std::string> spellings_;
  std::list<TPelkItem*> idle_;
  std::int64_t idle_bytes_ = 0;
  bool cg_dither_ = false;
};

// The scene's cache, made with the scene globals; null outside the engine's life.
extern TPelkCollection* PelkMan;

}  // namespace vorn
