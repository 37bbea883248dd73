#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class TContSelList;
class TStream;

// Head of a preview-menu file: a tag and three version digits.
inline constexpr char kPrevMenuTag[] = "VornPrevMenu";
inline constexpr std::size_t kPrevMenuTagBytes = 12;
inline constexpr std::size_t kPrevMenuVersionBytes = 3;
inline constexpr std::int32_t kOldestPrevMenuVersion = 100;
inline constexpr std::int32_t kNewestPrevMenuVersion = 103;

// "VornPreviewMenu:このファイル形式には対応していません" (CP932)
inline constexpr char kPrevMenuFormatMessage[] =
    "VornPreviewMenu:\x82\xb1\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x8c\x60\x8e\xae\x82\xc9\x82\xcd\x91\xce"
    "\x89\x9e\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1";
// "VornPreviewMenu:このバージョンのファイル形式には対応していません" (CP932)
inline constexpr char kPrevMenuVersionMessage[] =
    "VornPreviewMenu:\x82\xb1\x82\xcc\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x82\xcc\x83\x74\x83\x40\x83\x43"
    "\x83\x8b\x8c\x60\x8e\xae\x82\xc9\x82\xcd\x91\xce\x89\x9e\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1";
inline constexpr char kPrevMenuCountMessage[] = "VornPreviewMenu:button count exceeds the file";

// One item of a preview menu as its file record holds it. Every string but the name is an
// absolute file name once read (empty stays empty: "use the normal picture").
class TContSelButton {
 public:
  explicit TContSelButton(TContSelList& list) : list_(list) {}

  // Reads one record leniently: a read that runs past the end leaves its field and every later
  // one as it was.
  void LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version);

  // Without a preview view attached these only store the name.
  void SetThumbnail(const std::string& name) { image = name; }
  void SetHoverOverlay(const std::string& name) { hover_overlay = name; }
  std::int32_t GetOffsetX() const { return offset_x; }
  std::int32_t GetOffsetY() const { return offset_y; }

  TContSelList& GetList() const { return list_; }
  // The button whose hover overlay this one previews (editing only: always none here).
  TContSelButton* GetOwnerButton() const { return nullptr; }
  TContSelButton* GetOverlayButton() const { return nullptr; }

  std::int32_t x = 0;
  std::int32_t y = 0;
  std::string image;
  bool capture_mask = false;
  std::string name;
  std::string hover_image;
  std::string leave_image;
  std::string select_image;
  std::string disabled_image;
  std::string disabled_hover_image;
  std::string disabled_leave_image;
  std::string hover_overlay;
  std::string leave_overlay;
  std::string select_overlay;
  std::string disabled_hover_overlay;
  std::string disabled_leave_overlay;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  std::string cursor;

 private:
  TContSelList& list_;
};

// The buttons of a preview-menu file, in file order, and the menu's size.
class TContSelList {
 public:
  TContSelList() = default;
  TContSelList(const TContSelList&) = delete;
  TContSelList& operator=(const TContSelList&) = delete;

  // Clears the list and reads a whole file. A foreign tag or an unsupported version raises
  // Exception with the list cleared; so does a button count the bytes cannot come near.
  // folder: the file's folder with its trailing "\", against which the file names are expanded.
  void LoadFromStream(TStream& stream, const std::string& folder);
  void Clear() { buttons_.clear(); }

  // A new button named "Button%.2d" after the number of shown buttons, appended.
  TContSelButton& AddButton();
  int Count() const { return static_cast<int>(buttons_.size()); }
  TContSelButton* GetButton(int index) const;
  int ShownCount() const;
  // The n-th button without an owning button; none when there are fewer.
  TContSelButton* GetShownButton(int n) const;

  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }

 private:
  std::vector<std::unique_ptr<TContSelButton>> buttons_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

// The version the three digits spell, 0 when they are not three ASCII decimal digits.
std::int32_t ParsePrevMenuVersion(const char* digits, std::size_t size);

}  // namespace vorn
