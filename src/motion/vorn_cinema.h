#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/vorn_control.h"
#include "foundation/vocabulary_codes.h"

namespace vorn {

class TFilmManager;

// Creation values of a cinema that its record does not fix otherwise.
struct TCinemaDefaults {
  static constexpr std::int32_t kVolume = 0;
  static constexpr bool kRewindOnLoad = true;
  static constexpr bool kMuteOnLoad = false;
  static constexpr std::int32_t kFrameRate = 60;
};

// The cinema component (kind 4): plays a motion film at 60 frames a second. A film with
// transitions or a background colour plays in a private nested scene whose picture the cinema
// copies onto its layer; any other film puts its components into the cinema's own scene as the
// cinema's children (names beginning with 0x01), and the cinema takes the film's size.
class TVornCinema : public TVornControl {
 public:
  explicit TVornCinema(TVornBaseList* owner);
  ~TVornCinema() override;
  void Destroying() override;
  void Scrapped() override;

  std::uint8_t GetCompoType() const override { return LT_CINEMA; }

  // The nested scene (always there) and the film (or none).
  TVornBaseList* NestedScene() const override { return nested_.get(); }
  TFilmManager* Film() const { return film_.get(); }
  // Whether the film plays in the nested scene (not hosted in the cinema's own scene).
  bool PlaysNested() const;
  std::int32_t GetFilmTime() const { return time_; }
  bool IsEnded() const { return ended_; }

  // WIDTH and HEIGHT are the nested scene's; a cinema made empty keeps the size it was given,
  // and its nested scene has none.
  std::int32_t GetWidth() const override;
  void SetWidth(std::int32_t value) override;
  std::int32_t GetHeight() const override;
  void SetHeight(std::int32_t value) override;

  std::string GetSource() const override { return source_; }
  // A missing or broken film raises its error (naming the file) and leaves no film.
  void SetSource(const std::string& value) override;
  std::int32_t GetIndex() const override;
  void SetIndex(std::int32_t value) override;
  std::int32_t GetCount() const override;
  bool GetRepeat() const override { return repeat_; }
  void SetRepeat(bool value) override;
  bool GetPaused() const override { return paused_; }
  void SetPaused(bool value) override;
  void SetAniPaused(bool value) override;
  std::int32_t GetVolume() const override { return volume_; }
  void SetVolume(std::int32_t value) override;
  bool GetPlaying() const override;
  bool GetAutoScrap() const override { return auto_scrap_; }
  void SetAutoScrap(bool value) override { auto_scrap_ = value; }
  bool GetRewindOnLoad() const override { return rewind_on_load_; }
  void SetRewindOnLoad(bool value) override { rewind_on_load_ = value; }
  bool GetMuteOnLoad() const override { return mute_on_load_; }
  void SetMuteOnLoad(bool value) override { mute_on_load_ = value; }
  std::string GetOnPlayEnd() const override { return on_play_end_; }
  void SetOnPlayEnd(const std::string& value) override { on_play_end_ = value; }
  std::string GetOnIdle() const override { return on_idle_; }
  void SetOnIdle(const std::string& value) override { on_idle_ = value; }

  bool Tick() override;
  void Paint() override;
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;

  // The cinema by its mouse-ignore rule, unless one of its ordinary children is hit; the film's own
  // components (0x01 names) are never hit.
  TVornControl* HitTest(TPoint point, std::uint32_t mask) override;
  bool HasOwnHitTest() const override { return true; }

 protected:
  std::int64_t SavedRecordBytes() const override;
  void SaveClassFields(TStream& stream) const override;
  void LoadClassFields(TStream& stream, std::int32_t version) override;

 private:
  // Replaces the nested scene by one at the depth of the surface the cinema draws on, when that
  // depth changed. Only without a film: the film's components live in it.
  void MatchNestedDepth();
  // The nested scene at the cinema's size, or at none when the scene refuses the area.
  void SizeNested();
  void LoadFilm(const std::string& name);
  // After a source change: the film starts again from time 0.
  void Restart();
  // The film time of a frame index, rounded half to even.
  std::int32_t TimeOfFrame(std::int64_t frame) const;
  // The frame a save keeps: the one a pending seek shows next, else the one shown.
  std::int32_t SavedIndex() const;
  // Shows the film at a frame inside a film's scope; a refusal ends the film (told), false then.
  bool ShowFilmAt(std::int32_t frame);
  void InvalidateOnLayer(const TRect& rect);
  void PaintNested();
  void SetTrackFlag();

  std::unique_ptr<TVornBaseList> nested_;
  std::unique_ptr<TFilmManager> film_;
  std::string source_;
  std::int32_t time_ = 0;
  bool repeat_ = false;
  bool paused_ = false;
  bool auto_scrap_ = false;
  std::string on_play_end_;
  std::string on_idle_;
  bool ended_ = false;
  std::int32_t show_countdown_ = 0;
  std::int32_t volume_ = TCinemaDefaults::kVolume;
  bool rewind_on_load_ = TCinemaDefaults::kRewindOnLoad;
  bool mute_on_load_ = TCinemaDefaults::kMuteOnLoad;
  std::int32_t frame_rate_ = TCinemaDefaults::kFrameRate;
};

}  // namespace vorn
