/*
 * Shares one sound device among clients and mixes their voices into it. Open and Close count
 * clients under open_mutex_. The device is opened by the first successful Open and again only by
 * HandleDeviceLoss. After a failure the host is not asked again until NoticeDeviceAdded. Listeners
 * are copied under the lock and called after it is released. The device thread's MixVoices pulls
 * each voice under voices_mutex_.
 */
#include "platform/audio_output.h"

#include <algorithm>
#include <cstring>

namespace vorn::platform {

bool AudioOutput::TryOpenDevice(std::string& missing) {
  // The exchange consumes the notice, so one added device buys one retry of the host.
  const bool added = device_added_.exchange(false);
  if (device_missing_ && !added) return false;
  std::string reason;
  if (OpenDevice(reason)) {
    device_open_ = true;
    device_missing_ = false;
    missing_told_ = false;
    return true;
  }
  device_missing_ = true;
  // Only the first failure of a missing stretch is reported. An empty host reason is replaced
  // because TellMissing drops empty text.
  if (!missing_told_) {
    missing_told_ = true;
    missing = reason.empty() ? std::string("the host gave no reason") : reason;
  }
  return false;
}

void AudioOutput::TellMissing(const std::string& reason) {
  if (reason.empty()) return;
  // The listener is called outside the lock, so it may call back into the output without
  // deadlocking on open_mutex_.
  std::function<void(const std::string&)> listener;
  {
    std::lock_guard lock(open_mutex_);
    listener = missing_listener_;
  }
  if (listener) listener(reason);
}

bool AudioOutput::Open() {
  std::string missing;
  {
    std::lock_guard lock(open_mutex_);
    // An open device serves further clients without another host call, and clients_ grows only on
    // success.
    if (device_open_ || TryOpenDevice(missing)) {
      ++clients_;
      return true;
    }
  }
  TellMissing(missing);
  return false;
}

void AudioOutput::Close() {
  std::lock_guard lock(open_mutex_);
  // The device stays open even at zero clients.
  if (clients_ > 0) --clients_;
}

bool AudioOutput::DeviceMissing() const {
  std::lock_guard lock(open_mutex_);
  return device_missing_;
}

bool AudioOutput::IsOpen() const {
  std::lock_guard lock(open_mutex_);
  return clients_ > 0;
}

bool AudioOutput::SetPrimaryFormat(int samples_per_second, int bits, int channels) {
  return IsOpen() && samples_per_second > 0 && (bits == 8 || bits == 16) && (channels == 1 || channels == 2);
}

void AudioOutput::AddVoice(AudioVoice& voice) {
  std::lock_guard lock(voices_mutex_);
  if (std::find(voices_.begin(), voices_.end(), &voice) == voices_.end()) voices_.push_back(&voice);
}

void AudioOutput::RemoveVoice(AudioVoice& voice) {
  std::lock_guard lock(voices_mutex_);
  std::erase(voices_, &voice);
}

void AudioOutput::SetDeviceLostHandler(std::function<void()> handler) {
  std::lock_guard lock(open_mutex_);
  lost_handler_ = std::move(handler);
}

void AudioOutput::SetMissingDeviceListener(std::function<void(const std::string& reason)> listener) {
  std::lock_guard lock(open_mutex_);
  missing_listener_ = std::move(listener);
}

void AudioOutput::HandleDeviceLoss() {
  std::function<void()> handler;
  std::string missing;
  {
    std::lock_guard lock(open_mutex_);
    // A loss reported while no device is open, or reported twice for one loss, is ignored.
    if (!device_open_) return;
    device_open_ = false;
    CloseDevice();
    // A device that cannot come back leaves the clients silent, as an empty device would; a
    // device added later is tried by the next client.
    TryOpenDevice(missing);
    if (clients_ > 0) handler = lost_handler_;
  }
  TellMissing(missing);
  if (handler) handler();
}

void AudioOutput::MixVoices(std::int16_t* out, std::size_t frames) {
  const std::size_t samples = frames * kAudioChannels;
  std::lock_guard lock(voices_mutex_);
  if (voices_.empty()) {
    std::memset(out, 0, samples * sizeof(std::int16_t));
    return;
  }
  if (voices_.size() == 1) {
    std::memset(out, 0, samples * sizeof(std::int16_t));
    voices_.front()->Pull(out, frames);
    return;
  }
  // Each voice is pulled into zeroed scratch and summed in 32 bits. For example, voices at 30000
  // and 10000 give 40000, which is clamped to 32767 below.
  sum_.assign(samples, 0);
  scratch_.resize(samples);
  for (AudioVoice* voice : voices_) {
    std::fill(scratch_.begin(), scratch_.end(), std::int16_t{0});
    voice->Pull(scratch_.data(), frames);
    for (std::size_t i = 0; i < samples; ++i) sum_[i] += scratch_[i];
  }
  for (std::size_t i = 0; i < samples; ++i) out[i] = static_cast<std::int16_t>(std::clamp(sum_[i], -32768, 32767));
}

void WaveOutVoice::Write(WaveOutBlock& block) {
  std::lock_guard lock(mutex_);
  block.done.store(false);
  queue_.push_back(&block);
}

void WaveOutVoice::Reset() {
  std::lock_guard lock(mutex_);
  for (WaveOutBlock* block : queue_) block->done.store(true);
  queue_.clear();
  // The front block's partial progress is dropped along with it.
  played_ = 0;
}

std::size_t WaveOutVoice::Queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void WaveOutVoice::Pull(std::int16_t* out, std::size_t frames) {
  std::lock_guard lock(mutex_);
  auto* target = reinterpret_cast<std::uint8_t*>(out);
  // Copies across block boundaries. For example, 256 frames want 1024 bytes: a fresh 600-byte
  // block gives 600 and is marked done, the next gives 424, and played_ stays 424. Bytes left when
  // the queue empties stay as the caller zeroed them.
  std::size_t wanted = frames * kAudioBytesPerFrame;
  while (wanted > 0 && !queue_.empty()) {
    WaveOutBlock& block = *queue_.front();
    const std::size_t take = std::min(wanted, block.bytes - played_);
    std::memcpy(target, block.data + played_, take);
    target += take;
    wanted -= take;
    played_ += take;
    if (played_ >= block.bytes) {
      queue_.pop_front();
      played_ = 0;
      block.done.store(true);
    }
  }
}

}  // namespace vorn::platform
