/*
 * Plays audio CD spans through libcdio. Play turns TMSF addresses into absolute sectors, registers
 * the device as a voice of the audio output and starts a reader thread. That thread reads 25 raw
 * sectors at a time, splits them into 16-bit samples and appends them to a bounded queue. Pull,
 * called by the output, drains the queue, advances the position by whole CD frames and runs the
 * done callback once reading has ended and the queue is empty. cdio_mutex_ serializes every
 * libcdio call between the reader and the queries; queue_mutex_ guards the queue, its flags and
 * done_.
 */
#include <cdio/cdio.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

#include "platform/cd_drive.h"

namespace vorn::platform {
namespace {

// Each raw frame holds stereo 16-bit samples, 4 bytes per sample pair.
constexpr int kSectorBytes = CDIO_CD_FRAMESIZE_RAW;  // one frame of 2352 bytes
constexpr int kSectorsPerRead = 25;
// The reader keeps about a second ahead of the output.
constexpr std::size_t kMaxBufferedFrames = 75;

// One opened drive. Play runs a reader thread that extracts the span into a queue the output's
// voice drains; the drained count is the position.
class LibcdioDevice final : public CdDevice, public AudioVoice {
 public:
  LibcdioDevice(CdIo_t* cdio, AudioOutput* audio, const CdLineLevel* level) : cdio_(cdio), audio_(audio), level_(level) {}
  ~LibcdioDevice() override {
    Stop();
    cdio_destroy(cdio_);
  }

  CdMode Mode() override {
    if (playing_) return CdMode::kPlaying;
    // kStopped needs a readable table of contents. With no disc or no tracks the mode is kOther.
    return TrackCount() > 0 ? CdMode::kStopped : CdMode::kOther;
  }
  bool MediaPresent() override { return TrackCount() > 0; }
  int TrackCount() override {
    std::lock_guard lock(cdio_mutex_);
    const track_t count = cdio_get_num_tracks(cdio_);
    return count == CDIO_INVALID_TRACK ? 0 : count;
  }
  std::uint32_t TrackLength(int track) override {
    const std::int64_t frames = TrackFrames(track);
    const std::int64_t seconds = frames / kCdFramesPerSecond;
    // The track field is 0 because a length names no track. For example, 13,500 frames at 75 a
    // second is 180 s, giving 3 minutes, 0 seconds and 0 frames.
    return frames <= 0 ? 0 : Tmsf(0, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60), static_cast<int>(frames % kCdFramesPerSecond));
  }
  std::uint32_t Position() override { return ToTmsf(position_.load()); }

  bool Play(std::uint32_t from, std::uint32_t to, std::function<void()> done) override {
    // Stopping first ensures at most one reader thread and one registration as a voice.
    Stop();
    const std::int64_t start = Absolute(from);
    const std::int64_t end = Absolute(to);
    // A start in a track without a known start sector fails. An end at or before the start is
    // treated as an empty span.
    if (start < 0) return false;
    if (end <= start) {
      // A span of no length (a track shorter than a second) is played at once.
      position_ = start;
      if (done) done();
      return true;
    }
    // An audio open failure leaves nothing started and playing_ still false.
    if (audio_ == nullptr || !audio_->Open()) return false;
    position_ = start;
    {
      std::lock_guard lock(queue_mutex_);
      queue_.clear();
      reading_done_ = false;
      stop_reader_ = false;
      done_ = std::move(done);
    }
    playing_ = true;
    audio_->AddVoice(*this);
    reader_ = std::thread([this, start, end] { Read(start, end); });
    return true;
  }

  void Stop() override {
    // Only a started playback has a reader thread. Play had already checked audio_ and opened it
    // then, which is why audio_ is used only inside this branch.
    if (reader_.joinable()) {
      {
        std::lock_guard lock(queue_mutex_);
        stop_reader_ = true;
        // Clearing done_ keeps a stopped span from reporting completion later through Pull.
        done_ = nullptr;
      }
      // Wakes a reader blocked on a full queue so it sees stop_reader_ and returns before join.
      space_.notify_all();
      reader_.join();
      audio_->RemoveVoice(*this);
      audio_->Close();
    }
    playing_ = false;
  }

  bool Seek(std::uint32_t to) override {
    Stop();
    position_ = Absolute(to);
    return true;
  }

  void Pull(std::int16_t* out, std::size_t frames) override {
    std::function<void()> finished;
    {
      std::lock_guard lock(queue_mutex_);
      // Samples are interleaved stereo, so frames output frames take frames * 2 values. Fewer are
      // copied when the queue runs short.
      const std::size_t samples = std::min(frames * 2, queue_.size());
      std::copy_n(queue_.begin(), samples, out);
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(samples));
      drained_samples_ += samples;
      // The position moves only by whole CD frames. The leftover samples stay in drained_samples_
      // for the next call.
      position_ += static_cast<std::int64_t>(drained_samples_ / (2 * kCdSamplesPerFrame));
      drained_samples_ %= 2 * kCdSamplesPerFrame;
      // Completion is reported exactly once: playing_ turns false here, and done_ is moved out
      // under the lock.
      if (reading_done_ && queue_.empty() && playing_) {
        playing_ = false;
        finished = std::move(done_);
        done_ = nullptr;
      }
    }
    // Frees room in the queue for a reader that is waiting.
    space_.notify_all();
    if (level_ != nullptr) level_->Apply(out, frames);
    // The callback runs after queue_mutex_ is released, so it does not run under the queue lock.
    if (finished) finished();
  }

