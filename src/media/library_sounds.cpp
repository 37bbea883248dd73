/*
 * Mixes the media library's sounds into an audio output's pulls. Each sound is either read from a
 * whole decoded copy held in memory or decoded chunk by chunk into its own ring by one background
 * thread. Pull holds voice_mutex_ and each sound's mutex_, takes frames from the ring, and wakes
 * that thread when a ring runs low; where the output allows, it waits on data_ready_ for
 * DecodeSome to refill. Seeks and a change of output bump the sound's generation, so a chunk
 * decoded meanwhile is dropped. With no output attached the player is silent, and positions are
 * derived from the clock since the last anchor when asked. position_ counts device frames (factor_
 * per source frame); decode_frame_ and total_frames_ count source frames.
 */
#include "media/library_sounds.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/log_line.h"
#include "foundation/memory_gate.h"

namespace vorn {
namespace {

// At or below this attenuation GainOfAttenuation gives 0 without computing a power.
constexpr std::int32_t kSilentAttenuation = -10000;
// Ceiling on a 16.16 gain, reached only by large positive attenuations; it keeps sample times gain
// far inside int64.
constexpr double kMaxGain = 1 << 30;
// What a decoder takes while a whole sound is read through it: its state and one step of its
// conversion.
constexpr std::int64_t kDecodingBytesBeside = std::int64_t{4} << 20;

std::int16_t Clamp16(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// Turns an attenuation into a 16.16 fixed-point gain, rounded to nearest: 0 gives 65536 (unity),
// and each -2000 divides by ten. For example, -600 gives floor(65536 × 10^-0.3 + 0.5) = 32846,
// about half.
std::int32_t GainOfAttenuation(std::int32_t attenuation) {
  if (attenuation <= kSilentAttenuation) return 0;
  const double gain = std::floor(65536.0 * std::pow(10.0, attenuation / 2000.0) + 0.5);
  return static_cast<std::int32_t>(std::min(gain, kMaxGain));
}

// A streamed sound: 22050 Hz sources get factor_ 2, so each source frame fills two device frames.
// total_frames_ is the decoder's byte size over block_align, refreshed by each DecodeSome.
LibrarySound::LibrarySound(std::unique_ptr<SoundDecoder> decoder)
    : rate_(static_cast<int>(decoder->Format().samples_per_second)),
      factor_(decoder->Format().samples_per_second == 22050 ? 2 : 1),
      source_frame_bytes_(decoder->Format().block_align),
      conversion_(ConversionFor(decoder->Format().channels, rate_, decoder->Format().bits_per_sample)),
      decoder_(std::move(decoder)) {
  total_frames_ = decoder_->Size() / static_cast<std::int64_t>(source_frame_bytes_);
}

// A sound held whole in memory: no decoder is kept, and decode_done_ is set, so DecodeSome never
// touches it and Pull mixes it through MixResidentLocked.
LibrarySound::LibrarySound(std::shared_ptr<const ResidentSound> resident)
    : rate_(static_cast<int>(resident->format.samples_per_second)),
      factor_(resident->format.samples_per_second == 22050 ? 2 : 1),
      source_frame_bytes_(resident->format.block_align),
      conversion_(ConversionFor(resident->format.channels, rate_, resident->format.bits_per_sample)),
      resident_(std::move(resident)) {
  total_frames_ = resident_->source_frames;
  decode_done_ = true;
}

// Decodes a whole sound into device samples when it fits in most_bytes, or returns null so it
// streams instead. Every path that read from the decoder leaves it at position 0 for that
// streaming.
std::shared_ptr<const ResidentSound> LibrarySound::DecodeWhole(SoundDecoder& decoder, std::shared_ptr<const void> key,
                                                               std::size_t most_bytes) {
  const PcmFormat& format = decoder.Format();
  const int factor = format.samples_per_second == 22050 ? 2 : 1;
  const WaveConversion conversion =
      ConversionFor(format.channels, static_cast<int>(format.samples_per_second), format.bits_per_sample);
  const std::size_t frame_bytes = format.block_align;
  // A resampled sound plays other frames after a seek than read through: it is decoded as it plays.
  if (conversion == WaveConversion::kUnsupported || frame_bytes == 0 || decoder.Converted()) return nullptr;
  // The bound in samples, then in source frames. For example, 8 MiB is 4,194,304 samples; were
  // there two channels and factor 2, that admits at most 1,048,576 source frames.
  const std::size_t most_samples = most_bytes / sizeof(std::int16_t);
  const std::int64_t total = decoder.Size() / static_cast<std::int64_t>(frame_bytes);
  if (total <= 0 || static_cast<std::uint64_t>(total) > most_samples / platform::kAudioChannels / factor) return nullptr;
  auto resident = std::make_shared<ResidentSound>();
  resident->format = format;
  resident->key = std::move(key);
  // As the decoding thread decodes a sound for the ring, from its start in chunks.
  constexpr std::size_t kChunkFrames = 4096;
  std::int64_t frame = 0;
  const std::size_t resident_samples = static_cast<std::size_t>(total) * platform::kAudioChannels * factor;
  // The chunk buffer is sized in device bytes, not source bytes, because ConvertInPlace expands a
  // chunk within the same buffer.
  const std::size_t buffer_bytes = kChunkFrames * platform::kAudioBytesPerFrame * static_cast<std::size_t>(factor);
  // The samples counted above, one chunk, and beside them what the decoder reads with.
  const auto budget = static_cast<std::int64_t>(resident_samples * sizeof(std::int16_t) + buffer_bytes) +
                      kDecodingBytesBeside;
  // Runs inside the memory scope, so that the reserve and every insert are counted against budget.
  const auto decode = [&] {
    resident->samples.reserve(resident_samples);
    std::vector<std::uint8_t> buffer(buffer_bytes);
    decoder.SetPosition(0);
    while (true) {
      const std::size_t frames = decoder.Read(buffer.data(), kChunkFrames * frame_bytes) / frame_bytes;
      if (frames == 0) break;
      const std::size_t samples = ConvertInPlace(conversion, buffer.data(), frames * frame_bytes);
      // The size from decoder.Size() is only an announcement: a decoder that yields more than the
      // bound gives up rather than grow the copy.
      if (resident->samples.size() + samples > most_samples) return false;
      const auto* pcm = reinterpret_cast<const std::int16_t*>(buffer.data());
      resident->samples.insert(resident->samples.end(), pcm, pcm + samples);
      frame += static_cast<std::int64_t>(frames);
    }
    return true;
  };
  try {
    // Refused memory or a failing decoder: the sound is decoded as it plays instead, as any other.
    if (!WithinScope(TMemoryScopeKind::kSound, budget, decode, [] { return false; })) {
      decoder.SetPosition(0);
      return nullptr;
    }
  } catch (const std::exception&) {
    decoder.SetPosition(0);
    return nullptr;
  }
  decoder.SetPosition(0);
  // A sound that decoded no frames at all gets no resident copy.
  if (frame == 0) return nullptr;
  resident->source_frames = frame;
  return resident;
}

LibrarySoundPlayer::LibrarySoundPlayer(platform::Clock& clock) : clock_(clock) {
  // The decoding thread starts at once but idles until Wake sets wake_.
  thread_ = std::thread([this] { DecodeLoop(); });
}

LibrarySoundPlayer::~LibrarySoundPlayer() {
  {
    std::lock_guard lock(work_mutex_);
    stop_ = true;
  }
  work_.notify_all();
  // The thread is joined before the voice is removed from the output, so no DecodeSome is still
  // running on these sounds afterwards.
  thread_.join();
  if (output_ != nullptr) output_->RemoveVoice(*this);
}

void LibrarySoundPlayer::Wake() {
  {
    std::lock_guard lock(work_mutex_);
    wake_ = true;
  }
  work_.notify_all();
}

void LibrarySoundPlayer::DecodeLoop() {
  std::vector<std::uint8_t> buffer;
  while (true) {
    {
      std::unique_lock lock(work_mutex_);
      // wake_ is a flag rather than a count: several Wakes before this wait make one round.
      work_.wait(lock, [this] { return stop_ || wake_; });
      if (stop_) return;
      wake_ = false;
    }
    bool more = false;
    // Nothing may leave this thread: a round that found no memory is tried again when the
    // sounds next ask for more.
    try {
      std::vector<std::shared_ptr<LibrarySound>> sounds;
      {
        std::lock_guard lock(sounds_mutex_);
        // A copy, so sounds_mutex_ is not held while decoding and Add or Remove are not kept
        // waiting.
        sounds = sounds_;
      }
      // DecodeSome is written first so that every sound gets its chunk each round, even after one
      // has already set more.
      for (const auto& sound : sounds) more = DecodeSome(*sound, buffer) || more;
    } catch (const std::exception&) {
      more = false;
    }
    if (more) {
      std::lock_guard lock(work_mutex_);
      // Any sound that took a chunk makes the loop run again without waiting. No notify is needed:
      // this thread reads the flag itself.
      wake_ = true;
    }
  }
}

// Decodes at most one chunk of the sound into its ring. It returns true when a chunk was read or
// dropped, and that asks for another round. decode_mutex_ is held throughout, so Remove cannot
// reset decoder_ mid-read.
bool LibrarySoundPlayer::DecodeSome(LibrarySound& sound, std::vector<std::uint8_t>& buffer) {
  std::lock_guard decode(sound.decode_mutex_);
  if (!sound.decoder_ || sound.conversion_ == WaveConversion::kUnsupported) return false;
  std::uint64_t generation = 0;
  std::int64_t frame = 0;
  {
    std::lock_guard lock(sound.mutex_);
    if (Silent() || !sound.playing_ || sound.paused_ || sound.ended_ || sound.decode_done_) return false;
    // ring_ holds two samples per frame, so size/2 is frames. A Pull waiting for wanted_frames_
    // raises the target above kAheadFrames.
    if (sound.ring_.size() / 2 >= std::max(kAheadFrames, sound.wanted_frames_)) return false;
    generation = sound.generation_;
    // A snapshot of the generation and read position. The read runs outside mutex_, so Pull keeps
    // mixing meanwhile.
    frame = sound.decode_frame_;
  }
  const std::size_t frame_bytes = sound.source_frame_bytes_;
  buffer.resize(kChunkFrames * platform::kAudioBytesPerFrame * static_cast<std::size_t>(sound.factor_));
  std::size_t frames = 0;
  std::int64_t total = frame;
  try {
    sound.decoder_->SetPosition(frame * static_cast<std::int64_t>(frame_bytes));
    frames = sound.decoder_->Read(buffer.data(), kChunkFrames * frame_bytes) / frame_bytes;
    total = sound.decoder_->Size() / static_cast<std::int64_t>(frame_bytes);
  } catch (const std::exception& error) {
    LogLine("media library: a sound stopped decoding: " + ErrorText(error));
    // A decoder that throws is treated as one at its end, which finishes or repeats the sound
    // below.
    frames = 0;
  }
  const std::size_t samples = ConvertInPlace(sound.conversion_, buffer.data(), frames * frame_bytes);
  {
    std::lock_guard lock(sound.mutex_);
    sound.total_frames_ = total;
    // A seek or resync happened during the read: the chunk belongs to the old position and is
    // dropped. true still makes the loop decode from the new one.
    if (generation != sound.generation_) return true;
    const auto* pcm = reinterpret_cast<const std::int16_t*>(buffer.data());
    sound.ring_.insert(sound.ring_.end(), pcm, pcm + samples);
    sound.decode_frame_ = frame + static_cast<std::int64_t>(frames);
    if (frames == 0 || sound.decode_frame_ >= total) {
      // A sound that gives nothing from its start ends even when it repeats.
      const bool empty = frames == 0 && frame == 0;
      if (sound.repeat_ && total > 0 && !empty) {
        sound.decode_frame_ = 0;
      } else {
        sound.decode_done_ = true;
      }
    }
  }
  sound.data_ready_.notify_all();
  return true;
}

// Adds every playing sound into out. Each sound is clamped to 16 bits after its gain, and the
// 32-bit sum is clamped again as it joins what out already holds.
void LibrarySoundPlayer::Pull(std::int16_t* out, std::size_t frames) {
  std::lock_guard voice(voice_mutex_);
  const std::size_t samples = frames * platform::kAudioChannels;
  sum_.assign(samples, 0);
  bool need_more = false;
  for (const auto& shared : voice_sounds_) {
    LibrarySound& sound = *shared;
    std::unique_lock lock(sound.mutex_);
    if (sound.resident_) {
      MixResidentLocked(sound, frames);
      continue;
    }
    std::size_t done = 0;
    while (done < frames && sound.playing_ && !sound.paused_ && !sound.ended_) {
      const std::size_t available = sound.ring_.size() / 2;
      if (available > 0) {
        const std::size_t take = std::min(available, frames - done);
        const std::int64_t left_gain = sound.gain_left_.load();
        const std::int64_t right_gain = sound.gain_right_.load();
        std::int32_t* target = sum_.data() + done * 2;
        for (std::size_t i = 0; i < take; ++i) {
          // The gain is 16.16 fixed point. A sample of 10000 at gain 32846 adds (10000 × 32846) >>
          // 16 = 5011.
          target[2 * i] += Clamp16((sound.ring_[2 * i] * left_gain) >> 16);
          target[2 * i + 1] += Clamp16((sound.ring_[2 * i + 1] * right_gain) >> 16);
        }
        sound.ring_.erase(sound.ring_.begin(), sound.ring_.begin() + static_cast<std::ptrdiff_t>(take * 2));
        done += take;
        sound.position_ += static_cast<std::int64_t>(take);
        const std::int64_t total = TotalDeviceFramesLocked(sound);
        // Frames past the end were decoded from the start again: the position wraps with them.
        if (total > 0 && (sound.position_ > total || (sound.position_ == total && sound.repeat_))) {
          sound.position_ %= total;
        }
        continue;
      }
      if (sound.decode_done_) {
        sound.ended_ = true;
        sound.playing_ = false;
        break;
      }
      need_more = true;
      // An output that may not block leaves the rest of this sound's span silent and lets the
      // decoding thread refill.
      if (!pull_may_wait_.load()) break;
      // Raises the refill target to the frames still missing. The wait releases mutex_ until
      // DecodeSome notifies.
      sound.wanted_frames_ = frames - done;
      Wake();
      sound.data_ready_.wait(lock);
    }
    sound.wanted_frames_ = 0;
    if (sound.ring_.size() / 2 < kAheadFrames && !sound.decode_done_) need_more = true;
  }
  if (need_more) Wake();
  for (std::size_t i = 0; i < samples; ++i) out[i] = Clamp16(static_cast<std::int64_t>(out[i]) + sum_[i]);
}

// Mixes a resident sound straight from its samples at position_, which counts device frames of the
// already converted copy. It stops at the end, or wraps to 0 when repeating.
void LibrarySoundPlayer::MixResidentLocked(LibrarySound& sound, std::size_t frames) {
  const std::vector<std::int16_t>& pcm = sound.resident_->samples;
  const std::int64_t total = TotalDeviceFramesLocked(sound);
  std::size_t done = 0;
  while (done < frames && sound.playing_ && !sound.paused_ && !sound.ended_) {
    if (sound.position_ >= total) {
      sound.ended_ = true;
      sound.playing_ = false;
      break;
    }
    const auto take = static_cast<std::size_t>(std::min<std::int64_t>(total - sound.position_, static_cast<std::int64_t>(frames - done)));
    const std::int64_t left_gain = sound.gain_left_.load();
    const std::int64_t right_gain = sound.gain_right_.load();
    const std::int16_t* from = pcm.data() + sound.position_ * platform::kAudioChannels;
    std::int32_t* target = sum_.data() + done * 2;
    for (std::size_t i = 0; i < take; ++i) {
      target[2 * i] += Clamp16((from[2 * i] * left_gain) >> 16);
      target[2 * i + 1] += Clamp16((from[2 * i + 1] * right_gain) >> 16);
    }
    done += take;
    sound.position_ += static_cast<std::int64_t>(take);
    if (sound.position_ == total && sound.repeat_) sound.position_ = 0;
  }
}

// Fixes the clock time and position from which AdvanceSilentLocked measures. Every change of play
// state re-anchors, so elapsed time is counted once.
void LibrarySoundPlayer::AnchorLocked(LibrarySound& sound) {
  sound.anchor_ms_ = clock_.TimeGetTime();
  sound.anchor_position_ = sound.position_;
}

// Only while silent: the position follows the clock instead of the mixing. The uint32 subtraction
// stays right when TimeGetTime wraps. For example, were kAudioRate 44100, 1500 ms from an anchor
// at 0 gives 66150.
void LibrarySoundPlayer::AdvanceSilentLocked(LibrarySound& sound) {
  if (!Silent() || !sound.playing_ || sound.paused_ || sound.ended_) return;
  const std::uint32_t elapsed = clock_.TimeGetTime() - sound.anchor_ms_;
  std::int64_t position = sound.anchor_position_ + static_cast<std::int64_t>(elapsed) * platform::kAudioRate / 1000;
  const std::int64_t total = TotalDeviceFramesLocked(sound);
  if (position >= total) {
    if (sound.repeat_ && total > 0) {
      position %= total;
    } else {
      position = total;
      sound.ended_ = true;
      sound.playing_ = false;
    }
  }
  sound.position_ = position;
}

// Restarts the stream at the current position: the ring is emptied, decoding resumes at the
// matching source frame, and the generation bump makes DecodeSome drop a chunk already in flight.
void LibrarySoundPlayer::ResyncLocked(LibrarySound& sound) {
  sound.ring_.clear();
  sound.decode_frame_ = sound.position_ / sound.factor_;
  sound.decode_done_ = false;
  ++sound.generation_;
  AnchorLocked(sound);
}

void LibrarySoundPlayer::Attach(platform::AudioOutput* output) {
  if (output_ != nullptr) output_->RemoveVoice(*this);
  std::vector<std::shared_ptr<LibrarySound>> sounds;
  {
    std::lock_guard lock(sounds_mutex_);
    sounds = sounds_;
  }
  // Positions are advanced while silent_ still holds the old state, so time passed without an
  // output is counted before the flag changes.
  for (const auto& sound : sounds) {
    std::lock_guard lock(sound->mutex_);
    AdvanceSilentLocked(*sound);
  }
  output_ = output;
  silent_.store(output == nullptr);
  pull_may_wait_.store(output != nullptr && output->PullMayWait());
  // Every ring is refilled for the new output from each sound's current position.
  for (const auto& sound : sounds) {
    std::lock_guard lock(sound->mutex_);
    ResyncLocked(*sound);
  }
  if (output_ != nullptr) output_->AddVoice(*this);
  Wake();
}

void LibrarySoundPlayer::Add(const std::shared_ptr<LibrarySound>& sound) {
  {
    std::lock_guard lock(sound->mutex_);
    AnchorLocked(*sound);
  }
  {
    std::lock_guard lock(sounds_mutex_);
    sounds_.push_back(sound);
  }
  std::lock_guard voice(voice_mutex_);
  voice_sounds_.push_back(sound);
}

// The sound leaves the voice list first, under voice_mutex_, so Pull is not mixing it. A
// DecodeLoop snapshot may still hold the sound, and finding decoder_ null, DecodeSome returns
// false.
void LibrarySoundPlayer::Remove(const std::shared_ptr<LibrarySound>& sound) {
  {
    std::lock_guard voice(voice_mutex_);
    std::erase(voice_sounds_, sound);
  }
  {
    std::lock_guard lock(sounds_mutex_);
    std::erase(sounds_, sound);
  }
  std::lock_guard decode(sound->decode_mutex_);
  sound->decoder_.reset();
}

void LibrarySoundPlayer::Play(LibrarySound& sound) {
  {
    std::lock_guard lock(sound.mutex_);
    AdvanceSilentLocked(sound);
    // An ended sound stays ended here; SetPositionMs clears ended_.
    if (sound.ended_) return;
    if (sound.playing_ && !sound.paused_) return;
    sound.playing_ = true;
    sound.paused_ = false;
    AnchorLocked(sound);
  }
  Wake();
}

void LibrarySoundPlayer::Pause(LibrarySound& sound) {
  std::lock_guard lock(sound.mutex_);
  AdvanceSilentLocked(sound);
  if (!sound.playing_ || sound.ended_) return;
  sound.paused_ = true;
  AnchorLocked(sound);
}

bool LibrarySoundPlayer::IsPlaying(LibrarySound& sound) {
  std::lock_guard lock(sound.mutex_);
  AdvanceSilentLocked(sound);
  return sound.playing_ && !sound.ended_;
}

bool LibrarySoundPlayer::IsPaused(LibrarySound& sound) {
  std::lock_guard lock(sound.mutex_);
  AdvanceSilentLocked(sound);
  return sound.paused_;
}

bool LibrarySoundPlayer::IsEnd(LibrarySound& sound) {
  std::lock_guard lock(sound.mutex_);
  AdvanceSilentLocked(sound);
  return sound.ended_;
}

bool LibrarySoundPlayer::GetRepeat(LibrarySound& sound) {
  std::lock_guard lock(sound.mutex_);
  return sound.repeat_;
}

void LibrarySoundPlayer::SetRepeat(LibrarySound& sound, bool repeat) {
  {
    std::lock_guard lock(sound.mutex_);
    AdvanceSilentLocked(sound);
    sound.repeat_ = repeat;
    // Turning repeat on after the last chunk was decoded, but before the sound ended, resumes
    // decoding from frame 0 behind the queued end.
    if (repeat && sound.decode_done_ && !sound.ended_) {
      sound.decode_done_ = false;
      sound.decode_frame_ = 0;
    }
    AnchorLocked(sound);
  }
  Wake();
}

std::int64_t LibrarySoundPlayer::LengthMs(LibrarySound& sound) {
  std::lock_guard lock(sound.mutex_);
  // Milliseconds of the source at its own rate.
  return sound.total_frames_ * 1000 / sound.rate_;
}

std::int64_t LibrarySoundPlayer::PositionMs(LibrarySound& sound) {
  std::lock_guard lock(sound.mutex_);
  AdvanceSilentLocked(sound);
  // position_ counts device frames, so this divides by the device rate.
  return sound.position_ * 1000 / platform::kAudioRate;
}

void LibrarySoundPlayer::SetPositionMs(LibrarySound& sound, std::int64_t milliseconds) {
  {
    std::lock_guard lock(sound.mutex_);
    // Milliseconds become a source frame clamped to the sound's length, then device frames. For
    // example, 1000 ms at 22050 Hz is frame 22050, position 44100.
    const std::int64_t frame = std::clamp<std::int64_t>(std::max<std::int64_t>(milliseconds, 0) * sound.rate_ / 1000, 0,
                                                        sound.total_frames_);
    sound.position_ = frame * sound.factor_;
    sound.ended_ = false;
    ResyncLocked(sound);
  }
  Wake();
}

void LibrarySoundPlayer::SetVolume(LibrarySound& sound, std::int32_t volume) {
  sound.volume_ = volume;
  SetPan(sound, sound.pan_);
}

// A positive pan attenuates the left channel and a negative one the right. For example, volume
// -500 with pan 1000 gives left -1500 and right -500. The int64 sum is clamped before it reaches
// GainOfAttenuation.
void LibrarySoundPlayer::SetPan(LibrarySound& sound, std::int32_t pan) {
  sound.pan_ = pan;
  const std::int64_t volume = sound.volume_;
  sound.gain_left_.store(GainOfAttenuation(ClampToInt32(volume - std::max<std::int64_t>(0, pan))));
  sound.gain_right_.store(GainOfAttenuation(ClampToInt32(volume - std::max<std::int64_t>(0, -static_cast<std::int64_t>(pan)))));
}

}  // namespace vorn
