/*
 * Turns virtual clock advances into captured stereo frames. Each advance renders the frames due
 * since the last one, mixed from the voices while the device is open and left as silence
 * otherwise. The frames go into a mutex-guarded capture that tests read or clear.
 */
#include "platform/headless_audio.h"

namespace vorn::platform {

HeadlessAudioOutput::HeadlessAudioOutput(VirtualClock& clock) : clock_(clock) {
  // The destructor removes this listener by the returned id, so the clock stops calling into a
  // destroyed output.
  listener_ = clock_.AddAdvanceListener([this](std::uint32_t, std::uint32_t milliseconds) { Render(milliseconds); });
}

HeadlessAudioOutput::~HeadlessAudioOutput() { clock_.RemoveAdvanceListener(listener_); }

bool HeadlessAudioOutput::OpenDevice(std::string& reason) {
  if (fail_open_) {
    reason = "the headless device is set to fail";
    return false;
  }
  ++device_opens_;
  return true;
}

void HeadlessAudioOutput::CloseDevice() {}

bool HeadlessAudioOutput::CreatePrimaryBuffer() { return !fail_primary_ && AudioOutput::CreatePrimaryBuffer(); }

bool HeadlessAudioOutput::SetPrimaryFormat(int samples_per_second, int bits, int channels) {
  return !refuse_format_ && AudioOutput::SetPrimaryFormat(samples_per_second, bits, channels);
}

void HeadlessAudioOutput::Render(std::uint32_t milliseconds) {
  std::lock_guard lock(capture_mutex_);
  elapsed_ms_ += milliseconds;
  // Frames come from the total elapsed time, so truncation never adds up. For example, at a rate
  // of 22050, three 1 ms advances give targets 22, 44 and 66, rendering 22 frames each time.
  const std::uint64_t target = elapsed_ms_ * kAudioRate / 1000;
  const std::size_t frames = static_cast<std::size_t>(target - frames_rendered_);
  frames_rendered_ = target;
  if (frames == 0) return;
  block_.assign(frames * kAudioChannels, 0);
  // While the device is closed, the zeroed block is still captured, so the capture stays aligned
  // with virtual time.
  if (DeviceOpen()) MixVoices(block_.data(), frames);
  capture_.insert(capture_.end(), block_.begin(), block_.end());
}

std::vector<std::int16_t> HeadlessAudioOutput::Captured() const {
  std::lock_guard lock(capture_mutex_);
  // Returns a copy, so the caller reads it outside the lock while rendering continues.
  return capture_;
}

std::size_t HeadlessAudioOutput::CapturedFrames() const {
  std::lock_guard lock(capture_mutex_);
  return capture_.size() / kAudioChannels;
}

void HeadlessAudioOutput::ClearCapture() {
  std::lock_guard lock(capture_mutex_);
  capture_.clear();
}

}  // namespace vorn::platform
