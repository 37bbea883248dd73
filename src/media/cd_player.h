#pragma once

// A CD player over one drive at a time: a play list of track numbers played in turn, a 200 ms
// poll that notices a disc going and coming, and completion of each played span handled on the
// main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cd_drive.h"

namespace vorn {

enum class TCDPTimeMode { cdpTrackPast, cdpTrackLeft, cdpTotalPast, cdpTotalLeft, cdpNone };

class TCDP {
 public:
  static constexpr std::uint32_t kPollInterval = 200;
  static constexpr int kInsertPollEvery = 6;

  // `post_notify` hands the completion of a play to the main thread (any thread may call it); the
  // main thread then calls Notify.
  TCDP(platform::CdDrives* drives, std::function<void()> post_notify);
  ~TCDP();

  // Published settings the program leaves at their defaults: stored and read back, never acted on.
  bool IntroPlay = false;
  std::int32_t IntroTime = 10;
  std::int32_t NotifyAt = 0;
  std::int32_t Seconds = 3;
  bool ShufflePlay = false;
  std::string TimeFormat = "%.2d:%.2d";
  TCDPTimeMode TimeMode = TCDPTimeMode::cdpTrackPast;
  std::vector<std::string> PlayList;
  bool RepeatPlay = false;
  std::function<void()> OnCDInsert;
  std::function<void()> OnCDExit;
  std::function<void()> OnSongChange;
  // Declared for completeness; nothing fires it.
  std::function<void()> OnTime;

  const std::vector<std::string>& drives() const { return drives_; }
  bool Open(std::int32_t drive);
  void Close();
  bool IsOpen() const { return device_ != nullptr; }

  // 0 playing, 1 stopped, 3 seeking, 5 door open, 4 otherwise and for a closed drive.
  std::int32_t Mode();
  bool MediaPresent();
  std::int32_t TrackCount();
  // Whole seconds; 0 on error.
  std::int32_t TrackLength(std::int32_t track);
  std::uint32_t Position();
  std::int32_t PositionInTrack();

  // 0: the current position.
  void PlayFrom(std::uint32_t position);
  void PlayEntry(std::int32_t index);
  void PlayTrackAt(std::int32_t track, std::int32_t seconds);
  void Stop();
  void SeekFirst();

  // A play reached its end.
  void Notify();
  // Polls when the interval has passed since the last poll and a drive is open.
  void PollIfDue(std::uint32_t now);
  void Poll();

  std::int32_t current_track() const { return current_track_; }
  std::int32_t play_index() const { return play_index_; }
  bool present() const { return present_; }

 private:
  platform::CdDrives* cd_drives_;
  std::function<void()> post_notify_;
  std::vector<std::string> drives_;
  std::unique_ptr<platform::CdDevice> device_;
  std::int32_t play_index_ = 0;
  std::int32_t current_track_ = 1;
  bool present_ = false;
  int poll_count_ = 0;
  bool busy_ = false;
  bool poll_started_ = false;
  std::uint32_t last_poll_ = 0;
};

}  // namespace vorn
