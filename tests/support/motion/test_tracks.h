/*
 * Stands in for the box track: TTestBoxTrack keeps its own endpoints and mode, and at each key
 * frame interpolates a point between them. That point goes either to the film's direct target or
 * to a box the track creates in the film's owner scene and then holds. BoxFixtureTrack and
 * WipeFixtureTrack build records for the fixture writer in the layouts those tracks read.
 * TScopedTestTracks swaps the creator registered for kBoxTrack and restores the previous one when
 * it ends, so tracks must be loaded while it lives to get the test class.
 */
#pragma once

// A test-only component track that places a box (type 2) while the real box track is elsewhere.
// Its own record part: from x, from y, to x, to y (int32 each), position mode (byte).
// TScopedTestTracks puts it into the track factory for its lifetime. Transition tracks are the
// real ones.

#include <cstdint>
#include <memory>
#include <string>

#include "components/box.h"
#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "fixture/motion_fixture.h"
#include "foundation/stream_encoding.h"
#include "motion/custom_frame_list.h"
#include "motion/film_manager.h"

namespace vorn::testing {

// Holds one frame from the moment it is made, since the constructor adds it.
class TTestBoxTrack final : public TCustomFrameList {
 public:
  explicit TTestBoxTrack(TFilmManager& film) : TCustomFrameList(film) {
    AddFrame(std::make_unique<TCustomFrame>(*this));
  }

  std::uint8_t GetTypeId() const override { return kBoxTrack; }
  // Under a parent track, it starts where the parent ends and from_ is ignored. SaveToStream
  // writes this derived point, so a child track saves its parent's end as its own start.
  TPoint GetFromPosition() const override {
    const TCustomFrameList* parent = GetParent();
    return parent != nullptr ? parent->GetToPosition() : from_;
  }
  void SetFromPosition(const TPoint& value) override { from_ = value; }
  TPoint GetToPosition() const override { return to_; }
  void SetToPosition(const TPoint& value) override { to_ = value; }
  std::uint8_t GetXMode() const override { return mode_; }
  void SetXMode(std::uint8_t value) override { mode_ = value; }

  bool DrawAt(std::int32_t t) override { return DrawComponentAt(t); }
  // The box is made on the first request and held, so later calls return the same one. Without an
  // owner list, nothing is made and nullptr is returned.
  TVornControl* GetOrCreateComponent() override {
    if (TVornControl* held = HeldComponent()) return held;
    TVornBaseList* scene = Film().GetOwnerList();
    if (scene == nullptr) return nullptr;
    TVornBox* box = CreateObject<TVornBox>(*scene);
    box->SetName(MakeComponentName());
    box->SetParent(ComponentParent());
    HoldComponent(box);
    return box;
  }

  // Its part follows the common record in this order: from point, to point, mode byte.
  // LoadFromStream and BoxFixtureTrack keep the same order.
  void SaveToStream(TStream& stream, const std::string& folder) const override {
    TCustomFrameList::SaveToStream(stream, folder);
    WritePoint(stream, GetFromPosition());
    WritePoint(stream, to_);
    WriteByteToStream(stream, mode_);
  }
  void LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) override {
    TCustomFrameList::LoadFromStream(stream, folder, version);
    ReadPoint(stream, from_);
    ReadPoint(stream, to_);
    ReadByte(stream, mode_);
  }

  // What the last drawing applied.
  TPoint applied{};
  // Stays -1 until the first ApplyKeyFrame.
  int applied_key = -1;

 protected:
  void ApplyKeyFrame(std::int32_t t, int key) override {
    TPoint from;
    TPoint to;
    GetEndpoints(from, to);
    // Time from the track's start, widened to 64 bits so t - start cannot overflow. With start 10
    // and t 15, i is 5, and both axes are interpolated over GetLength() with the same mode.
    const std::int64_t i = std::int64_t{t} - GetStart();
    applied = TPoint{Interpolate(mode_, from.x, to.x, i, GetLength()), Interpolate(mode_, from.y, to.y, i, GetLength())};
    applied_key = key;
    // In direct mode, the film's target is moved through its motion position, and the held box is
    // left alone. Without a target, only applied and applied_key change.
    if (Film().IsDirect()) {
      TVornControl* target = Film().GetTarget();
      if (target == nullptr) return;
      target->SetMotionLeft(applied.x);
      target->SetMotionTop(applied.y);
      Film().ApplyDirectPriority(GetPriority());
      return;
    }
    // Outside direct mode, only a box already made by GetOrCreateComponent moves; the box is not
    // created here.
    if (TVornControl* box = HeldComponent()) {
      box->SetLeft(applied.x);
      box->SetTop(applied.y);
      box->SetPriority(GetPriority());
    }
  }

 private:
  TPoint from_{};
  TPoint to_{};
  std::uint8_t mode_ = 0;
};

// A fixture-writer track for TTestBoxTrack: the common record's fields as given, then its part.
inline fixture::MotionFixtureTrack BoxFixtureTrack(std::int32_t length = 0, std::int32_t parent = -1,
                                                   TPoint from = {}, TPoint to = {}, std::uint8_t mode = 0) {
  fixture::MotionFixtureTrack track;
  track.type = kBoxTrack;
  track.length = length;
  track.parent = parent;
  // Four int32 values, then the mode byte, make the 17 bytes LoadFromStream reads after the common
  // record.
  for (std::int32_t value : {from.x, from.y, to.x, to.y}) fixture::AppendInt32(track.ownPart, value);
  track.ownPart.push_back(mode);
  return track;
}

// A transition track of the newest layout.
inline fixture::MotionFixtureTrack WipeFixtureTrack(std::int32_t start, std::int32_t length, std::uint8_t kind = 1,
                                                    std::int32_t param0 = 0, std::int32_t param1 = 0,
                                                    std::uint8_t direction = 0, const std::string& mask = {}) {
  // Start and length are set and parent keeps its default. The part is laid out by WipeTrackPart
  // for kNewestFilmVersion.
  fixture::MotionFixtureTrack track;
  track.type = kWipeTrack;
  track.start = start;
  track.length = length;
  track.ownPart = fixture::WipeTrackPart({kind, mask, param0, param1, direction}, kNewestFilmVersion);
  return track;
}

class TScopedTestTracks {
 public:
  // box_ keeps the creator that SetFrameListCreator hands back, and the destructor registers it
  // again. Copying is deleted so that the restore happens exactly once.
  TScopedTestTracks()
      : box_(SetFrameListCreator(kBoxTrack, [](TFilmManager& film) -> std::unique_ptr<TCustomFrameList> {
          return std::make_unique<TTestBoxTrack>(film);
        })) {}
  ~TScopedTestTracks() { SetFrameListCreator(kBoxTrack, box_); }
  TScopedTestTracks(const TScopedTestTracks&) = delete;
  TScopedTestTracks& operator=(const TScopedTestTracks&) = delete;

 private:
  TFrameListCreator box_;
};

}  // namespace vorn::testing