 private:
  std::int64_t TrackFrames(int track) {
    std::lock_guard lock(cdio_mutex_);
    // Track numbers outside 1–99 give 0 frames, which TrackLength reports as length 0.
    if (track < 1 || track > 99) return 0;
    const unsigned count = cdio_get_track_sec_count(cdio_, static_cast<track_t>(track));
    return count;
  }
  std::int64_t TrackStart(int track) {
    std::lock_guard lock(cdio_mutex_);
    // Track 0 and below are read as track 1.
    const lsn_t lsn = cdio_get_track_lsn(cdio_, static_cast<track_t>(std::max(1, track)));
    return lsn == CDIO_INVALID_LSN ? -1 : lsn;
  }
  std::int64_t Absolute(std::uint32_t tmsf) {
    const std::int64_t start = TrackStart(TmsfTrack(tmsf));
    if (start < 0) return -1;
    // Track start plus offset. For example, a start of 10,000 and TMSF 2:01:30:05 give 10,000 + 90
    // × 75 + 5 = 16,755.
    return start + (std::int64_t{TmsfMinute(tmsf)} * 60 + TmsfSecond(tmsf)) * kCdFramesPerSecond + TmsfFrame(tmsf);
  }
  std::uint32_t ToTmsf(std::int64_t absolute) {
    std::lock_guard lock(cdio_mutex_);
    const track_t track = cdio_get_track(cdio_, static_cast<lsn_t>(absolute));
    // Positions outside any track, or in the lead-out, read as 0.
    if (track == CDIO_INVALID_TRACK || track == CDIO_CDROM_LEADOUT_TRACK) return 0;
    const std::int64_t within = std::max<std::int64_t>(0, absolute - cdio_get_track_lsn(cdio_, track));
    const std::int64_t seconds = within / kCdFramesPerSecond;
    return Tmsf(track, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60), static_cast<int>(within % kCdFramesPerSecond));
  }

  void Read(std::int64_t start, std::int64_t end) {
    std::vector<std::uint8_t> sectors(static_cast<std::size_t>(kSectorBytes) * kSectorsPerRead);
    for (std::int64_t at = start; at < end;) {
      // The last batch can be shorter than 25 sectors, so the read never goes past end.
      const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(kSectorsPerRead, end - at));
      driver_return_code_t result = DRIVER_OP_ERROR;
      {
        std::lock_guard lock(cdio_mutex_);
        result = cdio_read_audio_sectors(cdio_, sectors.data(), static_cast<lsn_t>(at), count);
      }
      // A failed read becomes silence for that batch, and playback continues.
      if (result != DRIVER_OP_SUCCESS) std::fill(sectors.begin(), sectors.end(), 0);
      std::unique_lock lock(queue_mutex_);
      // The queue is capped at about kMaxBufferedFrames frames of samples. The sectors are read
      // before this wait, so one batch may be held while the reader waits.
      space_.wait(lock, [&] { return stop_reader_ || queue_.size() < kMaxBufferedFrames * 2 * kCdSamplesPerFrame; });
      if (stop_reader_) return;
      for (std::size_t i = 0; i + 1 < std::size_t{count} * kSectorBytes; i += 2) {
        // Pairs of bytes are little-endian signed 16-bit samples.
        queue_.push_back(static_cast<std::int16_t>(sectors[i] | (sectors[i + 1] << 8)));
      }
      at += count;
    }
    std::lock_guard lock(queue_mutex_);
    // Only Pull, on seeing this with an empty queue, ends the playback.
    reading_done_ = true;
  }

  CdIo_t* cdio_;
  AudioOutput* audio_;
  const CdLineLevel* level_;
  std::mutex cdio_mutex_;
  std::atomic<bool> playing_{false};
  std::atomic<std::int64_t> position_{0};
  std::mutex queue_mutex_;
  std::condition_variable space_;
  std::deque<std::int16_t> queue_;
  std::size_t drained_samples_ = 0;
  bool reading_done_ = false;
  bool stop_reader_ = false;
  std::function<void()> done_;
  std::thread reader_;
};

}  // namespace

std::vector<std::string> LibcdioDrives::DriveList() {
  std::vector<std::string> drives;
  char** list = cdio_get_devices(DRIVER_DEVICE);
  if (list == nullptr) return drives;
  // The names are copied before libcdio frees its list.
  for (char** at = list; *at != nullptr; ++at) drives.emplace_back(*at);
  cdio_free_device_list(list);
  return drives;
}

std::unique_ptr<CdDevice> LibcdioDrives::Open(const std::string& drive) {
  CdIo_t* cdio = cdio_open(drive.c_str(), DRIVER_DEVICE);
  // A drive that cannot be opened gives null.
  if (cdio == nullptr) return nullptr;
  return std::make_unique<LibcdioDevice>(cdio, audio_, level_);
}

}  // namespace vorn::platform
